#pragma once

// The embedded SQLite database. Date-times are stored as text
// 'YYYY-MM-DD HH:MM:SS.zzz' and turned back into naive date-times by the
// column's declared type, which SQLite keeps for every result column it can
// trace to a table. The file runs in WAL mode, so that a list read on one
// connection blocks no writer on another.

#include "TDbDriver.h"

struct sqlite3_stmt;

class TSqliteDriver : public TDbDriver
{
public:
    Kind kind() const override { return Sqlite; }
    QSqlDatabase addDatabase(const QString &connectionName) const override;

    QString placeholder(int position) const override;
    QString sysdate() const override;
    QString truncSysdate() const override;
    QString concat(const QString &left, const QString &right) const override;

    QVariant fromDatabase(const QVariant &value, const TColumnType &type) const override;

    bool appendRowAndNext(QSqlQuery &query, const QList<TColumnType> &types, TPacketRows &rows) const override;

    QList<TColumnType> describe(const QSqlQuery &query) const override;
    QList<TTableColumn> tableColumns(QSqlDatabase &db, const QString &table) const override;

    QString equalsCondition(const QString &column, const QString &placeholder,
                            const TColumnType &type) const override;

    bool lockedByAnother(QSqlDatabase &db) const override;
    void beginTransaction(QSqlDatabase &db) const override;
    bool mustDrawOnSameConnection(QSqlDatabase &db) const override;
    bool stepsPacketsApart() const override { return true; }
    void makeReadOnly(QSqlDatabase &db) const override;

protected:
    void configure(QSqlDatabase &db, const TDatabaseLocation &location) const override;
    void afterOpen(QSqlDatabase &db) const override;

private:
    void appendColumn(sqlite3_stmt *stmt, int column, const TColumnType &type, TPacketRows &rows) const;
};
