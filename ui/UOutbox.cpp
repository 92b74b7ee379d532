#include "UOutbox.h"

#include "TNoticeOutbox.h"
#include "TNoticeStore.h"

#include <QRegularExpression>

namespace {

const QString &none()
{
    static const QString text = QStringLiteral("No hay avisos pendientes de envío.");
    return text;
}

// A text that spans lines (the mail service's messages do), on one line.
QString onOneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

// What a notice is about, by its kind (TIP_MAIL).
QString noticeKind(const QString &kind)
{
    if (kind == QLatin1String("RZ"))
        return QStringLiteral("rechazo");
    if (kind == QLatin1String("RP"))
        return QStringLiteral("recordatorio de solicitudes pendientes");
    return QStringLiteral("aprobación");
}

QString line(qint32 caseNumber, const QString &text)
{
    return QStringLiteral("\nCaso %1: %2").arg(caseNumber).arg(text);
}

} // namespace

QString PendingNoticesText(const QList<TPendingNotice> &notices)
{
    if (notices.isEmpty())
        return none();
    QString text = QStringLiteral("Avisos pendientes de envío:");
    for (const TPendingNotice &notice : notices)
        text += line(notice.caseNumber, QStringLiteral("aviso de %1 sin enviar desde el %2. Último error: %3")
                                       .arg(noticeKind(notice.kind),
                                            notice.firstFailedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                            onOneLine(notice.error)));
    return text;
}

QString ResendText(const QList<TResendOutcome> &outcomes)
{
    if (outcomes.isEmpty())
        return none();
    QString text = QStringLiteral("Reenvío de avisos pendientes:");
    for (const TResendOutcome &outcome : outcomes)
        text += line(outcome.caseNumber, outcome.sent ? QStringLiteral("enviado.")
                                                    : QStringLiteral("sigue pendiente. ") + onOneLine(outcome.error));
    return text;
}
