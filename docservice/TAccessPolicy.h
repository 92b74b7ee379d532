#pragma once

// Who may do what on the document service, asked once the logon has said who
// the caller is: reading a request's document and its name and deleting it
// (the host's service account), filing one (the approvers). Each list names
// accounts, and groups as "@name"; an account is in a group when the system's
// name service (NSS: sssd, winbind, the local files) says so for the user
// name PAM was given ("QUENDARIS\jperez" with the default user format). An
// account is named bare ("jperez") or as PAM is given it, in any case, as the
// domain's accounts are. A list is written "jperez, @QUENDARIS\aprobadores".

#include <QString>
#include <QStringList>

struct TDocServerSettings;

class TAccessPolicy
{
public:
    explicit TAccessPolicy(const TDocServerSettings &settings);

    // Why usuario may not run the service's operation ("archivo", "nombre",
    // "borrar", "integracion"); empty when it may. Any other operation is refused.
    QString Refusal(const char *operation, const QString &user) const;

    // The names of a list: split at commas, blanks around each trimmed, empty ones dropped.
    static QStringList Names(const QString &list);

private:
    bool Admits(const QStringList &names, const QString &user) const;

    const TDocServerSettings &m_settings;
};
