/*
 * Loads the document client's limits and applies two of them: the wording of the size refusal and
 * the choice of hosts for plain HTTP. Reading starts from a default-constructed object whose own
 * members serve as fallbacks, so an absent entry changes nothing.
 */
#include "TDocumentLimits.h"

#include "TIniFile.h"
#include "WinPath.h"

#include <QHostAddress>

namespace {

int positive(const TIniFile &ini, const char *key, int defaultValue)
{
    const int value = ini.ReadInteger(QStringLiteral("DOCUMENTOS"), QString::fromLatin1(key), defaultValue);
    // A configured 0 or -5 gives the default too.
    return value > 0 ? value : defaultValue;
}

} // namespace

TDocumentLimits TDocumentLimits::FromTextosIni()
{
    const TIniFile ini(ResolveWindowsPath(QStringLiteral("C:\\VELBOR\\Version\\Textos.ini")));
    TDocumentLimits limits;
    limits.ConnectSeconds = positive(ini, "TIEMPOCONEXION", limits.ConnectSeconds);
    limits.AnswerSeconds = positive(ini, "TIEMPORESPUESTA", limits.AnswerSeconds);
    // The file counts kilobytes, the member bytes: the default 67108864 is offered as 65536 and
    // multiplied back. Widening to qint64 comes first because a large entry times 1024 would
    // overflow an int.
    limits.MaxBytes = qint64(positive(ini, "TAMANOMAXIMO", int(limits.MaxBytes / 1024))) * 1024;
    const QString account = ini.ReadString(QStringLiteral("DOCUMENTOS"), QStringLiteral("CREDENCIALES"), QString());
    if (!account.isEmpty())
        limits.ServiceAccountFile = ResolveWindowsPath(account);
    limits.PlainTextServer = ini.ReadString(QStringLiteral("DOCUMENTOS"), QStringLiteral("SINCIFRAR"), QString());
    limits.Preview = ini.ReadString(QStringLiteral("DOCUMENTOS"), QStringLiteral("VISTAPREVIA"), QString())
                         .trimmed()
                         .compare(QLatin1String("S"), Qt::CaseInsensitive)
                     == 0;
    return limits;
}

QString TDocumentLimits::TooLargeMessage() const
{
    return QStringLiteral("El documento supera el tamaño máximo de %1 KB (TAMANOMAXIMO de la sección DOCUMENTOS "
                          "de C:\\VELBOR\\Version\\Textos.ini); no se guardó.")
        .arg(MaxBytes / 1024);
}

bool TDocumentLimits::AllowsPlainText(const QString &host) const
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback()
           || (!PlainTextServer.isEmpty() && host.compare(PlainTextServer, Qt::CaseInsensitive) == 0);
}
