#pragma once

#include "VelborBaseExport.h"

#include <QString>
#include <QByteArray>
#include <exception>

// The general error of the class library: a failure carrying the system's own
// message, shown by the application's exception handling when nothing catches it.
class VELBORBASE_EXPORT Exception : public std::exception
{
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString &Message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that is not the number it should be.
class VELBORBASE_EXPORT EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be created, read or written.
class VELBORBASE_EXPORT EInOutError : public Exception
{
public:
    using Exception::Exception;
};

// A failed operating-system call; the message carries the system's text for it.
class VELBORBASE_EXPORT EOSError : public Exception
{
public:
    EOSError(int errorCode, QString message);
    int ErrorCode() const noexcept { return m_errorCode; }

private:
    int m_errorCode;
};

// A failure of the data-access layer or of the database behind it.
class VELBORBASE_EXPORT EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// The message of any exception: the system's own for ours, what() for the rest.
VELBORBASE_EXPORT QString exceptionMessage(const std::exception &e);
