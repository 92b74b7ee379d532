/*
 * Checks a user's password in one PAM transaction and returns a TLogon handle when it passes.
 * LogonUser builds the PAM name from the settings, and converse answers PAM's prompts from the
 * Credentials on LogonUser's stack. The handle's impersonation calls go through one process-wide
 * pointer, s_impersonation. That object is not owned and the destructor of each handle uses it, so
 * it has to outlive the handles or be removed first.
 */
#include "TLogon.h"

#include "Exception.h"
#include "SecureWipe.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace {

// A plain pointer, so that nothing runs when the library loads.
IImpersonation *s_impersonation = nullptr;

// Borrowed pointers into LogonUser's byte arrays, which must stay unchanged until the last PAM
// call that can prompt.
struct Credentials
{
    const char *user;
    const char *password;
};

// Answers PAM's prompts: the password for a hidden prompt, the user name for
// a visible one; informational and error texts need no answer. Responses are
// allocated with malloc because PAM frees them.
int converse(int count, const struct pam_message **messages, struct pam_response **responses,
             void *data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    const auto *credentials = static_cast<const Credentials *>(data);
    // Zeroed, so an entry without an answer keeps a null resp; the cleanup below relies on that.
    auto *replies = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const char *answer = nullptr;
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            answer = credentials->password;
            break;
        case PAM_PROMPT_ECHO_ON:
            answer = credentials->user;
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            // Skips the null check after the switch, since a null reply is valid for these
            // messages.
            continue;
        default:
            answer = nullptr;
        }
        if (answer)
            replies[i].resp = strdup(answer);
        // Reached by an unknown prompt style or a failed strdup. If message 2 fails, replies 0 and
        // 1 are wiped, as they may hold the password, and freed with the array; PAM receives
        // nothing.
        if (!replies[i].resp) {
            for (int j = 0; j < i; ++j) {
                if (replies[j].resp) {
                    explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
                    std::free(replies[j].resp);
                }
            }
            std::free(replies);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

QString pamText(pam_handle_t *pamh, int code)
{
    return QString::fromLocal8Bit(pam_strerror(pamh, code));
}

} // namespace

std::unique_ptr<TLogon> TLogon::LogonUser(const QString &user, const QString &domain,
                                          const QString &password, const TLogonSettings &settings)
{
    const QString pamUser = settings.PamUser(domain, user);
    const QByteArray service = settings.Service.toUtf8();
    const QByteArray userName = pamUser.toUtf8();
    // Keep this buffer unshared: SecureWipe does not overwrite a shared one.
    QByteArray secret = password.toUtf8();
    const Credentials credentials{userName.constData(), secret.constData()};
    const struct pam_conv conversation{converse, const_cast<Credentials *>(&credentials)};

    pam_handle_t *pamh = nullptr;
    int rc = pam_start(service.constData(), userName.constData(), &conversation, &pamh);
    if (rc != PAM_SUCCESS) {
        SecureWipe(secret);
        throw EOSError(rc, pamText(pamh, rc));
    }
    rc = pam_authenticate(pamh, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc == PAM_SUCCESS)
        rc = pam_acct_mgmt(pamh, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // Wiped only now because pam_acct_mgmt may still call converse, which reads this buffer.
    SecureWipe(secret);
    if (rc != PAM_SUCCESS) {
        // The text is fetched before pam_end, which invalidates the handle.
        const QString text = pamText(pamh, rc);
        pam_end(pamh, rc);
        throw EOSError(rc, text);
    }
    pam_end(pamh, rc);
    return std::unique_ptr<TLogon>(new TLogon(user, domain, pamUser));
}

TLogon::TLogon(QString user, QString domain, QString pamUser)
    : m_user(std::move(user)), m_domain(std::move(domain)), m_pamUser(std::move(pamUser))
{
}

TLogon::~TLogon()
{
    // Runs even if Impersonate was never called, so an installed implementation must accept a
    // logon that is not acting.
    RevertToSelf();
}

bool TLogon::Impersonate()
{
    // With nothing installed this reports success.
    return !s_impersonation || s_impersonation->Impersonate(*this);
}

void TLogon::RevertToSelf()
{
    if (s_impersonation)
        s_impersonation->RevertToSelf(*this);
}

void TLogon::SetImpersonation(IImpersonation *impersonation)
{
    s_impersonation = impersonation;
}

IImpersonation::~IImpersonation() = default;
