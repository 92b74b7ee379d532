/*
 * Builds the bench's databases by running zelvano-dbinit as a child process, and reuses them while
 * their stamps match. The constructor hashes the programs once and stamp() joins that hash to the
 * request count. sqlite() and postgres() compare the result with what the last build left, in a
 * .stamp file or in the PostgreSQL database's own comment. Both store the stamp only after build()
 * has succeeded, so a failed build leaves no new one.
 */
#include "BenchDatabase.h"

#include "BenchSupport.h"
#include "TDbConnection.h"
#include "TestPostgres.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>

namespace {

QByteArray fileHash(const QStringList &files)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            benchFail(QStringLiteral("cannot read %1").arg(name));
    }
    return hash.result().toHex();
}

QString readText(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString &name, const QString &text)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        benchFail(QStringLiteral("cannot write %1").arg(name));
}

// One statement on a PostgreSQL connection (prepared when it has values:
// CREATE DATABASE and COMMENT cannot be); the first row's first value.
QVariant pgValue(TDbConnection &connection, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(connection.db());
    // Values are bound by position, which needs the prepare first; a statement without values has
    // already run here.
    bool done = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (done && !values.isEmpty())
        done = q.exec();
    if (!done)
        benchFail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
    // No row gives an invalid QVariant, a row holding NULL a valid one; postgres() relies on the
    // difference.
    return q.next() ? q.value(0) : QVariant();
}

// Said in the database's comment after the stamp.
constexpr char kAnalyzedNote[] = "; analyzed by the bench";

// Whether the planner has statistics of the request table.
bool hasStatistics(TDbConnection &database)
{
    return pgValue(database, QStringLiteral("SELECT COUNT(*) FROM pg_stats WHERE tablename = 'nm_teret'")).toInt() > 0;
}

