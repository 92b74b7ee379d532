#include "RequestLists.h"

#include "BenchSupport.h"

#include "DZelvano.h"
#include "UZelvano.h"

#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerIdentity.h"
#include "TApplication.h"
#include "TConditionClause.h"
#include "TDbConnection.h"
#include "TField.h"
#include "TStatementAdapter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

// The base query in the database's own dialect.
QString adaptedFor(const TBenchDatabase &database, const QString &sql)
{
    return TStatementAdapter(*TDbDriver::create(database.location.kind)).adapt(sql).text;
}

// What a grid shows for kScreenRows rows from first (1-based) on.
void readScreen(SClientDataSet &dataSet, int first)
{
    // The texts are dropped, as asking for them is the work to be timed. With first = 26 this
    // reads records 26 to 50.
    const QList<TField *> fields = dataSet.Fields();
    for (int recNo = first; recNo < first + kScreenRows; ++recNo)
        for (const TField *field : fields)
            dataSet.DisplayText(recNo, field);
}

// The form's own list: the data module's request data set, opened by the
// master form's re-query (company condition and host filter), what its
// calculated fields look up read with each packet.
class TModuleList final : public TRequestList
{
public:
    TModuleList()
    {
        Application().CreateForm(DtmZelvano);
        Application().CreateForm(FrmZelvano, *DtmZelvano);
        m_requests = DtmZelvano->QryNmTeret;
        m_requests->Close();
    }

    ~TModuleList() override
    {
        // Freed in the reverse order of creation. Each global is already null while its object is
        // being destroyed.
        Application().FreeComponent(std::exchange(FrmZelvano, nullptr));
        Application().FreeComponent(std::exchange(DtmZelvano, nullptr));
    }

    void showFirstScreen() override
    {
        FrmZelvano->Requery();
        readScreen(*m_requests, 1);
    }

    void scrollOneScreen() override { readScreen(*m_requests, kScreenRows + 1); }

    int showLastScreen() override
    {
        m_requests->Last();
        // With the last record at 1000 the screen is 976 to 1000; with 10 records the start is
        // held at 1. The last record's number also serves as the row count.
        readScreen(*m_requests, std::max(1, m_requests->RecNo() - kScreenRows + 1));
        return m_requests->RecNo();
    }

    void close() override { m_requests->Close(); }

private:
    SClientDataSet *m_requests = nullptr;
};

// The base query through a remote data set of its own, on a server
// connection of its own, in packets of the request data set's size.
class TPacketList final : public TRequestList
{
public:
    // Configures the connection and data set; the rows are asked for when showFirstScreen opens
    // it.
    explicit TPacketList(const TListSource &source)
    {
        m_connection.setServerGUID(QString::fromUtf16(kServerGUID));
        m_connection.setServerName(QString::fromUtf16(kServerName));
        m_rows.setRemoteServer(&m_connection);
        m_rows.setProviderName(QStringLiteral("DtsPTemporal"));
        m_rows.setPacketRecords(source.packetRecords);
        m_rows.setCommandText(source.baseQuery);
    }

    void showFirstScreen() override
    {
        m_rows.Open();
        readScreen(m_rows, 1);
    }

    void scrollOneScreen() override { readScreen(m_rows, kScreenRows + 1); }

    int showLastScreen() override
    {
        m_rows.Last();
        readScreen(m_rows, std::max(1, m_rows.RecNo() - kScreenRows + 1));
        return m_rows.RecNo();
    }

    void close() override { m_rows.Close(); }

private:
    // Declared before m_rows, which is given a pointer to it: members are destroyed in reverse, so
    // the connection outlives the data set.
    SDCOMConnection m_connection;
    SClientDataSet m_rows;
};

