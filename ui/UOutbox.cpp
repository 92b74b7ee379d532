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
                                       .arg(notice.kind == QLatin1String("RZ") ? QStringLiteral("rechazo")
                                                                              : QStringLiteral("aprobación"),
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
