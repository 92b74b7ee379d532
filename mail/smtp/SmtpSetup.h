#pragma once

// The SMTP client of one mailbox set up from section CORREO of Textos.ini, as
// every sender of the system sets it up: the decision notices
// (TDtmCorreo::ConfigurarSmtp) and the reminders of the pending requests. It
// holds no state; the caller owns the client and the handler and connects.

#include <QString>

class TSmtpClient;
class TTlsHandler;
struct TMailSettings;

// "El Usuario CODE no tiene asignados los datos de Mail Box.": a sender
// whose mailbox has neither account nor password.
QString MailboxMissing(const QString &userCode);

// Raises Exception "No se encontró el Servidor de Correos, Verificar
// Textos.ini" when SERVIDOR is absent or blank.
void RequireMailServer(const TMailSettings &settings);

// Server, port, time-outs, login and transport of smtp from settings and the
// mailbox (account and password, trimmed); the password is set only when not
// empty. ssl becomes the client's transport, which smtp only borrows. Raises
// Exception for a TIMEOUT that is no whole number of seconds in range.
void ConfigureSmtp(TSmtpClient &smtp, TTlsHandler &ssl, const TMailSettings &settings, const QString &account,
                   const QString &password);

// True when the address, with A to Z lower-cased, matches the address
// pattern; ASCII word characters only. Never raises.
bool IsMailAddress(const QString &address);
