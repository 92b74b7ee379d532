#include "TZelvanoServer.h"

#include "Exception.h"
#include "ServerRegistry.h"
#include "TCursorConnection.h"
#include "TDbConnection.h"
#include "TNumberGenerator.h"
#include "TProviderCatalog.h"
#include "TProviderCursor.h"
#include "TServerCursor.h"
#include "TStatementAdapter.h"
#include "TTableCatalog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <list>
#include <optional>
#include <utility>

namespace {

// %1: the database, as TDatabaseLocation::describe() names it.
QString lostForNow()
{
    return QStringLiteral("Se perdió la conexión con la base de datos %1 y no se pudo restablecer; verifique "
                          "que el servidor esté disponible e intente de nuevo.");
}

QVariant paramValue(const TParamValue &p)
{
    if (p.value.isNull())
        return QVariant(QMetaType(p.type));
    return p.value;
}

} // namespace

TZelvanoServer::TZelvanoServer(const TConnectionParams &params)
    : TZelvanoServer(TDatabaseLocation::fromParams(params), params.companyCode)
{
}

TZelvanoServer::TZelvanoServer(const TDatabaseLocation &location, int company)
    : m_connection(std::make_unique<TDbConnection>(location)),
      m_catalog(std::make_unique<TTableCatalog>(*m_connection)),
      m_numbers(std::make_unique<TNumberGenerator>(*m_connection, *m_catalog)),
      m_company(company)
{
}

namespace {

// One text a provider runs, adapted and prepared once.
struct TProviderRead
{
    QString source;                           // the query as the client or the catalog gave it
    TAdaptedStatement statement;
    std::unique_ptr<QSqlQuery> query;         // prepared for statement
    TDbConnection *preparedOn = nullptr;      // the connection query was prepared on
    std::optional<TResultShape> shape;        // of query's result, once known and stable
};

// A provider only reads: its text is one SELECT.
void refuseUnlessOneSelect(const TAdaptedStatement &statement, const QString &provider)
{
    if (statement.firstWord != QLatin1StringView("SELECT") || statement.severalStatements)
        throw EDatabaseError(QStringLiteral("El proveedor %1 solo ejecuta una consulta SELECT; se recibió: %2")
                                 .arg(provider, statement.summary));
}

// The texts a provider keeps prepared: a data set whose text goes back and
// forth between a few (the scratch query of a calculated field, of a
// decision's reads and of the mail service's, which run between two
// decisions) prepares each one once.
constexpr std::size_t kReadsKept = 8;

} // namespace

struct TZelvanoServer::TProviderState
{
    // The texts run last, the one running now first.
    std::list<TProviderRead> reads;
    std::unique_ptr<TProviderCursor> cursor;  // the open result of the first read's query; goes before it
    // The connection went while the cursor was open: its remaining rows
    // cannot be read, only the query run again.
    bool cursorLost = false;

    // The read of query as def runs it, made the first one; throws
    // EDatabaseError for a query that is not one SELECT, or whose run text
    // is not.
    TProviderRead &use(const TProviderDef &def, const QString &query, const TDbDriver &driver,
                       const QString &provider)
    {
        if (!reads.empty() && reads.front().source == query)
            return reads.front();
        // The one that ran last lets go of its result, as it did when it
        // was dropped for the new text.
        if (!reads.empty() && reads.front().query)
            reads.front().query->finish();
        const auto kept = std::find_if(reads.begin(), reads.end(),
                                       [&query](const TProviderRead &read) { return read.source == query; });
        if (kept != reads.end()) {
            reads.splice(reads.begin(), reads, kept);
            return reads.front();
        }
        const QString text = TProviderCatalog::runText(def, query);
        TAdaptedStatement statement = TStatementAdapter(driver).adapt(text);
        refuseUnlessOneSelect(statement, provider);
        if (query != text)
            refuseUnlessOneSelect(TStatementAdapter(driver).adapt(query), provider);
        if (reads.size() == kReadsKept)
            reads.pop_back();
        reads.push_front(TProviderRead{query, std::move(statement), nullptr, nullptr, std::nullopt});
        return reads.front();
    }
};

TZelvanoServer::~TZelvanoServer()
{
    m_providers.clear();
    if (m_inTransaction)
        m_connection->db().rollback();
}

// A packet still to be read of an open result keeps the company its query
// ran for: the change holds from the next query on.
void TZelvanoServer::AS_SetCompany(int company)
{
    m_company = company;
}

