/*
 * Stamps each entry with the UTC time and writes it as one compact JSON line to standard error
 * and, if a path was given, to the file.
 */
#include "TRequestLog.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

TRequestLog::TRequestLog(QString path) : m_path(std::move(path))
{
}

void TRequestLog::Write(const QJsonObject &entry)
{
    QJsonObject stamped = entry;
    stamped.insert(QStringLiteral("Hora"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const QByteArray line = QJsonDocument(stamped).toJson(QJsonDocument::Compact) + '\n';
    // Held over both writes, so lines of concurrent requests do not mix.
    const std::lock_guard lock(m_mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}
