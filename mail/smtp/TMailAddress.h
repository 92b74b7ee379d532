#pragma once

// One mailbox of a message: the address and an optional display name, and the
// reading of an address-list text ("a@b.co, Nombre <c@d.co>") into mailboxes.

#include <QList>
#include <QString>

struct TMailAddress
{
    QString Address;
    QString Name;

    // Splits the text at the commas that are outside double quotes and angle
    // brackets. Each item is an address or "display name <address>"; the
    // display name may be quoted ("Pérez, Juan" <jp@x.co>). Blank items are
    // skipped. An item with a control character, and an address with a blank,
    // an angle bracket or a letter outside ASCII, cannot go into an SMTP
    // command and raise ESmtpError; anything else is left for the server.
    static QList<TMailAddress> ParseList(const QString &text);

    // Raises ESmtpError unless the address can be written into an SMTP command.
    static void CheckAddress(const QString &address);
};