// The least a program does to show the rows from SQLite: one statement,
// stepped, each column's text made a QString as a grid paints it.
class TSqliteFloor final : public TRequestList
{
public:
    // Opened read-only, so the query cannot change the database. The SQL is adapted once, here,
    // outside the screens.
    TSqliteFloor(const TBenchDatabase &database, const QString &sql) : m_sql(adaptedFor(database, sql).toUtf8())
    {
        if (sqlite3_open_v2(database.location.file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK)
            benchFail(QStringLiteral("sqlite3: %1").arg(error()));
    }

    ~TSqliteFloor() override
    {
        // The statement must be finalized first, because sqlite3_close refuses a connection that
        // still has one.
        close();
        sqlite3_close(m_db);
    }

    void showFirstScreen() override
    {
        // Preparing is part of the first screen's cost. A statement still open would be
        // overwritten and lost, so close must come before a second call.
        if (sqlite3_prepare_v2(m_db, m_sql.constData(), int(m_sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            benchFail(QStringLiteral("sqlite3: %1").arg(error()));
        m_stepped = 0;
        readRows(kScreenRows);
    }

    void scrollOneScreen() override { readRows(kScreenRows); }

    // Every row is stepped over; the last screen's values are kept as they go by.
    int showLastScreen() override
    {
        // A ring of 25 slots, since the end is not known until it is reached. With 60 rows left,
        // slots 0 to 9 end up with rows 51 to 60 and slots 10 to 24 with rows 36 to 50, and the
        // texts are made in slot order. With fewer than 25 left, the unused slots stay empty.
        std::vector<std::vector<sqlite3_value *>> last(kScreenRows);
        size_t next = 0;
        while (step()) {
            std::vector<sqlite3_value *> &row = last[next++ % last.size()];
            freeValues(row);
            // A column's value is valid until the next step, so it is duplicated. This puts off
            // making QStrings until the last rows are known; each duplicate must be released by
            // freeValues.
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(m_stmt, c)));
        }
        m_screen.clear();
        for (std::vector<sqlite3_value *> &row : last) {
            for (sqlite3_value *value : row)
                m_screen.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value))));
            freeValues(row);
        }
        return m_stepped;
    }

    void close() override
    {
        // Finalizing null does nothing, so close may be called twice, as happens when the
        // destructor follows it.
        sqlite3_finalize(std::exchange(m_stmt, nullptr));
    }

private:
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    bool step()
    {
        const int status = sqlite3_step(m_stmt);
        if (status != SQLITE_ROW && status != SQLITE_DONE)
            benchFail(QStringLiteral("sqlite3: %1").arg(error()));
        // The comparison adds 1 for a row and 0 at the end of the result.
        m_stepped += status == SQLITE_ROW;
        return status == SQLITE_ROW;
    }

    void readRows(int count)
    {
        m_screen.clear();
        // The count is tested before step, otherwise a 26th row would be stepped over and missing
        // from the next screen.
        for (int r = 0; r < count && step(); ++r)
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
                m_screen.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c))));
    }

    static void freeValues(std::vector<sqlite3_value *> &row)
    {
        for (sqlite3_value *value : row)
            sqlite3_value_free(value);
        // Leaves the slot empty for the next row of the ring, with no freed pointer in it.
        row.clear();
    }

    QByteArray m_sql;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    int m_stepped = 0;   // rows stepped over since the statement was prepared
    std::vector<QString> m_screen;
};

