#include "TDbConnection.h"

#include "Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <atomic>

namespace {

QString uniqueConnectionName()
{
    // Atomic, so connections created at once in several threads still get different names.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("VZelvanoServer-%1").arg(++counter);
}

} // namespace

TDbConnection::TDbConnection(const TDatabaseLocation &location, OpenMode mode)
    : m_location(location), m_driver(TDbDriver::create(location.kind)), m_name(uniqueConnectionName())
{
    if (location.kind == TDbDriver::Sqlite) {
        const QFileInfo file(location.file);
        if (mode == ExistingOnly && !file.exists())
            throw EDatabaseError(QStringLiteral("No existe la base de datos %1. Créela con zelvano-dbinit.")
                                     .arg(location.file));
        if (mode == CreateIfMissing && location.file == TDatabaseLocation::defaultSqliteFile())
            QDir().mkpath(file.absolutePath());
    }
    m_db = m_driver->addDatabase(m_name);
    try {
        m_driver->open(m_db, location);
    } catch (...) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

void TDbConnection::reopen()
{
    m_prepared.clear();
    m_db.close();
    m_driver->open(m_db, m_location);
}

QSqlQuery *TDbConnection::prepared(const QString &text, QSqlError &failure)
{
    auto kept = m_prepared.find(text);
    if (kept != m_prepared.end())
        return kept->second.get();
    auto q = std::make_unique<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    if (!q->prepare(text)) {
        failure = q->lastError();
        return nullptr;
    }
    // The map owns the query, so the pointer holds until reopen() or destruction; callers must not
    // delete it.
    return m_prepared.emplace(text, std::move(q)).first->second.get();
}

TDbConnection::~TDbConnection()
{
    m_prepared.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
