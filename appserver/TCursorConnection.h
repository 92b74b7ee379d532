#pragma once

// The connection that holds the providers' server-side cursors (TServerCursor).
// PostgreSQL keeps a cursor only inside a transaction, and the server's own
// connection commits at moments the client chooses (every write outside a
// transaction, and the decision's transaction): a cursor there would have to
// be WITH HOLD, which computes the rest of its result at that commit. So the
// cursors live on a connection of their own, in a read transaction that
// begins with the first cursor and ends with the last one. Read committed: a
// cursor sees what was committed when it was declared, as a result read whole
// sees what was committed when it ran.

#include <QString>
#include <memory>

class TDbConnection;
struct TDatabaseLocation;

class TCursorConnection
{
public:
    // Throws EDatabaseError as TDbConnection does.
    explicit TCursorConnection(const TDatabaseLocation &location);
    ~TCursorConnection();

    TDbConnection &connection() { return *m_connection; }
    bool lost();

    // A new cursor's name; the first one begins the transaction. Throws EDatabaseError.
    QString open();
    // Runs one step of a cursor (its declaration, a fetch) and throws what it
    // throws. While other cursors are open a failure must not abort their
    // transaction: the step then runs in a savepoint of its own.
    template <class Step>
    void run(Step &&step)
    {
        if (m_open <= 1) {
            step();
            return;
        }
        execute(QStringLiteral("SAVEPOINT zelvano_cursor_step"));
        try {
            step();
        } catch (...) {
            execute(QStringLiteral("ROLLBACK TO SAVEPOINT zelvano_cursor_step"));
            throw;
        }
        execute(QStringLiteral("RELEASE SAVEPOINT zelvano_cursor_step"));
    }
    // Lets cursor name go (declared: the server holds it); the last one ends
    // the transaction.
    void close(const QString &name, bool declared);

private:
    void execute(const QString &statement);

    std::unique_ptr<TDbConnection> m_connection;
    int m_open = 0;
    quint64 m_named = 0;
};
