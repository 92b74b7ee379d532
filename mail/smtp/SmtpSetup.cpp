// The SMTP client's set-up from Textos.ini.
//
// The Exchange flag of Textos.ini (USEAEXCHANGE) drives the client's
// authentication setting, the two-valued setting of the SMTP layer that
// adapts it to such a server: flag 0 ("S" or an empty value: an Exchange
// connector that relays for the site's hosts without a login) gives
// TSmtpAuthType::None, flag 1 (anything else) TSmtpAuthType::Default, the
// login with the mailbox account when the server offers AUTH.
//
// The optional key TIMEOUT of the same section bounds, in whole seconds,
// every wait on the server (the connection and each reply), so a server that
// accepts and then stays silent ends the sending with a message instead of
// holding its sender; absent or empty, the client's own time-outs stand
// (30 s to connect, 60 s per reply).
//
// USEASSL=S asks for TLS (from the first byte on port 465, by STARTTLS
// elsewhere). Otherwise the session still starts TLS when the server offers
// STARTTLS, with the certificate verified, so the login and the message are
// not sent in clear to a server that could take them encrypted; a
// certificate that fails ends the session rather than falling back to plain.
// The optional key SINCIFRAR names the one server off loopback that may get
// the login over plain text (a LAN server with no TLS at all).

#include "SmtpSetup.h"

#include "Exception.h"
#include "SysUtils.h"
#include "TMailSettings.h"
#include "TSmtpClient.h"

#include <QRegularExpression>
#include <iterator>

namespace {

constexpr int kMaxTimeoutSeconds = 3600;

constexpr char16_t kAddressPattern[] = uR"(^\w+([-+.'']\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*$)";
static_assert(std::size(kAddressPattern) - 1 == 47);

// A value that is no whole number of seconds in range stops the sending
// rather than waiting on a guess.
void applyTimeout(TSmtpClient &smtp, const QString &value)
{
    if (value.isEmpty())
        return;
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMaxTimeoutSeconds)
        throw Exception(QStringLiteral("El valor TIMEOUT=%1 de Textos.ini no es válido: indique los segundos de "
                                       "espera del servidor de correos, un número entero de 1 a %2.")
                            .arg(value)
                            .arg(kMaxTimeoutSeconds));
    smtp.SetConnectTimeout(seconds * 1000);
    smtp.SetReadTimeout(seconds * 1000);
}

} // namespace

QString MailboxMissing(const QString &userCode)
{
    return QStringLiteral("El Usuario ") + userCode + QStringLiteral(" no tiene asignados los datos de Mail Box.");
}

void RequireMailServer(const TMailSettings &settings)
{
    if (Trim(settings.Server).isEmpty())
        throw Exception(QStringLiteral("No se encontró el Servidor de Correos, Verificar Textos.ini"));
}

void ConfigureSmtp(TSmtpClient &smtp, TTlsHandler &ssl, const TMailSettings &settings, const QString &account,
                   const QString &password)
{
    smtp.SetHost(settings.Server);
    // The port setting is 16 bits wide; a wider number keeps its low 16 bits.
    smtp.SetPort(static_cast<quint16>(settings.Port));
    applyTimeout(smtp, settings.Timeout);
    smtp.SetUsername(account);
    if (!password.isEmpty())
        smtp.SetPassword(password);
    // TLS 1.2 or later, client role, chain and name verified: the handler's
    // own settings.
    smtp.SetIOHandler(&ssl);
    if (settings.UseSsl != u"S")
        smtp.SetTlsMode(TSmtpTlsMode::IfOffered);
    smtp.SetPlainTextServer(Trim(settings.PlainTextServer));
    const int exchange = (settings.UseExchange == u"S" || settings.UseExchange.isEmpty()) ? 0 : 1;
    smtp.SetAuthType(exchange == 0 ? TSmtpAuthType::None : TSmtpAuthType::Default);
}

bool IsMailAddress(const QString &address)
{
    try {
        // PCRE2 without Unicode properties: \w is [A-Za-z0-9_] only.
        static const QRegularExpression pattern(QString::fromUtf16(kAddressPattern));
        QString lower = address;
        for (QChar &c : lower) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return pattern.isValid() && pattern.match(lower).hasMatch();
    } catch (...) {
        return false;
    }
}
