#include "TRequestLog.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace {

QJsonValue cut(const QJsonValue &value)
{
    if (!value.isString() || value.toString().size() <= TRequestLog::MaxText)
        return value;
    return value.toString().left(TRequestLog::MaxText) + QStringLiteral("…");
}

QString stamp(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

} // namespace

TRequestLog::TRequestLog(QString path, std::size_t maxAddresses)
    : m_path(std::move(path)), m_maxAddresses(std::max<std::size_t>(maxAddresses, 1))
{
}

TRequestLog::~TRequestLog()
{
    const std::lock_guard lock(m_mutex);
    SummariseBefore(QDateTime::currentDateTimeUtc(), true);
}

void TRequestLog::Write(const QJsonObject &entry)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonObject stamped;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        stamped.insert(it.key(), cut(it.value()));
    stamped.insert(QStringLiteral("Hora"), stamp(now));

    const std::lock_guard lock(m_mutex);
    SummariseBefore(now, false);
    const int status = entry.value(QStringLiteral("Estado")).toInt();
    const std::string address = entry.value(QStringLiteral("Direccion")).toString().left(MaxText).toStdString();
    auto found = m_refusals.find(address);
    if (status < 400 || status >= 500) {
        // An answered request ends the address's run of refusals.
        if (found != m_refusals.end()) {
            Summarise(found->first, found->second, now);
            m_refusals.erase(found);
        }
    } else {
        if (found == m_refusals.end()) {
            if (m_refusals.size() >= m_maxAddresses) {
                const auto oldest = std::min_element(m_refusals.begin(), m_refusals.end(), [](const auto &a, const auto &b) {
                    return a.second.since < b.second.since;
                });
                Summarise(oldest->first, oldest->second, now);
                m_refusals.erase(oldest);
            }
            found = m_refusals.emplace(address, Refusals{now, 0}).first;
        }
        if (++found->second.count > RefusalsLogged)
            return;
    }
    Append(stamped);
}

void TRequestLog::SummariseBefore(const QDateTime &now, bool all)
{
    const QDateTime windowStart = now.addSecs(-RefusalWindow.count());
    for (auto it = m_refusals.begin(); it != m_refusals.end();) {
        if (all || it->second.since <= windowStart) {
            Summarise(it->first, it->second, now);
            it = m_refusals.erase(it);
        } else {
            ++it;
        }
    }
}

void TRequestLog::Summarise(const std::string &address, const Refusals &refusals, const QDateTime &until)
{
    if (refusals.count <= RefusalsLogged)
        return;
    Append({{QStringLiteral("Direccion"), QString::fromStdString(address)},
            {QStringLiteral("RechazosOmitidos"), refusals.count - RefusalsLogged},
            {QStringLiteral("Desde"), stamp(refusals.since)},
            {QStringLiteral("Hasta"), stamp(until)}});
}

void TRequestLog::Append(const QJsonObject &entry)
{
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}
