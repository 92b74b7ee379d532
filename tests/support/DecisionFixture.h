#pragma once

// The module as the host builds it for a decision: the application object of
// company 1, the data module and the approval form created through it, the
// form's request list open, and the current user AGOMEZ. Beside it a
// connection of its own (another server instance) that reads back what the
// database holds and prepares data, and failures injected into the form's
// server.

#include "ServerFixture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class SDCOMConnection;
class TApplication;
class TZelvanoServer;

class DecisionFixture
{
public:
    DecisionFixture();
    ~DecisionFixture();

    // Reloads the database and builds the module, on the real application
    // server or on the one that server makes; fails the current test when
    // it cannot.
    void setUp(TServerFactory server = {});
    void tearDown();

    // Makes the request with case number cas the current row of the list.
    bool goTo(int cas);
    // Re-reads the request list (after changing requests in the database).
    void requery();

    // The server instance behind the approval form's connection.
    TZelvanoServer &formServer();
    // Runs action at the first operation of the form's server that matches
    // operation and detail (detail: a prefix), once, and only after an
    // operation matching armedBy (same form; empty: at once) has been seen.
    void onceAt(const QString &operation, const QString &detail, std::function<void()> action,
                const QString &armedByOperation = {}, const QString &armedByDetail = {});
    // The same, failing that operation with an EDatabaseError of message.
    void failOnce(const QString &operation, const QString &detail, const QString &message,
                  const QString &armedByOperation = {}, const QString &armedByDetail = {});
    // Whether the action has run.
    bool fired() const;

    // A connection of its own, as another approver has.
    std::unique_ptr<SDCOMConnection> connect() const;

    // Every row of a query, read on the fixture's own connection: column
    // name -> value (nulls as null QVariants).
    QList<QVariantMap> rows(const QString &sql);
    QVariantMap row(const QString &sql);
    // A statement through EjecutarSQL on the fixture's own connection.
    void exec(const QString &sql, const QVariantList &values = {});
    // Makes every insert into table fail in the database itself (a trigger),
    // so that EjecutarSQL reports it by its result 1.
    void rejectInserts(const QString &table);

    QStringList shown;   // messages the application showed

private:
    struct TInjection;

    ServerFixture m_server;
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<SDCOMConnection> m_reader;
    std::shared_ptr<TInjection> m_injection;
};
