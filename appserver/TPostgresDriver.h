#pragma once

// A PostgreSQL server. Date-times are timestamp(3) without time zone: bound
// as wall-clock text and read from the text the server sends, so no time-zone
// conversion happens on the way (Qt's driver would read them as local times,
// and one that a daylight-saving change skips locally would be lost).

#include "TDbDriver.h"

class TPostgresDriver : public TDbDriver
{
public:
    Kind kind() const override { return Postgres; }
    QString qtDriverName() const override;

    QString placeholder(int position) const override;
    QString sysdate() const override;
    QString truncSysdate() const override;
    QString concat(const QString &left, const QString &right) const override;

    QVariant columnValue(const QSqlQuery &query, int column, const TColumnType &type) const override;

    QList<TColumnType> describe(const QSqlQuery &query) const override;
    QList<TTableColumn> tableColumns(QSqlDatabase &db, const QString &table) const override;

    bool connectionLost(QSqlDatabase &db) const override;
    bool keepsResultsOnServer() const override { return true; }
    bool plansNeedStatistics() const override { return true; }
    void declareCursor(QSqlDatabase &db, const QString &name, const QString &select,
                       const QVariantList &values) const override;
    void beginTransaction(QSqlDatabase &db) const override;

protected:
    void configure(QSqlDatabase &db, const TDatabaseLocation &location) const override;
};
