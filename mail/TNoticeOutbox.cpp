// The outbox's sending side.
//
// The order of a resend is: take the notices (so that no other resend sends
// them), send each one, mark it sent once the server has accepted it. A host
// that ends between the server's acceptance and the mark leaves that notice
// taken; once its taking lapses another resend sends it again. The employee
// may then get that notice twice, never not at all: marking before the
// server's acceptance would lose every notice whose sending then failed.

#include "TNoticeOutbox.h"

#include "DCorreos.h"
#include "DZelvano.h"
#include "Exception.h"
#include "NaiveDateTime.h"
#include "TApplication.h"
#include "TNoticeStore.h"

#include <QDateTime>
#include <memory>

namespace {

// A resend stops sending well before the notices it took may be taken by
// another one.
constexpr std::chrono::seconds kSendingWindow = TNoticeStore::kTakenFor / 2;

qint16 company()
{
    return qint16(Application().Tag);
}

bool isRejection(const TNoticeRecord &notice)
{
    return notice.kind == QLatin1String("RZ");
}

} // namespace

TNoticeOutbox::TNoticeOutbox(TDtmZelvano &dataModule) : m_dataModule(dataModule), m_mail(dataModule)
{
}

// The recipients as the sending reads them: the rejection's both validated.
void TNoticeOutbox::readRecipients(TNoticeRecord &notice)
{
    const bool withBcc = isRejection(notice);
    notice.to = m_mail.ReadAddress(company(), notice.employee, withBcc);
    notice.bcc = withBcc ? m_mail.ReadAddress(company(), notice.responsible, true) : QString();
}

void TNoticeOutbox::Save(TNoticeRecord notice, const QString &pStCodUsua, const QString &error)
{
    try {
        readRecipients(notice);
    } catch (const Exception &) {
        // Kept without them; the resend reads them again.
        notice.to.clear();
        notice.bcc.clear();
    }
    try {
        TNoticeStore(m_dataModule).Save(notice, pStCodUsua, error);
    } catch (const std::exception &e) {
        throw Exception(error + QStringLiteral("\r\nEl aviso no quedó guardado para reenviarlo: ")
                        + exceptionMessage(e));
    }
}

QList<TResendOutcome> TNoticeOutbox::Resend(const QString &pStCodUsua)
{
    TNoticeStore store(m_dataModule);
    QList<TNoticeRecord> notices = store.Claim(pStCodUsua);
    QList<TResendOutcome> outcomes;
    if (notices.isEmpty())
        return outcomes;

    // Once the session cannot carry more, every notice left gets its reason.
    QString ended;
    std::unique_ptr<TMailSession> session;
    try {
        session = std::make_unique<TMailSession>(m_mail, pStCodUsua);
    } catch (const std::exception &e) {
        ended = exceptionMessage(e);
    }
    const QDateTime stopAt = store.ClaimedAt().addSecs(kSendingWindow.count());
    for (TNoticeRecord &notice : notices) {
        TResendOutcome outcome{notice.caseNumber, false, {}};
        if (ended.isEmpty() && NaiveNow() > stopAt)
            ended = QStringLiteral("El reenvío lleva más de %1 minutos; el aviso queda pendiente para el próximo.")
                        .arg(kSendingWindow.count() / 60);
        if (ended.isEmpty()) {
            try {
                if (notice.to.isEmpty())
                    readRecipients(notice);
                session->Send(notice.subject, notice.to, notice.bcc, notice.message);
                outcome.sent = true;
            } catch (const std::exception &e) {
                outcome.error = exceptionMessage(e);
                if (!session->IsOpen())
                    ended = outcome.error;
            }
        } else {
            outcome.error = ended;
        }
        if (outcome.sent)
            store.MarkSent(notice, pStCodUsua);
        else
            store.MarkFailed(notice, outcome.error);
        outcomes.append(outcome);
    }
    return outcomes;
}

QList<TPendingNotice> TNoticeOutbox::Pending()
{
    return TNoticeStore(m_dataModule).Pending();
}