void TZelvanoServer::setFailureInjector(TFailureInjector injector)
{
    m_injector = std::move(injector);
}

void TZelvanoServer::inject(const QString &operation, const QString &detail) const
{
    if (m_injector)
        m_injector(operation, detail);
}

std::unique_ptr<QSqlQuery> TZelvanoServer::prepare(TDbConnection &connection, const TAdaptedStatement &statement,
                                                   QString &error)
{
    auto q = std::make_unique<QSqlQuery>(connection.db());
    // Results are read once, front to back: no client-side row cache.
    q->setForwardOnly(true);
    if (!q->prepare(statement.text)) {
        error = TDbDriver::errorText(q->lastError());
        return nullptr;
    }
    return q;
}

// Runs one call of the client. repeatable: the call may run again after the
// connection was reopened (it wrote nothing that a second run would repeat).
template <class Call>
auto TZelvanoServer::serve(bool repeatable, Call &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const EDatabaseError &failure) {
        const bool confirming = std::exchange(m_confirming, false);
        if (!connectionLost())
            failTranslated(failure);
        const bool inTransaction = m_inTransaction;
        m_inTransaction = false;
        bool reopened = true;
        try {
            reconnect();
        } catch (const EDatabaseError &) {
            // Still closed: the next call tries again.
            reopened = false;
        }
        if (confirming)
            failLost(failure, QStringLiteral("Se perdió la conexión con la base de datos %1 al confirmar la "
                                             "operación; no se sabe si quedó guardada: revísela antes de "
                                             "repetirla."));
        if (inTransaction)
            failLost(failure, QStringLiteral("Se perdió la conexión con la base de datos %1 durante la "
                                             "operación; no se guardó nada de ella. Intente de nuevo."));
        if (!reopened)
            failLost(failure, lostForNow());
        if (!repeatable)
            failLost(failure, QStringLiteral("Se perdió la conexión con la base de datos %1 mientras se leían "
                                             "los registros; vuelva a consultarlos."));
    }
    try {
        return call();
    } catch (const EDatabaseError &failure) {
        if (connectionLost())
            failLost(failure, lostForNow());
        failTranslated(failure);
    }
}

bool TZelvanoServer::connectionLost() const
{
    return m_connection->lost() || m_numbers->connectionLost() || (m_cursors && m_cursors->lost())
        || (m_packetReads && m_packetReads->lost());
}

// Queries prepared on the old connection go before it closes; a provider
// whose cursor was open keeps knowing that its rows were cut off.
void TZelvanoServer::reconnect()
{
    for (auto &[name, state] : m_providers) {
        state->cursorLost = state->cursorLost || state->cursor != nullptr;
        state->cursor.reset();
        state->reads.clear();
    }
    m_numbers->forgetConnection();
    m_cursors.reset();
    m_packetReads.reset();
    m_connection->reopen();
}

void TZelvanoServer::failLost(const EDatabaseError &failure, const QString &sentence)
{
    throw EDatabaseError(sentence.arg(m_connection->location().describe()) + QStringLiteral("\n")
                         + QStringLiteral("Detalle: ") + failure.Message().simplified());
}

void TZelvanoServer::failTranslated(const EDatabaseError &failure)
{
    if (m_connection->lockedByAnother() || m_numbers->lockedByAnother())
        throw EDatabaseError(QStringLiteral("La base de datos %1 está bloqueada por otro usuario que la está "
                                            "modificando; intente de nuevo en unos momentos.")
                                 .arg(m_connection->location().describe())
                             + QStringLiteral("\nDetalle: ") + failure.Message().simplified());
    throw failure;
}

QStringList TZelvanoServer::AS_GetProviderNames()
{
    return TProviderCatalog::names();
}

TDataPacket TZelvanoServer::AS_GetRecords(const QString &provider, int count, bool reset,
                                          const QString &commandText, const TParamList &params)
{
    return serve(reset, [&] { return getRecords(provider, count, reset, commandText, params); });
}

void TZelvanoServer::AS_ApplyUpdate(const QString &provider, const TRowUpdate &update)
{
    // The update names the row by its original values: a second run after a
    // first one that reached the database finds no such row and says so.
    serve(true, [&] { applyUpdate(provider, update); });
}

QVariant TZelvanoServer::Invoke(const QString &method, QVariantList &args)
{
    return serve(true, [&] { return invoke(method, args); });
}

