#pragma once

// Stands in for the platform's impersonation for as long as it lives and
// keeps the identity the thread acts as: the last logon that impersonated,
// until that logon reverts or goes. Tests read it where a Windows host would
// ask the system whom the thread runs as.

#include "TLogon.h"

#include <QString>

class TActingIdentity : public IImpersonation
{
public:
    TActingIdentity() { TLogon::SetImpersonation(this); }
    ~TActingIdentity() override { TLogon::SetImpersonation(nullptr); }
    TActingIdentity(const TActingIdentity &) = delete;
    TActingIdentity &operator=(const TActingIdentity &) = delete;

    bool Impersonate(const TLogon &logon) override
    {
        m_acting = &logon;
        return true;
    }
    void RevertToSelf(const TLogon &logon) override
    {
        if (m_acting == &logon)
            m_acting = nullptr;
    }

    // The PAM user name the thread acts as; empty when it acts as itself.
    QString Current() const { return m_acting ? m_acting->PamUser() : QString(); }

private:
    const TLogon *m_acting = nullptr;
};
