/*
 * Keeps a message both as a QString and as UTF-8 bytes, so the pointer from what() lasts as long
 * as the exception.
 */
#include "Exception.h"

// m_message is declared first, so the conversion reads the text already moved into it.
Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

Exception::~Exception() = default;

EOSError::EOSError(int errorCode, QString message)
    : Exception(std::move(message)), m_errorCode(errorCode)
{
}

QString exceptionMessage(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}
