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
// without privileges it must not have (no setuid here), and nothing that
// follows a logon needs it: the document service checks the credentials it
// receives itself. Impersonate() and RevertToSelf() mark where the calling
// thread takes on the validated identity and gives it up (the handle's
// destruction gives it up too); they hand the change to the platform's
// IImpersonation when one is installed, and change nothing otherwise.
//
// The password is never logged; the copies made here are wiped when done.

#include "TLogonSettings.h"
#include "VelborPlatformExport.h"

#include <QString>
#include <memory>

class TLogon;

class VELBORPLATFORM_EXPORT IImpersonation
{
public:
    virtual ~IImpersonation();
    // Makes the calling thread act as the logon's identity; false when it cannot.
    virtual bool Impersonate(const TLogon &logon) = 0;
    // Ends the logon's impersonation of the calling thread, if it is the acting one.
    virtual void RevertToSelf(const TLogon &logon) = 0;
};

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

    // Makes the calling thread act as this identity; false when the platform cannot.
    bool Impersonate();
    // Ends this identity's impersonation of the calling thread.
    void RevertToSelf();

    // Installs the platform's impersonation (not owned); null removes it.
    static void SetImpersonation(IImpersonation *impersonation);

private:
    TLogon(QString user, QString domain, QString pamUser);

    QString m_user;
    QString m_domain;
    QString m_pamUser;
};