// The least a program does to show the rows from PostgreSQL: a server-side
// cursor that hands out a screen at a time, each value's text made a QString.
// The jump to the last row fetches the rest.
class TLibpqFloor final : public TRequestList
{
public:
    TLibpqFloor(const TBenchDatabase &database, const QString &sql) : m_sql(adaptedFor(database, sql).toUtf8())
    {
        const TDatabaseLocation &l = database.location;
        // Named variables, because the array below keeps bare pointers into these bytes until the
        // connection call is done.
        const QByteArray host = l.host.toUtf8(), port = QByteArray::number(l.port), name = l.database.toUtf8(),
                         user = l.user.toUtf8(), password = l.password.toUtf8();
        // keys and values match by position and both end with a null pointer, which is how libpq
        // finds their end.
        const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char *values[] = {host.constData(), port.constData(), name.constData(), user.constData(),
                                password.constData(), nullptr};
        // The last argument, 0, has the database name taken literally, not expanded as a
        // connection string.
        m_db = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_db) != CONNECTION_OK)
            benchFail(QStringLiteral("libpq: %1").arg(QString::fromUtf8(PQerrorMessage(m_db))));
        // A cursor's plan is costed for its whole result, so the server would
        // compile it to machine code before the first screen; the floor does
        // without, as the server's own cursor connection does.
        run("SET jit = off");
    }

    ~TLibpqFloor() override
    {
        close();
        PQfinish(m_db);
    }

    void showFirstScreen() override
    {
        // A cursor declared without HOLD exists only inside a transaction, so this comes first and
        // close ends it with COMMIT.
        run("BEGIN");
        run("DECLARE bench_rows NO SCROLL CURSOR FOR " + m_sql);
        // Set once both commands have succeeded; it tells close that there is a cursor and a
        // transaction to end.
        m_open = true;
        m_fetched = 0;
        readScreen(fetch("FETCH FORWARD " + QByteArray::number(kScreenRows) + " FROM bench_rows"), 0);
    }

    void scrollOneScreen() override
    {
        readScreen(fetch("FETCH FORWARD " + QByteArray::number(kScreenRows) + " FROM bench_rows"), 0);
    }

    int showLastScreen() override
    {
        // The cursor cannot go back, so the screen comes from the rows not yet fetched, all held
        // in memory at once. Of 1000 rows with 50 already shown, 950 arrive and the last 25 start
        // at index 925. Of 60 rows, 10 arrive and just those are read.
        std::unique_ptr<PGresult, decltype(&PQclear)> rest = fetch("FETCH FORWARD ALL FROM bench_rows");
        // Counted before the move below, which hands the result over.
        const int rows = PQntuples(rest.get());
        readScreen(std::move(rest), std::max(0, rows - kScreenRows));
        return m_fetched;
    }

    void close() override
    {
        // Clearing the flag as it is tested makes a second close, or one before the first screen,
        // do nothing.
        if (!std::exchange(m_open, false))
            return;
        run("CLOSE bench_rows");
        run("COMMIT");
    }

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> fetch(const QByteArray &command)
    {
        // The result is released by PQclear when its holder goes. A null result from PQexec has
        // the status of a fatal error, so it fails the check below as well.
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(m_db, command.constData()), &PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        // FETCH answers with tuples, BEGIN, DECLARE and the like with plain success; both pass.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            benchFail(QStringLiteral("libpq: %1: %2").arg(QString::fromUtf8(command.left(60)),
                                                          QString::fromUtf8(PQerrorMessage(m_db))));
        return result;
    }

    void run(const QByteArray &command) { fetch(command); }

    void readScreen(std::unique_ptr<PGresult, decltype(&PQclear)> result, int first)
    {
        m_screen.clear();
        PGresult *rows = result.get();
        // Counts every row of the result, including those before first that are not turned into
        // text, so that m_fetched covers all rows the cursor has handed out.
        m_fetched += PQntuples(rows);
        // first is an index from 0 within this result, not a record number of the list.
        for (int r = first; r < PQntuples(rows) && r < first + kScreenRows; ++r)
            for (int c = 0; c < PQnfields(rows); ++c)
                m_screen.push_back(QString::fromUtf8(PQgetvalue(rows, r, c), PQgetlength(rows, r, c)));
    }

    QByteArray m_sql;
    PGconn *m_db = nullptr;
    bool m_open = false;
    int m_fetched = 0;   // rows fetched since the cursor was declared
    std::vector<QString> m_screen;
};

// Qt's own table model on the base query, over a connection opened as the
// application server opens its own.
class TQueryModelList final : public TRequestList
{
public:
    TQueryModelList(const TBenchDatabase &database, const QString &sql)
        : m_connection(database.location), m_sql(adaptedFor(database, sql))
    {
    }

    void showFirstScreen() override
    {
        QSqlQuery query(m_connection.db());
        if (!query.exec(m_sql))
            benchFail(QStringLiteral("QSqlQuery: %1").arg(query.lastError().text()));
        // The model takes over the executed query and reads its rows from it.
        m_model.setQuery(std::move(query));
        readScreen(0);
    }

    void scrollOneScreen() override { readScreen(kScreenRows); }

