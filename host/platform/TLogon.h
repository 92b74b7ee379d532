#pragma once

// The domain logon of the host framework, this platform's counterpart of
// LogonUser and ImpersonateLoggedOnUser.
//
// LogonUser checks the password through PAM (pam_authenticate, then
// pam_acct_mgmt, so a locked or expired account or one not allowed for the
// service fails too) and always ends the PAM transaction before returning:
// nothing of PAM is held open afterwards. A failure throws EOSError whose
// code is the PAM result and whose message is pam_strerror's text for it.
//
// Impersonation: a Linux process cannot take on another user's identity
// without privileges it must not have (no setuid here). What the callers
// need of it is that the work that follows runs "as" the validated user, so
// Impersonate() records the identity as the calling thread's acting identity
// (CurrentIdentity()) until RevertToSelf() or the handle's destruction. The
// document service client files documents under that identity's credentials.
//
// The password is never logged; the copies made here are wiped when done.

#include "TLogonSettings.h"
#include "VelborPlatformExport.h"

#include <QString>
#include <memory>

class VELBORPLATFORM_EXPORT TLogon
{
public:
    static std::unique_ptr<TLogon> LogonUser(const QString &user, const QString &domain,
                                             const QString &password,
                                             const TLogonSettings &settings
                                             = TLogonSettings::FromEnvironment());
    ~TLogon();
    TLogon(const TLogon &) = delete;
    TLogon &operator=(const TLogon &) = delete;

    const QString &User() const noexcept { return m_user; }
    const QString &Domain() const noexcept { return m_domain; }
    // The name PAM validated, built by the settings' user format.
    const QString &PamUser() const noexcept { return m_pamUser; }

    // Makes this identity the calling thread's acting identity, replacing any other.
    void Impersonate();
    // Ends the impersonation if this identity is the thread's acting one.
    void RevertToSelf();
    bool IsImpersonating() const;

    // The PAM user name the calling thread acts as; empty when it acts as itself.
    static QString CurrentIdentity();

private:
    TLogon(QString user, QString domain, QString pamUser);

    QString m_user;
    QString m_domain;
    QString m_pamUser;
};
