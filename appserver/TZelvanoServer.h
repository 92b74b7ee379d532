#pragma once

// The module's application server: the providers of the module's data sets,
// the optimistic update of posted rows, and the late-bound methods
//   GenerarRMT          [company, table, column] -> next consecutive number
//   EjecutarSQL         [statement, values...], -, error text -> 1 failed, 0 done
//   IniciarTransaccion, ConfirmarTransaccion, CancelarTransaccion
// Each instance has a database connection of its own, closed with it. A call
// that finds the connection gone (the server stopped or restarted) reopens it
// and runs once more; inside a transaction it cannot, since the transaction
// went with the connection: the call then fails and nothing of the
// transaction is kept (a commit whose answer was lost says that its outcome
// is unknown). Failures of a lost or locked database carry a Spanish
// sentence saying so, with the driver's text as detail below it.
// On PostgreSQL a provider read a packet at a time outside a transaction
// stays on the database server as a cursor (TServerCursor), on a connection
// of its own (TCursorConnection), so a packet costs only its rows. On SQLite
// it is stepped on a read-only connection of its own, so that the snapshot
// its open statement holds never keeps this server from writing.

#include "IAppServer.h"
#include "TDatabaseLocation.h"
#include "TStatementAdapter.h"
#include "VZelvanoServerExport.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class EDatabaseError;
class QSqlQuery;
class TCursorConnection;
class TDbConnection;
class TNumberGenerator;
class TProviderCursor;
class TTableCatalog;

class VZELVANOSERVER_EXPORT TZelvanoServer : public IAppServer
{
public:
    // Called before each operation with ("GetRecords", provider),
    // ("ApplyUpdate", table) or ("Invoke", method); for EjecutarSQL the detail
    // is the method and the statement's first three words
    // ("EjecutarSQL INSERT INTO NM_RETCE"). An exception it throws becomes the
    // operation's failure, before anything is done.
    using TFailureInjector = std::function<void(const QString &operation, const QString &detail)>;

    // Opens the database; throws EDatabaseError. The server answers for
    // company (params.companyCode) until the client sends another: what a
    // provider reads of a per-company table without the client naming the
    // company is that company's.
    explicit TZelvanoServer(const TConnectionParams &params);
    TZelvanoServer(const TDatabaseLocation &location, int company);
    ~TZelvanoServer() override;

    void AS_SetCompany(int company) override;
    QStringList AS_GetProviderNames() override;

    TDataPacket AS_GetRecords(const QString &provider, int count, bool reset,
                              const QString &commandText, const TParamList &params) override;
    void AS_ApplyUpdate(const QString &provider, const TRowUpdate &update) override;
    QVariant Invoke(const QString &method, QVariantList &args) override;

    void setFailureInjector(TFailureInjector injector);
    bool inTransaction() const { return m_inTransaction; }

private:
    template <class Call>
    auto serve(bool repeatable, Call &&call) -> decltype(call());
    bool connectionLost() const;
    void reconnect();
    [[noreturn]] void failLost(const EDatabaseError &failure, const QString &sentence);
    [[noreturn]] void failTranslated(const EDatabaseError &failure);

    TDataPacket getRecords(const QString &provider, int count, bool reset,
                           const QString &commandText, const TParamList &params);
    void applyUpdate(const QString &provider, const TRowUpdate &update);
    QVariant invoke(const QString &method, QVariantList &args);
    QVariant generarRmt(QVariantList &args);
    QVariant ejecutarSql(QVariantList &args);
    const TAdaptedStatement &adapted(const QString &text);
    QVariant transaction(const QString &method);
    void inject(const QString &operation, const QString &detail) const;
    std::unique_ptr<QSqlQuery> prepare(TDbConnection &connection, const TAdaptedStatement &statement,
                                       QString &error);
    // The values of statement's markers, in their order, as they are bound.
    QVariantList boundValues(const QString &provider, const TAdaptedStatement &statement,
                             const TParamList &params) const;
    TCursorConnection &cursorConnection();
    TDbConnection &packetConnection();

    std::unique_ptr<TDbConnection> m_connection;
    std::unique_ptr<TTableCatalog> m_catalog;
    std::unique_ptr<TNumberGenerator> m_numbers;
    // Opened with the first packet read from a cursor on the database server.
    std::unique_ptr<TCursorConnection> m_cursors;
    // SQLite: opened with the first packet read outside a transaction.
    std::unique_ptr<TDbConnection> m_packetReads;
    // A provider keeps its last few texts prepared: the request list's
    // lookups run the same few statements for every row, and preparing them
    // is most of their cost.
    struct TProviderState;
    std::map<QString, std::unique_ptr<TProviderState>> m_providers;   // by upper-case provider name
    // The texts EjecutarSQL ran, adapted once: the module sends the same few
    // with every decision. Emptied when it grows past a bound, for a client
    // that sends texts of its own.
    QHash<QString, TAdaptedStatement> m_adapted;
    TFailureInjector m_injector;
    int m_company;
    bool m_inTransaction = false;
    bool m_confirming = false;   // a commit is under way or failed just now
};
