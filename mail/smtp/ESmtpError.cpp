// The error of the SMTP layer.

#include "ESmtpError.h"

ESmtpError::ESmtpError(QString message, int replyCode)
    : Exception(std::move(message)), m_replyCode(replyCode)
{
}