TDataPacket TZelvanoServer::getRecords(const QString &provider, int count, bool reset,
                                       const QString &commandText, const TParamList &params)
{
    const TProviderDef *def = TProviderCatalog::find(provider);
    if (!def)
        throw EDatabaseError(QStringLiteral("Proveedor desconocido: %1").arg(provider));
    const QString key = QString::fromLatin1(def->name).toUpper();
    std::unique_ptr<TProviderState> &state = m_providers[key];
    if (!state)
        state = std::make_unique<TProviderState>();
    // A reset that asks for no rows runs nothing: the client closed its data
    // set, and the provider lets go of its result.
    if (reset && count == 0) {
        state->cursor.reset();
        state->cursorLost = false;
        return TDataPacket{};
    }
    inject(QStringLiteral("GetRecords"), provider);
    if (!reset && state->cursor)
        return state->cursor->fetch(count);
    if (!reset && state->cursorLost)
        throw EDatabaseError(QStringLiteral("Los registros pendientes del proveedor %1 se perdieron con la "
                                            "conexión; vuelva a consultarlos.").arg(provider));
    state->cursor.reset();
    state->cursorLost = false;

    const QString query = TProviderCatalog::queryText(*def, commandText);
    if (query.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("El proveedor %1 necesita el texto de la consulta.").arg(provider));

    const TDbDriver &driver = m_connection->driver();
    TProviderRead &read = state->use(*def, query, driver, provider);
    const QVariantList values = boundValues(provider, read.statement, params);

    // A packet at a time outside the client's transaction: from a cursor on
    // the server, on the connection that holds cursors. Inside it a read
    // must see the transaction's own writes, and reads all at once.
    if (count > 0 && driver.keepsResultsOnServer() && !m_inTransaction) {
        TCursorConnection &cursors = cursorConnection();
        std::unique_ptr<TServerCursor> cursor;
        try {
            cursor = std::make_unique<TServerCursor>(cursors, read.statement.text, values, count + 1);
        } catch (const EDatabaseError &failure) {
            throw EDatabaseError(QStringLiteral("Error en la consulta del proveedor %1: %2")
                                     .arg(provider, failure.Message()));
        }
        if (!read.shape || !read.shape->stable)
            read.shape = TProviderCursor::describe(cursor->batch(), driver);
        state->cursor = std::make_unique<TProviderCursor>(std::move(cursor), driver, *read.shape);
        return state->cursor->fetch(count);
    }

    // SQLite steps a packet read outside the client's transaction on its
    // own connection; the rest is read on the server's own.
    TDbConnection &on = count > 0 && !m_inTransaction && driver.stepsPacketsApart() ? packetConnection()
                                                                                     : *m_connection;
    if (!read.query || read.preparedOn != &on) {
        QString error;
        read.query = prepare(on, read.statement, error);
        read.preparedOn = &on;
        if (!read.query)
            throw EDatabaseError(QStringLiteral("Error en la consulta del proveedor %1: %2").arg(provider, error));
    } else {
        read.query->finish();
    }
    QSqlQuery &q = *read.query;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Error en la consulta del proveedor %1: %2")
                                 .arg(provider, TDbDriver::errorText(q.lastError())));
    if (!read.shape || !read.shape->stable)
        read.shape = TProviderCursor::describe(q, driver);
    state->cursor = std::make_unique<TProviderCursor>(q, driver, *read.shape);
    return state->cursor->fetch(count);
}

QVariantList TZelvanoServer::boundValues(const QString &provider, const TAdaptedStatement &statement,
                                         const TParamList &params) const
{
    const TDbDriver &driver = m_connection->driver();
    QVariantList values;
    for (const QString &marker : statement.markers) {
        if (marker.compare(QLatin1StringView(kConnectionCompanyMarker), Qt::CaseInsensitive) == 0) {
            values.append(driver.toDatabase(QVariant(m_company)));
            continue;
        }
        const auto p = std::find_if(params.cbegin(), params.cend(), [&marker](const TParamValue &v) {
            return v.name.compare(marker, Qt::CaseInsensitive) == 0;
        });
        if (p == params.cend())
            throw EDatabaseError(QStringLiteral("Falta el valor del parámetro %1 del proveedor %2.")
                                     .arg(marker, provider));
        values.append(driver.toDatabase(paramValue(*p)));
    }
    return values;
}