    int showLastScreen() override
    {
        // rowCount tells just the rows loaded so far, so the rest is loaded before the last screen
        // is placed and the total returned.
        while (m_model.canFetchMore())
            m_model.fetchMore();
        readScreen(std::max(0, m_model.rowCount() - kScreenRows));
        return m_model.rowCount();
    }

    void close() override { m_model.clear(); }

private:
    void readScreen(int first)
    {
        m_screen.clear();
        // Rows count from 0 here, and a list shorter than the screen ends the loop early.
        for (int r = first; r < first + kScreenRows && r < m_model.rowCount(); ++r)
            for (int c = 0; c < m_model.columnCount(); ++c)
                m_screen.push_back(m_model.data(m_model.index(r, c)).toString());
    }

    // Declared before m_model, so the query inside the model is destroyed while its connection
    // still exists.
    TDbConnection m_connection;
    QString m_sql;
    QSqlQueryModel m_model;
    std::vector<QString> m_screen;
};

} // namespace

TRequestList::~TRequestList() = default;

QString listName(TListKind kind)
{
    switch (kind) {
    case TListKind::Module: return QStringLiteral("module");
    case TListKind::Packets: return QStringLiteral("packets");
    case TListKind::Floor: return QStringLiteral("floor");
    case TListKind::QueryModel: return QStringLiteral("model");
    }
    return {};
}

std::optional<TListKind> listNamed(const QString &name)
{
    // Searches through listName, so the two directions cannot disagree. The match is exact:
    // "floor" is found, "Floor" gives nullopt.
    for (TListKind kind : kListKinds)
        if (listName(kind) == name)
            return kind;
    return std::nullopt;
}

QString listTitle(TListKind kind, const TBenchDatabase &database)
{
    switch (kind) {
    case TListKind::Module: return QStringLiteral("ours: request data set");
    case TListKind::Packets: return QStringLiteral("base query in packets");
    case TListKind::Floor:
        // Any kind other than Sqlite is titled as libpq, the same split that makeRequestList uses
        // to choose the floor.
        return database.location.kind == TDbDriver::Sqlite ? QStringLiteral("floor: sqlite3 C API")
                                                           : QStringLiteral("floor: libpq cursor");
    case TListKind::QueryModel: return QStringLiteral("QSqlQueryModel");
    }
    return {};
}

void pointHostAt(const TBenchDatabase &database)
{
    const TConnectionParams params = database.location.toParams();
    THostGlobals &globals = Globals();
    globals.gStProtocolo = params.protocol;
    globals.gStAliasCnx = params.connectionAlias;
    globals.gStParSrv = params.server;
    globals.gStParUsu = params.user;
    globals.gStParPas = params.password;
}

TListSource readListSource(const TBenchDatabase &database)
{
    pointHostAt(database);
    // Not used by name, but it keeps FrmZelvano and DtmZelvano alive until the values are built.
    // Since it sets and clears those globals, no other module list may exist during this call.
    TModuleList form;
    // With Tag 1 the condition is "A.COD_EMPR = 1".
    const QString company = QStringLiteral("A.COD_EMPR = %1").arg(Application().Tag);
    return {TConditionClause::AppendCondition(FrmZelvano->gStSqlBase, company), DtmZelvano->QryNmTeret->PacketRecords()};
}

std::unique_ptr<TRequestList> makeRequestList(TListKind kind, const TBenchDatabase &database,
                                              const TListSource &source)
{
    // The caller owns the list. The module and packet lists are not handed the database, so for
    // them the globals set by pointHostAt matter; the floor and model lists open database
    // themselves.
    switch (kind) {
    case TListKind::Module: return std::make_unique<TModuleList>();
    case TListKind::Packets: return std::make_unique<TPacketList>(source);
    case TListKind::Floor:
        if (database.location.kind == TDbDriver::Sqlite)
            return std::make_unique<TSqliteFloor>(database, source.baseQuery);
        return std::make_unique<TLibpqFloor>(database, source.baseQuery);
    case TListKind::QueryModel: return std::make_unique<TQueryModelList>(database, source.baseQuery);
    }
    return nullptr;
}
