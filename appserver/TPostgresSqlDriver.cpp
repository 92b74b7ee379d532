#include "TPostgresSqlDriver.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <libpq-fe.h>
#include <malloc.h>

Q_DECLARE_OPAQUE_POINTER(PGconn *)
Q_DECLARE_METATYPE(PGconn *)
Q_DECLARE_OPAQUE_POINTER(PGresult *)
Q_DECLARE_METATYPE(PGresult *)

namespace {

// Type OIDs of pg_type for the values a result reads as other than text.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kNumeric = 1700, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184
};

// A freed result of at least this many values gives the memory back to
// the system at once: the allocator keeps what a large batch took (a jump
// to the last row of a long list) until the process ends otherwise.
constexpr qint64 kValuesReturned = 200000;

QMetaType metaTypeOf(Oid oid)
{
    switch (oid) {
    case kBool: return QMetaType::fromType<bool>();
    case kInt2:
    case kInt4: return QMetaType::fromType<int>();
    case kOid: return QMetaType::fromType<uint>();
    case kInt8: return QMetaType::fromType<qlonglong>();
    case kFloat4:
    case kFloat8:
    case kNumeric: return QMetaType::fromType<double>();
    case kDate: return QMetaType::fromType<QDate>();
    case kTime: return QMetaType::fromType<QTime>();
    case kTimestamp:
    case kTimestampTz: return QMetaType::fromType<QDateTime>();
    case kBytea: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

QVariant valueOf(const char *text, int length, Oid oid)
{
    switch (oid) {
    case kBool: return QVariant(text[0] == 't');
    case kInt2:
    case kInt4: return QVariant(QByteArray::fromRawData(text, length).toInt());
    case kOid: return QVariant(QByteArray::fromRawData(text, length).toUInt());
    case kInt8: return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric: return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case kDate: return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case kTime: return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case kTimestamp:
    case kTimestampTz: return QVariant(QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case kBytea: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(value);
    }
    default: return QVariant(QString::fromUtf8(text, length));
    }
}

// A value of a connection string, quoted as libpq reads it.
QString quoted(const QString &value)
{
    QString text = value;
    text.replace(u'\\', QLatin1StringView("\\\\")).replace(u'\'', QLatin1StringView("\\'"));
    return u'\'' + text + u'\'';
}

} // namespace

void TPgResultFree::operator()(pg_result *result) const
{
    PQclear(result);
}

// --- the driver -------------------------------------------------------------

TPostgresSqlDriver::TPostgresSqlDriver(QObject *parent) : QSqlDriver(parent)
{
}

TPostgresSqlDriver::~TPostgresSqlDriver()
{
    close();
}

std::optional<QByteArray> TPostgresSqlDriver::parameterText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return "\\x" + value.toByteArray().toHex();
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "true" : "false");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

bool TPostgresSqlDriver::failed(const pg_result *result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
}

bool TPostgresSqlDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case QuerySize:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LowPrecisionNumbers:
    case FinishQuery:
        return true;
    default:
        return false;
    }
}

