#pragma once

// What differs between the two databases the server runs on, SQLite and
// PostgreSQL, and nothing else: the spelling of the module's dialect (Oracle's
// placeholders, SYSDATE, TRUNC(SYSDATE), CONCAT), how a connection opens, how
// values travel (SQLite keeps date-times as text), how result columns and
// table columns are described, and how transactions begin. Date-times stay
// naive both ways (NaiveDateTime.h): what the database holds is what the
// client gets, whatever zone either runs in.

#include "TColumnType.h"
#include "VZelvanoServerExport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class TPacketRows;
struct TDatabaseLocation;

// A column of a table as the database catalog holds it.
struct TTableColumn
{
    QString name;   // as the catalog spells it
    TColumnType type;
    bool primaryKey = false;
};

class VZELVANOSERVER_EXPORT TDbDriver
{
public:
    enum Kind { Sqlite, Postgres };

    static std::unique_ptr<TDbDriver> create(Kind kind);
    // What a failed statement says: the database's own text where it gave one.
    static QString errorText(const QSqlError &error);
    virtual ~TDbDriver();

    virtual Kind kind() const = 0;
    // Adds a connection of Qt's SQL module under connectionName, with the
    // driver that speaks to this database.
    virtual QSqlDatabase addDatabase(const QString &connectionName) const = 0;

    // Dialect. position counts from 1.
    virtual QString placeholder(int position) const = 0;
    virtual QString sysdate() const = 0;
    virtual QString truncSysdate() const = 0;
    virtual QString concat(const QString &left, const QString &right) const = 0;

    // Opens db (already added with addDatabase()) at location; throws
    // EDatabaseError with the driver's text, never with the password.
    void open(QSqlDatabase &db, const TDatabaseLocation &location) const;

    // A value as it is bound: date-times become text, small types widen.
    QVariant toDatabase(const QVariant &value) const;
    // A value as read from a column of the given type.
    virtual QVariant fromDatabase(const QVariant &value, const TColumnType &type) const;
    // The value of column in the current row of query, as fromDatabase gives it.
    virtual QVariant columnValue(const QSqlQuery &query, int column, const TColumnType &type) const;
    // Appends the row query stands on to rows, each value as columnValue
    // gives it, and moves query to the next row: false when none is left (or
    // the database did not give it, as QSqlQuery::next says).
    virtual bool appendRowAndNext(QSqlQuery &query, const QList<TColumnType> &types, TPacketRows &rows) const;

    // Declared types of the columns of an executed query, in column order.
    virtual QList<TColumnType> describe(const QSqlQuery &query) const = 0;
    // Columns of a table, in table order; empty when the table does not exist.
    virtual QList<TTableColumn> tableColumns(QSqlDatabase &db, const QString &table) const = 0;

    // The condition "column equals the bound value" for an optimistic check.
    virtual QString equalsCondition(const QString &column, const QString &placeholder,
                                    const TColumnType &type) const;

    // After a failed call on db: whether the connection to the server is gone
    // (the server stopped or the network dropped it), so that only reopening
    // it can help; and whether the database refused because another
    // connection holds its write lock beyond the busy time-out.
    virtual bool connectionLost(QSqlDatabase &db) const;
    virtual bool lockedByAnother(QSqlDatabase &db) const;

    virtual void beginTransaction(QSqlDatabase &db) const = 0;
    void commitTransaction(QSqlDatabase &db) const;
    void rollbackTransaction(QSqlDatabase &db) const;

    // Whether a result read a packet at a time stays on the database server as
    // a cursor (see TServerCursor): PostgreSQL sends a statement's whole result
    // before its first row, SQLite steps its own result row by row.
    virtual bool keepsResultsOnServer() const;
    // One statement of runTogether: its text in the driver's dialect and the
    // values bound to its placeholders. With a name, the text is prepared on
    // the server under that name once per connection, and runs by it.
    struct TStep
    {
        QString text;
        QVariantList values;
        QString name;
    };
    // Runs steps on db in order, sent together without waiting for each
    // one's answer (one round trip), and puts the rows of steps[rowsStep]
    // into rows. A failed step stops the ones after it. Only for a driver
    // that keeps results on the server. Throws EDatabaseError with the text
    // of the first failure.
    virtual void runTogether(QSqlDatabase &db, const std::vector<TStep> &steps, std::size_t rowsStep,
                             QSqlQuery &rows) const;
    // Sends statement on db and returns before its answer, which is read
    // before the next statement's; what it says is not told (a cursor's
    // CLOSE, the COMMIT of a read transaction: a lost connection shows at the
    // next statement). Only for a driver that keeps results on the server.
    virtual void send(QSqlDatabase &db, const QString &statement) const;
    // The statement runTogether prepared under name is let go of on db.
    virtual void forgetPrepared(QSqlDatabase &db, const QString &name) const;
    // Whether a result read a packet at a time is stepped on a connection of
    // its own, apart from the one that writes. SQLite's open statement holds
    // a snapshot of the file until its last row, and a connection holding a
    // snapshot older than another connection's commit can never begin to
    // write, however long it waits: another approver's decision would make
    // every later decision fail at once while the list is open.
    virtual bool stepsPacketsApart() const;
    // Makes db, the connection a driver that steps packets apart steps them
    // on, refuse anything but reads. Throws EDatabaseError.
    virtual void makeReadOnly(QSqlDatabase &db) const;

    // Whether the planner needs the tables' statistics to read by their
    // indexes. PostgreSQL does; SQLite's planner without statistics already
    // reads every statement of the module by its indexes, and statistics
    // would make it drive the request list from another table, which changes
    // the order the list shows.
    virtual bool plansNeedStatistics() const;

    // Whether a number must be drawn on db itself rather than on a second
    // connection (SQLite has one writer: a second connection would wait on
    // db's own write lock).
    virtual bool mustDrawOnSameConnection(QSqlDatabase &db) const;

protected:
    virtual void configure(QSqlDatabase &db, const TDatabaseLocation &location) const = 0;
    virtual void afterOpen(QSqlDatabase &db) const;
};
