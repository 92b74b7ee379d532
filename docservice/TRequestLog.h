#pragma once

// The service's record of the requests it received, one JSON object per line
// on standard error and, when a file is given, appended to it, so tests and
// operators can see which Peticion values arrived. The password never is
// written: only whether one came.

#include <QJsonObject>
#include <QString>
#include <mutex>

class TRequestLog
{
public:
    explicit TRequestLog(QString path);

    void Write(const QJsonObject &entry);

private:
    QString m_path;
    std::mutex m_mutex;
};
