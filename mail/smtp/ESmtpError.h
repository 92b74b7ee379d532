#pragma once

// The error of the SMTP layer: a failure to connect, a TLS failure, or a reply
// of the server that refuses what was asked. A refusal keeps the server's
// reply code and text, so the message says what the server said.

#include "Exception.h"

class ESmtpError : public Exception
{
public:
    // message is complete; replyCode is 0 when no server reply is involved.
    explicit ESmtpError(QString message, int replyCode = 0);

    int ReplyCode() const noexcept { return m_replyCode; }

private:
    int m_replyCode;
};
