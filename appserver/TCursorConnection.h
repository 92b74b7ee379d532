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
//
// Each step of a cursor is one round trip: its declaration goes with the
// transaction's BEGIN (for the first cursor) and its first FETCH, and a
// declaration is prepared on the server once per text and connection, so
// opening the same list again parses nothing anew. Closing waits for no
// answer.

#include "TDbDriver.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

class QSqlQuery;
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

    // Declares a cursor over select (in the driver's dialect) with values
    // bound, and fetches its first count rows into batch; returns the
    // cursor's name. Throws EDatabaseError with the database's text, and
    // then nothing stays open of it.
    QString declare(const QString &select, const QVariantList &values, int count, QSqlQuery &batch);
    // The next count rows of cursor name into batch; count < 0: every row
    // left. Throws EDatabaseError; the cursor must be closed then.
    void fetch(const QString &name, int count, QSqlQuery &batch);
    // Lets the declared cursor name go; the last one ends the transaction.
    void close(const QString &name);

private:
    // A cursor's declaration prepared on the server, under its cursor's
    // name; the cursor it declares is open or not.
    struct TDeclaration
    {
        QString select;
        QString name;
        bool open = false;
    };
    std::size_t openCursors() const;
    TDeclaration &declarationFor(const QString &select);
    // Runs steps in one round trip, the rows of the last into batch. While
    // other cursors are open a failure must not abort their transaction:
    // the steps then run in a savepoint of their own.
    void run(std::vector<TDbDriver::TStep> steps, bool othersOpen, QSqlQuery &batch);

    std::unique_ptr<TDbConnection> m_connection;
    std::vector<TDeclaration> m_declarations;   // the most recently used last
    quint64 m_named = 0;
};
