#pragma once

// A PostgreSQL server. Date-times are timestamp(3) without time zone: bound
// as wall-clock text and read from the text the server sends, so no time-zone
// conversion happens on the way (Qt's driver would read them as local times,
// and one that a daylight-saving change skips locally would be lost). The
// connections speak through TPostgresSqlDriver, which saves the round trips
// Qt's own driver spends.

#include "TDbDriver.h"

class TPostgresDriver : public TDbDriver
{
public:
    Kind kind() const override { return Postgres; }
    QSqlDatabase addDatabase(const QString &connectionName) const override;

    QString placeholder(int position) const override;
    QString sysdate() const override;
    QString truncSysdate() const override;
    QString concat(const QString &left, const QString &right) const override;

    QVariant columnValue(const QSqlQuery &query, int column, const TColumnType &type) const override;
    bool appendRowAndNext(QSqlQuery &query, const QList<TColumnType> &types, TPacketRows &rows) const override;

    QList<TColumnType> describe(const QSqlQuery &query) const override;
    QList<TTableColumn> tableColumns(QSqlDatabase &db, const QString &table) const override;

    bool connectionLost(QSqlDatabase &db) const override;
    bool keepsResultsOnServer() const override { return true; }
    bool plansNeedStatistics() const override { return true; }
    void runTogether(QSqlDatabase &db, const std::vector<TStep> &steps, std::size_t rowsStep,
                     QSqlQuery &rows) const override;
    void send(QSqlDatabase &db, const QString &statement) const override;
    void forgetPrepared(QSqlDatabase &db, const QString &name) const override;
    void beginTransaction(QSqlDatabase &db) const override;

protected:
    void configure(QSqlDatabase &db, const TDatabaseLocation &location) const override;
};
