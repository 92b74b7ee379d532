#pragma once

// Section CORREO of Textos.ini, the SMTP connection of one notice: one
// member per key, read as a notice opens its connection (ConfigurarSmtp).
// The values stay as written; ConfigurarSmtp decides what they mean.

#include "TTextosIni.h"

#include <QString>

struct TMailSettings : private TTextosIni::TSection
{
    explicit TMailSettings(const TTextosIni &file) : TSection(file, TTextosIni::TSectionName::Correo) {}

    // SERVIDOR: the SMTP server's name or address; blank: none configured.
    QString Server = String(u"SERVIDOR", QString());
    // PORT: the server's port; 0 when absent or not a whole number.
    int Port = Integer(u"PORT", 0);
    // USEASSL: exactly "S" asks for TLS.
    QString UseSsl = String(u"USEASSL", QStringLiteral("N"));
    // USEAEXCHANGE: the Exchange flag's source.
    QString UseExchange = String(u"USEAEXCHANGE", QStringLiteral("N"));
    // TIMEOUT: seconds of every wait on the server; empty: the client's own.
    QString Timeout = String(u"TIMEOUT", QString());
    // SINCIFRAR: the one server off loopback that may get the login in clear.
    QString PlainTextServer = String(u"SINCIFRAR", QString());
};
