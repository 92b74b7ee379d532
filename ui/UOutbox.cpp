/*
 * Builds the message-box texts about notices awaiting mail, one for the pending list and one for
 * the results of a resend. Both functions start from a heading and append an entry at a time
 * through linea, after enUnaLinea has flattened the error text; an empty list gives the ninguno
 * sentence with no heading.
 */
#include "UOutbox.h"

#include "TNoticeOutbox.h"
#include "TNoticeStore.h"

#include <QRegularExpression>

namespace {

const QString &ninguno()
{
    static const QString text = QStringLiteral("No hay avisos pendientes de envío.");
    return text;
}

// A text that spans lines (the mail service's messages do), on one line.
QString enUnaLinea(const QString &text)
{
    // The blanks around a run of breaks go with it, so "a \r\n\r\n b" becomes "a b".
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

QString linea(qint32 caso, const QString &text)
{
    // The text is put in last, so a %1 inside an error message stays as it is.
    return QStringLiteral("\nCaso %1: %2").arg(caso).arg(text);
}

} // namespace

QString TextoAvisosPendientes(const QList<TPendingNotice> &notices)
{
    if (notices.isEmpty())
        return ninguno();
    QString text = QStringLiteral("Avisos pendientes de envío:");
    // A tipo other than RZ is worded as an approval.
    for (const TPendingNotice &notice : notices)
        text += linea(notice.caso, QStringLiteral("aviso de %1 sin enviar desde el %2. Último error: %3")
                                       .arg(notice.tipo == QLatin1String("RZ") ? QStringLiteral("rechazo")
                                                                              : QStringLiteral("aprobación"),
                                            notice.desde.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                            enUnaLinea(notice.error)));
    return text;
}

QString TextoReenvio(const QList<TResendOutcome> &outcomes)
{
    if (outcomes.isEmpty())
        return ninguno();
    QString text = QStringLiteral("Reenvío de avisos pendientes:");
    for (const TResendOutcome &outcome : outcomes)
        text += linea(outcome.caso, outcome.enviado ? QStringLiteral("enviado.")
                                                    : QStringLiteral("sigue pendiente. ") + enUnaLinea(outcome.error));
    return text;
}
