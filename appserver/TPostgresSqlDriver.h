#pragma once

// Qt's SQL interface on libpq, in place of Qt's own PostgreSQL driver (QPSQL),
// for what each statement costs in round trips on a slow link. Qt's driver
// sends five statements of its own after every connection (the encoding, the
// date style, bytea's output, version() and a probe for backslashes), asks
// pg_class for the table of a result's columns, prepares every statement it
// is given with PREPARE (one round trip) before the EXECUTE (another) and
// deallocates each one alone. Here:
//   - the session's settings travel in the start-up packet, no statement;
//   - a statement runs as the protocol's unnamed statement (Parse, Bind,
//     Execute, Sync in one message), and is prepared by name on the server
//     only when it runs a second time, in the same round trip as that run;
//   - a name the client lets go is deallocated in the round trip of the next
//     statement, and none is when the connection closes (the server forgets
//     them with it);
//   - steps that need no answer in between go out together (runSteps), in
//     libpq's pipeline mode, and a step whose answer nobody waits for
//     (post) is read before the next one's;
//   - a result is freed once it is read (QSqlQuery::finish) or replaced.
// Every result comes whole, in text form; values are bound as text, typed by
// the server from the statement, as PREPARE types them.

#include <QByteArray>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

// A libpq result, cleared when it goes.
struct TPgResultFree
{
    void operator()(pg_result *result) const;
};
using TPgResult = std::unique_ptr<pg_result, TPgResultFree>;

class TPostgresSqlDriver : public QSqlDriver
{
public:
    // One statement of runSteps: its text (with $n placeholders) and the
    // values bound to them, as text (none: NULL). With a name, the statement
    // prepared under that name runs, prepared from text first when the
    // server does not hold it yet.
    struct TStep
    {
        QByteArray text;
        std::vector<std::optional<QByteArray>> values;
        QByteArray name;
    };

    // A value in the text form the server reads for the type it infers for
    // the placeholder; none for a null.
    static std::optional<QByteArray> parameterText(const QVariant &value);
    // Whether result failed; a null one (the connection failed) did.
    static bool failed(const pg_result *result);

    explicit TPostgresSqlDriver(QObject *parent = nullptr);
    ~TPostgresSqlDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;
    // libpq's connection, with nothing of this driver's still under way on it.
    QVariant handle() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    // Sends steps in one round trip and reads their results, one per step in
    // order (null where the connection failed). A failed step aborts the
    // ones after it (their results say so), as one transaction would; the
    // deallocations pending go first, apart. A name is prepared from the
    // moment its preparation succeeded.
    std::vector<TPgResult> runSteps(const std::vector<TStep> &steps);
    // Sends statement and returns at once; its answer is read, and dropped,
    // before the next statement's.
    void post(const QByteArray &statement);
    // The name is deallocated with the next statement.
    void forget(const QByteArray &name);
    // A name no other statement of this connection has.
    QByteArray newName();
    // Whether the connection is gone: libpq marks it bad once a call found
    // the server gone.
    bool broken() const;

    // The error of a failed result (or of the connection when result is
    // null), as Qt's driver builds it: the server's text with its SQLSTATE.
    QSqlError errorOf(const pg_result *result, const QString &what, QSqlError::ErrorType type) const;

private:
    bool isPrepared(const QByteArray &name) const;
    // Reads the answers up to the next Sync; results into kept, if given.
    bool readToSync(std::vector<TPgResult> *kept) const;
    void readPosted() const;
    bool runCommand(const QByteArray &command);

    pg_conn *m_connection = nullptr;
    mutable int m_posted = 0;   // Syncs sent whose answers are not read yet
    std::vector<QByteArray> m_forgotten;
    std::vector<QByteArray> m_prepared;
    quint64 m_named = 0;
};

// A result of TPostgresSqlDriver. adopt() gives it a result read elsewhere
// on the same connection (a batch fetched in runSteps).
class TPostgresSqlResult : public QSqlResult
{
public:
    explicit TPostgresSqlResult(const TPostgresSqlDriver *driver);
    ~TPostgresSqlResult() override;

    QVariant handle() const override;
    // result must have succeeded.
    void adopt(TPgResult result);

protected:
    bool prepare(const QString &query) override;
    bool exec() override;
    bool reset(const QString &query) override;
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;

private:
    TPostgresSqlDriver *driver() const;
    bool take(TPgResult result);
    void release();

    TPgResult m_result;
    int m_rows = 0;
    QByteArray m_text;   // the prepared statement's text
    QByteArray m_name;   // its name on the server once it ran twice
    int m_runs = 0;
};