bool TPostgresSqlDriver::open(const QString &db, const QString &user, const QString &password, const QString &host,
                              int port, const QString &options)
{
    close();
    QString info;
    const auto add = [&info](const char *key, const QString &value) {
        if (!value.isEmpty())
            info += QString::fromLatin1(key) + u'=' + quoted(value) + u' ';
    };
    add("host", host);
    add("port", port < 0 ? QString() : QString::number(port));
    add("dbname", db);
    add("user", user);
    add("password", password);
    // Texts are read as UTF-8, in the start-up packet rather than by a SET.
    info += QStringLiteral("client_encoding='UTF8' ");
    // Further settings as Qt's driver takes them: key=value;key=value.
    info += QString(options).replace(u';', u' ');
    m_connection = PQconnectdb(info.toUtf8().constData());
    if (PQstatus(m_connection) != CONNECTION_OK) {
        setLastError(QSqlError(QStringLiteral("Unable to connect"), QString::fromUtf8(PQerrorMessage(m_connection)),
                               QSqlError::ConnectionError));
        PQfinish(std::exchange(m_connection, nullptr));
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void TPostgresSqlDriver::close()
{
    if (m_connection)
        PQfinish(std::exchange(m_connection, nullptr));
    m_posted = 0;
    m_forgotten.clear();
    m_prepared.clear();
    setOpen(false);
    setOpenError(false);
}

QSqlResult *TPostgresSqlDriver::createResult() const
{
    return new TPostgresSqlResult(this);
}

QVariant TPostgresSqlDriver::handle() const
{
    readPosted();
    return QVariant::fromValue(m_connection);
}

bool TPostgresSqlDriver::runCommand(const QByteArray &command)
{
    const std::vector<TPgResult> results = runSteps({TStep{command, {}, {}}});
    const PGresult *result = results.front().get();
    if (failed(result)) {
        setLastError(errorOf(result, QString::fromLatin1(command), QSqlError::TransactionError));
        return false;
    }
    // A COMMIT of an aborted transaction rolls it back.
    if (command == "COMMIT" && qstrcmp(PQcmdStatus(const_cast<PGresult *>(result)), "ROLLBACK") == 0) {
        setLastError(QSqlError(QStringLiteral("COMMIT"), QStringLiteral("La transacción se canceló."),
                               QSqlError::TransactionError));
        return false;
    }
    return true;
}

bool TPostgresSqlDriver::beginTransaction()
{
    return runCommand("BEGIN");
}

bool TPostgresSqlDriver::commitTransaction()
{
    return runCommand("COMMIT");
}

bool TPostgresSqlDriver::rollbackTransaction()
{
    return runCommand("ROLLBACK");
}

bool TPostgresSqlDriver::isPrepared(const QByteArray &name) const
{
    return std::find(m_prepared.cbegin(), m_prepared.cend(), name) != m_prepared.cend();
}

QByteArray TPostgresSqlDriver::newName()
{
    return "zelvano_statement_" + QByteArray::number(++m_named);
}

bool TPostgresSqlDriver::broken() const
{
    return !m_connection || PQstatus(m_connection) == CONNECTION_BAD;
}

void TPostgresSqlDriver::forget(const QByteArray &name)
{
    const auto kept = std::find(m_prepared.begin(), m_prepared.end(), name);
    if (kept == m_prepared.end())
        return;
    m_prepared.erase(kept);
    m_forgotten.push_back(name);
}

// In pipeline mode the server answers each Sync with ReadyForQuery, which
// libpq gives as a result of its own after the results of the commands
// before it (each of them ended by a null).
bool TPostgresSqlDriver::readToSync(std::vector<TPgResult> *kept) const
{
    int nulls = 0;
    for (;;) {
        PGresult *result = PQgetResult(m_connection);
        if (!result) {
            // A broken connection answers nothing more.
            if (PQstatus(m_connection) == CONNECTION_BAD || ++nulls > 1)
                return false;
            continue;
        }
        nulls = 0;
        if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            return true;
        }
        if (kept)
            kept->emplace_back(result);
        else
            PQclear(result);
    }
}

void TPostgresSqlDriver::readPosted() const
{
    if (!m_connection || PQpipelineStatus(m_connection) == PQ_PIPELINE_OFF)
        return;
    for (; m_posted > 0; --m_posted) {
        if (!readToSync(nullptr)) {
            m_posted = 0;
            return;
        }
    }
    PQexitPipelineMode(m_connection);
}

void TPostgresSqlDriver::post(const QByteArray &statement)
{
    if (!m_connection || (PQpipelineStatus(m_connection) == PQ_PIPELINE_OFF && !PQenterPipelineMode(m_connection)))
        return;
    if (PQsendQueryParams(m_connection, statement.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
        && PQpipelineSync(m_connection))
        ++m_posted;
}

std::vector<TPgResult> TPostgresSqlDriver::runSteps(const std::vector<TStep> &steps)
{
    std::vector<TPgResult> results;
    const auto fail = [&] {
        results.resize(steps.size());
        return std::move(results);
    };
    if (!m_connection || (PQpipelineStatus(m_connection) == PQ_PIPELINE_OFF && !PQenterPipelineMode(m_connection)))
        return fail();
    // A deallocation that fails (in an aborted transaction) must not abort
    // the steps: they have a Sync of their own.
    const bool deallocating = !m_forgotten.empty();
    for (const QByteArray &name : std::exchange(m_forgotten, {}))
        PQsendQueryParams(m_connection, ("DEALLOCATE " + name).constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (deallocating)
        PQpipelineSync(m_connection);
    // Which step's results are the preparation's.
    std::vector<bool> preparing;
    for (const TStep &step : steps) {
        std::vector<const char *> values;
        for (const std::optional<QByteArray> &value : step.values)
            values.push_back(value ? value->constData() : nullptr);
        const int count = int(values.size());
        const bool prepare = !step.name.isEmpty() && !isPrepared(step.name);
        preparing.push_back(prepare);
        bool sent = !prepare || PQsendPrepare(m_connection, step.name.constData(), step.text.constData(), 0, nullptr);
        sent = sent
            && (step.name.isEmpty()
                    ? PQsendQueryParams(m_connection, step.text.constData(), count, nullptr, values.data(), nullptr,
                                        nullptr, 0)
                    : PQsendQueryPrepared(m_connection, step.name.constData(), count, values.data(), nullptr,
                                          nullptr, 0));
        if (!sent)
            return fail();
    }
    if (!PQpipelineSync(m_connection))
        return fail();

    // The answers of what was posted come first, then the deallocations'.
    for (; m_posted > 0; --m_posted)
        readToSync(nullptr);
    if (deallocating)
        readToSync(nullptr);
    std::vector<TPgResult> answers;
    const bool synced = readToSync(&answers);
    std::size_t next = 0;
    for (std::size_t i = 0; i < steps.size() && next < answers.size(); ++i) {
        if (preparing[i]) {
            TPgResult preparation = std::move(answers[next++]);
            if (failed(preparation.get())) {
                // Its execution was aborted with it: the preparation says why.
                results.push_back(std::move(preparation));
                ++next;
                continue;
            }
            m_prepared.push_back(steps[i].name);
        }
        if (next < answers.size())
            results.push_back(std::move(answers[next++]));
    }
    if (synced)
        PQexitPipelineMode(m_connection);
    return fail();
}

QSqlError TPostgresSqlDriver::errorOf(const pg_result *result, const QString &what, QSqlError::ErrorType type) const
{
    QString text;
    QString code;
    if (result && PQresultStatus(result) == PGRES_PIPELINE_ABORTED)
        text = QStringLiteral("no se ejecutó: falló una sentencia anterior del mismo envío");
    else if (result && *PQresultErrorMessage(result)) {
        text = QString::fromUtf8(PQresultErrorMessage(result));
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    } else
        text = QString::fromUtf8(m_connection ? PQerrorMessage(m_connection) : "no connection");
    // Qt's driver appends the SQLSTATE in parentheses; messages keep its form.
    if (!code.isEmpty())
        text = text.trimmed() + QStringLiteral("(") + code + u')';
    return QSqlError(what, text, type, code);
}

// --- the result -------------------------------------------------------------

TPostgresSqlResult::TPostgresSqlResult(const TPostgresSqlDriver *driver) : QSqlResult(driver)
{
}

TPostgresSqlResult::~TPostgresSqlResult()
{
    if (!m_name.isEmpty() && driver())
        driver()->forget(m_name);
}

TPostgresSqlDriver *TPostgresSqlResult::driver() const
{
    // QSqlResult keeps the driver it was made by, const.
    return const_cast<TPostgresSqlDriver *>(static_cast<const TPostgresSqlDriver *>(QSqlResult::driver()));
}

QVariant TPostgresSqlResult::handle() const
{
    return QVariant::fromValue(static_cast<PGresult *>(m_result.get()));
}

void TPostgresSqlResult::release()
{
    const bool large = m_result && qint64(PQntuples(m_result.get())) * PQnfields(m_result.get()) >= kValuesReturned;
    m_result.reset();
    m_rows = 0;
    if (large)
        malloc_trim(0);
}

bool TPostgresSqlResult::take(TPgResult result)
{
    release();
    if (TPostgresSqlDriver::failed(result.get())) {
        setLastError(driver()->errorOf(result.get(), QStringLiteral("Unable to execute statement"),
                                       QSqlError::StatementError));
        return false;
    }
    const bool rows = PQresultStatus(result.get()) == PGRES_TUPLES_OK;
    m_result = std::move(result);
    m_rows = rows ? PQntuples(m_result.get()) : 0;
    setSelect(rows);
    setActive(true);
    setAt(QSql::BeforeFirstRow);
    return true;
}

void TPostgresSqlResult::adopt(TPgResult result)
{
    take(std::move(result));
}

bool TPostgresSqlResult::prepare(const QString &query)
{
    release();
    if (!m_name.isEmpty() && driver())
        driver()->forget(std::exchange(m_name, QByteArray()));
    m_text = query.toUtf8();
    m_runs = 0;
    return true;
}

// The first run goes as the unnamed statement; the second prepares it by
// name in the same round trip, and the later ones run it by that name.
bool TPostgresSqlResult::exec()
{
    if (!driver())
        return false;
    TPostgresSqlDriver::TStep step{m_text, {}, {}};
    for (const QVariant &value : boundValues())
        step.values.push_back(TPostgresSqlDriver::parameterText(value));
    if (++m_runs > 1 && m_name.isEmpty())
        m_name = driver()->newName();
    step.name = m_name;
    std::vector<TPgResult> results = driver()->runSteps({step});
    return take(std::move(results.front()));
}

bool TPostgresSqlResult::reset(const QString &query)
{
    if (!driver())
        return false;
    std::vector<TPgResult> results = driver()->runSteps({TPostgresSqlDriver::TStep{query.toUtf8(), {}, {}}});
    return take(std::move(results.front()));
}

QVariant TPostgresSqlResult::data(int column)
{
    const int row = at();
    if (!m_result || row < 0 || row >= m_rows || column < 0 || column >= PQnfields(m_result.get()))
        return QVariant();
    const Oid oid = PQftype(m_result.get(), column);
    if (PQgetisnull(m_result.get(), row, column))
        return QVariant(metaTypeOf(oid));
    return valueOf(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column), oid);
}

bool TPostgresSqlResult::isNull(int column)
{
    const int row = at();
    return !m_result || row < 0 || row >= m_rows || PQgetisnull(m_result.get(), row, column);
}

bool TPostgresSqlResult::fetch(int row)
{
    if (!isActive() || row < 0 || row >= m_rows)
        return false;
    setAt(row);
    return true;
}

bool TPostgresSqlResult::fetchFirst()
{
    return fetch(0);
}

bool TPostgresSqlResult::fetchLast()
{
    return fetch(m_rows - 1);
}

int TPostgresSqlResult::size()
{
    return isSelect() ? m_rows : -1;
}

int TPostgresSqlResult::numRowsAffected()
{
    if (!m_result)
        return -1;
    const char *tuples = PQcmdTuples(m_result.get());
    return *tuples ? QByteArray(tuples).toInt() : -1;
}

QSqlRecord TPostgresSqlResult::record() const
{
    QSqlRecord record;
    if (!m_result || !isSelect())
        return record;
    for (int i = 0; i < PQnfields(m_result.get()); ++i) {
        QSqlField field(QString::fromUtf8(PQfname(m_result.get(), i)), metaTypeOf(PQftype(m_result.get(), i)));
        field.setSqlType(int(PQftype(m_result.get(), i)));
        record.append(field);
    }
    return record;
}

void TPostgresSqlResult::detachFromResultSet()
{
    release();
}