TCursorConnection &TZelvanoServer::cursorConnection()
{
    if (!m_cursors)
        m_cursors = std::make_unique<TCursorConnection>(m_connection->location());
    return *m_cursors;
}

// Only reads: a provider's text is one SELECT, and the connection refuses
// anything else besides.
TDbConnection &TZelvanoServer::packetConnection()
{
    if (!m_packetReads) {
        auto connection = std::make_unique<TDbConnection>(m_connection->location());
        connection->driver().makeReadOnly(connection->db());
        m_packetReads = std::move(connection);
    }
    return *m_packetReads;
}

void TZelvanoServer::applyUpdate(const QString &provider, const TRowUpdate &update)
{
    inject(QStringLiteral("ApplyUpdate"), update.table);
    const TProviderDef *def = TProviderCatalog::find(provider);
    if (!def)
        throw EDatabaseError(QStringLiteral("Proveedor desconocido: %1").arg(provider));
    const QString mainTable = QString::fromLatin1(def->mainTable);
    if (mainTable.isEmpty())
        throw EDatabaseError(QStringLiteral("El proveedor %1 no guarda registros.").arg(provider));
    if (update.table.trimmed().compare(mainTable, Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("El proveedor %1 solo guarda en la tabla %2, no en %3.")
                                 .arg(provider, mainTable, update.table));
    if (update.changed.isEmpty())
        return;

    const TDbDriver &driver = m_connection->driver();
    const QString table = m_catalog->tableName(mainTable);
    QStringList assignments;
    QStringList conditions;
    QVariantList values;
    auto placeholder = [&driver, &values](const QVariant &value) {
        values.append(driver.toDatabase(value));
        return driver.placeholder(int(values.size()));
    };

    for (const auto &[name, value] : update.changed) {
        const TTableColumn &c = m_catalog->column(table, name);
        assignments.append(c.name + QStringLiteral(" = ") + placeholder(value));
    }
    QStringList keyColumns;
    for (const auto &[name, value] : update.key) {
        const TTableColumn &c = m_catalog->column(table, name);
        if (value.isNull())
            throw EDatabaseError(QStringLiteral("La llave %1 del registro de %2 está vacía.").arg(name, table));
        keyColumns.append(c.name.toUpper());
        conditions.append(driver.equalsCondition(c.name, placeholder(value), c.type));
    }
    // The row is found by its whole primary key, so one update changes one row.
    for (const TTableColumn &c : m_catalog->columns(table)) {
        if (c.primaryKey && !keyColumns.contains(c.name.toUpper()))
            throw EDatabaseError(QStringLiteral("Falta la columna %1 de la llave del registro de %2.")
                                     .arg(c.name.toUpper(), table));
    }
    for (const auto &[name, value] : update.original) {
        const TTableColumn &c = m_catalog->column(table, name);
        conditions.append(value.isNull() ? c.name + QStringLiteral(" IS NULL")
                                         : driver.equalsCondition(c.name, placeholder(value), c.type));
    }

    const QString text = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                             .arg(table, assignments.join(QStringLiteral(", ")),
                                  conditions.join(QStringLiteral(" AND ")));
    QSqlError refused;
    QSqlQuery *q = m_connection->prepared(text, refused);
    if (!q)
        throw EDatabaseError(QStringLiteral("Error al guardar en %1: %2").arg(table, TDbDriver::errorText(refused)));
    for (qsizetype i = 0; i < values.size(); ++i)
        q->bindValue(int(i), values.at(i));
    if (!q->exec())
        throw EDatabaseError(QStringLiteral("Error al guardar en %1: %2").arg(table, TDbDriver::errorText(q->lastError())));
    if (q->numRowsAffected() == 0)
        throw EDatabaseError(QStringLiteral("El registro fue modificado o eliminado por otro usuario."));
}

QVariant TZelvanoServer::invoke(const QString &method, QVariantList &args)
{
    if (method.compare(QLatin1StringView("EjecutarSQL"), Qt::CaseInsensitive) == 0)
        return ejecutarSql(args);
    inject(QStringLiteral("Invoke"), method);
    if (method.compare(QLatin1StringView("GenerarRMT"), Qt::CaseInsensitive) == 0)
        return generarRmt(args);
    if (method.compare(QLatin1StringView("IniciarTransaccion"), Qt::CaseInsensitive) == 0
        || method.compare(QLatin1StringView("ConfirmarTransaccion"), Qt::CaseInsensitive) == 0
        || method.compare(QLatin1StringView("CancelarTransaccion"), Qt::CaseInsensitive) == 0)
        return transaction(method.toLower());
    throw EDatabaseError(QStringLiteral("Método desconocido del servidor: %1").arg(method));
}

QVariant TZelvanoServer::generarRmt(QVariantList &args)
{
    const QVariantList request = args.value(0).toList();
    if (request.size() != 3)
        throw EDatabaseError(QStringLiteral("GenerarRMT espera [empresa, tabla, columna]."));
    bool ok = false;
    const int company = request.at(0).toInt(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("GenerarRMT: la empresa no es un número: %1").arg(request.at(0).toString()));
    return QVariant(m_numbers->next(company, request.at(1).toString(), request.at(2).toString()));
}

QVariant TZelvanoServer::ejecutarSql(QVariantList &args)
{
    while (args.size() < 3)
        args.append(QVariant());
    const QVariantList array = args.at(0).toList();
    const TAdaptedStatement &statement = adapted(array.value(0).toString());
    inject(QStringLiteral("Invoke"), QStringLiteral("EjecutarSQL ") + statement.summary);

    auto fail = [&args](const QString &reason) {
        args[2] = reason;
        return QVariant(1);
    };
    if (array.isEmpty() || statement.summary.isEmpty())
        return fail(QStringLiteral("EjecutarSQL no recibió ninguna sentencia."));
    if (statement.firstWord != QLatin1StringView("INSERT") && statement.firstWord != QLatin1StringView("UPDATE")
        && statement.firstWord != QLatin1StringView("DELETE"))
        return fail(QStringLiteral("EjecutarSQL solo acepta sentencias INSERT, UPDATE o DELETE; se recibió: %1")
                        .arg(statement.summary));
    if (statement.severalStatements)
        return fail(QStringLiteral("EjecutarSQL acepta una sola sentencia por llamada."));
    const qsizetype valueCount = array.size() - 1;
    if (valueCount != statement.markers.size())
        return fail(QStringLiteral("La sentencia tiene %1 parámetros y se recibieron %2 valores.")
                        .arg(statement.markers.size())
                        .arg(valueCount));

    QSqlError refused;
    QSqlQuery *q = m_connection->prepared(statement.text, refused);
    // A statement the database never saw has not failed: the call has.
    if (!q && m_connection->lost())
        throw EDatabaseError(TDbDriver::errorText(refused));
    if (!q)
        return fail(TDbDriver::errorText(refused));
    for (qsizetype i = 1; i < array.size(); ++i)
        q->bindValue(int(i - 1), m_connection->driver().toDatabase(array.at(i)));
    if (!q->exec()) {
        if (m_connection->lost())
            throw EDatabaseError(TDbDriver::errorText(q->lastError()));
        return fail(TDbDriver::errorText(q->lastError()));
    }
    return QVariant(0);
}

const TAdaptedStatement &TZelvanoServer::adapted(const QString &text)
{
    constexpr qsizetype kAdaptedKept = 64;
    auto known = m_adapted.constFind(text);
    if (known != m_adapted.cend())
        return known.value();
    TAdaptedStatement statement = TStatementAdapter(m_connection->driver()).adapt(text);
    if (m_adapted.size() >= kAdaptedKept)
        m_adapted.clear();
    return m_adapted.insert(text, std::move(statement)).value();
}

QVariant TZelvanoServer::transaction(const QString &method)
{
    const TDbDriver &driver = m_connection->driver();
    if (method == QLatin1StringView("iniciartransaccion")) {
        if (m_inTransaction)
            throw EDatabaseError(QStringLiteral("Ya hay una transacción abierta en este servidor."));
        driver.beginTransaction(m_connection->db());
        m_inTransaction = true;
        return QVariant(0);
    }
    if (!m_inTransaction)
        throw EDatabaseError(QStringLiteral("No hay una transacción abierta en este servidor."));
    m_inTransaction = false;
    if (method == QLatin1StringView("confirmartransaccion")) {
        // Left set when the commit fails: serve() tells a commit whose
        // answer was lost from a transaction lost before it.
        m_confirming = true;
        driver.commitTransaction(m_connection->db());
        m_confirming = false;
    } else
        driver.rollbackTransaction(m_connection->db());
    return QVariant(0);
}