// ANALYZE of the schema's own tables (the catalogs are the server's).
void analyzeTables(TDbConnection &database)
{
    QSqlQuery tables(database.db());
    if (!tables.exec(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()")))
        benchFail(tables.lastError().text());
    while (tables.next())
        pgValue(database, QStringLiteral("ANALYZE %1").arg(tables.value(0).toString()));
}

TDatabaseLocation postgresServer(const QString &database)
{
    TDatabaseLocation location = TestPostgresLocation();
    location.database = database;
    return location;
}

} // namespace

// The hash reads m_dbinit because the parameter has been moved from by then; m_dbinit must stay
// declared before m_programsHash.
TDatabaseCache::TDatabaseCache(QString folder, QString dbinitProgram, QString serverLibrary)
    : m_folder(std::move(folder)), m_dbinit(std::move(dbinitProgram)),
      m_programsHash(fileHash({m_dbinit, serverLibrary}))
{
    if (!QDir().mkpath(m_folder))
        benchFail(QStringLiteral("cannot create %1").arg(m_folder));
}

QString TDatabaseCache::stamp(int requests) const
{
    // For 1000 requests: "zelvano-dbinit --seed --bulk 1000, programs " and 40 hex digits. The
    // comma keeps the stamp for 100 from matching the start of this one.
    return QStringLiteral("zelvano-dbinit --seed --bulk %1, programs %2").arg(requests).arg(QString::fromLatin1(m_programsHash));
}

void TDatabaseCache::build(const TDatabaseLocation &location, int requests) const
{
    std::fprintf(stderr, "building %s: the demo data and %d requests (zelvano-dbinit --seed --bulk)\n",
                 qPrintable(location.describe()), requests);
    QStringList arguments;
    if (location.kind == TDbDriver::Sqlite)
        arguments << QStringLiteral("--sqlite") << location.file;
    else
        arguments << QStringLiteral("--pg") << QStringLiteral("%1:%2").arg(location.host).arg(location.port)
                  << location.database << location.user;
    arguments << QStringLiteral("--seed") << QStringLiteral("--bulk") << QString::number(requests);
    QProcess dbinit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // zelvano-dbinit reads the password only from its environment, so it is added to a copy of the
    // bench's own.
    environment.insert(QStringLiteral("ZELVANO_DB_PASSWORD"), location.password);
    dbinit.setProcessEnvironment(environment);
    dbinit.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dbinit.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    dbinit.start(m_dbinit, arguments);
    // -1 waits without a time limit. A program that couldn't start gives false here, and a crash
    // shows in the exit status, not reliably in the exit code.
    if (!dbinit.waitForFinished(-1) || dbinit.exitStatus() != QProcess::NormalExit || dbinit.exitCode() != 0)
        benchFail(QStringLiteral("zelvano-dbinit failed for %1").arg(location.describe()));
    std::fprintf(stderr, "  built in %.1f s\n", elapsedMs(timer) / 1000);
}

TBenchDatabase TDatabaseCache::sqlite(int requests) const
{
    const QString file = QStringLiteral("%1/requests-%2.db").arg(m_folder).arg(requests);
    const QString stampFile = file + QStringLiteral(".stamp");
    const TDatabaseLocation location = TDatabaseLocation::sqlite(file);
    if (!QFile::exists(file) || readText(stampFile) != stamp(requests)) {
        // The stamp goes first: if the run stops before the new one is written, the next run finds
        // none and builds again.
        QFile::remove(stampFile);
        QFile::remove(file);
        build(location, requests);
        writeText(stampFile, stamp(requests));
    }
    return {QStringLiteral("SQLite"), requests, location, {}};
}

bool TDatabaseCache::postgresConfigured()
{
    return !qEnvironmentVariableIsEmpty("ZELVANO_PG_HOST") && !qEnvironmentVariableIsEmpty("ZELVANO_PG_PORT");
}

TBenchDatabase TDatabaseCache::postgres(int requests) const
{
    const QString given = qEnvironmentVariable("ZELVANO_PG_DATABASE");
    const QString name = given.isEmpty() ? QStringLiteral("zelvano_bench_%1").arg(requests) : given;
    const TDatabaseLocation location = postgresServer(name);
    QString built;
    {
        // The database for this count may not exist yet, so the look-up connects to postgres; one
        // named by ZELVANO_PG_DATABASE is opened directly and must already exist.
        TDbConnection server(postgresServer(given.isEmpty() ? QStringLiteral("postgres") : given));
        const QString exists = QStringLiteral("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = $1");
        const QVariant comment = pgValue(server, exists, {name});
        // Only a missing database gives no row; one without a comment gives NULL, which becomes an
        // empty string and leads to a build.
        if (!comment.isValid())
            pgValue(server, QStringLiteral("CREATE DATABASE %1").arg(name));
        built = comment.toString();
    }
    // Only the start is compared, because kAnalyzedNote may follow the stamp.
    if (!built.startsWith(stamp(requests))) {
        build(location, requests);
        TDbConnection database(location);
        QString comment = stamp(requests);
        if (!hasStatistics(database)) {
            analyzeTables(database);
            comment += QLatin1String(kAnalyzedNote);
        }
        pgValue(database, QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(name, comment));
        writeText(m_folder + QStringLiteral("/postgres.built"), name);
        built = comment;
    }
    TBenchDatabase database{QStringLiteral("PostgreSQL"), requests, location, {}};
    // Read from the stored comment, so a run that reuses the database still reports it.
    if (built.endsWith(QLatin1String(kAnalyzedNote)))
        database.note = QStringLiteral("zelvano-dbinit left no planner statistics; the bench ran ANALYZE once built");
    return database;
}

double TDatabaseCache::requestBytesInFile(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        benchFail(QStringLiteral("cannot open %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
    sqlite3_stmt *stmt = nullptr;
    // dbstat has a row per page, and the join by name keeps the pages of tables. With 8192000
    // bytes in them and 1000 rows in NM_TERET the result is 8192.
    const char *sql = "SELECT (SELECT SUM(d.pgsize) FROM dbstat d JOIN sqlite_schema s ON s.name = d.name"
                      " WHERE s.type = 'table'), (SELECT COUNT(*) FROM NM_TERET)";
    double bytes = 0;
    // The divisor is at least 1, so an empty NM_TERET doesn't divide by zero.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        bytes = sqlite3_column_double(stmt, 0) / std::max(1.0, sqlite3_column_double(stmt, 1));
    else
        benchFail(QStringLiteral("cannot measure the tables of %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return bytes;
}
