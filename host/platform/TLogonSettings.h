#pragma once

// Where a domain logon is checked on this machine: the PAM service that holds
// the rules, the domain the host's users belong to, and how the user name PAM
// is given is built from domain and user. The defaults suit a machine joined
// to the domain through winbind ("QUENDARIS\jperez"); sssd set-ups usually
// want "{user}" or "{user}@{domain}".
//
// Environment overrides, read by FromEnvironment():
//   ZELVANO_PAM_SERVICE      PAM service name          (default "zelvano")
//   ZELVANO_PAM_USER_FORMAT  "{domain}" and "{user}" are replaced
//                                                      (default "{domain}\{user}")
//   ZELVANO_PAM_DOMAIN       domain when the caller has none of its own
//                                                      (default "QUENDARIS")

#include "VelborPlatformExport.h"

#include <QString>

struct VELBORPLATFORM_EXPORT TLogonSettings
{
    QString Service = QStringLiteral("zelvano");
    QString UserFormat = QStringLiteral("{domain}\\{user}");
    QString Domain = QStringLiteral("QUENDARIS");

    static TLogonSettings FromEnvironment();

    // The user name handed to PAM. Both values are inserted in one pass, so a
    // user name containing "{domain}" is not expanded again.
    QString PamUser(const QString &domain, const QString &user) const;
};
