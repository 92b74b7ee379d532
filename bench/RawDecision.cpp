/*
 * Writes an approval straight through the sqlite3 C API so that its bare cost can be timed. The
 * constructor opens the database and picks the first free-standing consecutive number; read
 * collects what one request needs, and approve later writes three rows from it in one transaction.
 * Both go through row and run, which prepare, bind, step and finalize a statement for each call.
 * An SQL error, a missing row or an unexpected number of changed rows ends the program.
 */
#include "RawDecision.h"

#include "BenchSupport.h"

#include <QDateTime>
#include <sqlite3.h>

namespace {

// Sixteen placeholders, filled by position in approve: a column added here needs its value at the
// same place there. FEC_DOCU is today at midnight, while ACT_HORA keeps the time to the second.
const char *const kWithdrawal =
    "INSERT INTO NM_RETCE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, COD_EMPL, NRO_CONT, NRO_CONS,"
    " TIP_RETI, FEC_DOCU, FEC_LEGA, COD_RETI, FEC_VENC, VAL_MONT, NOM_BEPA, IDE_BEPA, DES_CRIP, FNA_CESA,"
    " NUM_CASO, NOM_FUNA, CAR_FUNA, RMT_PROA, FEC_ESCR, MAT_INMO)"
    " VALUES (?, strftime('%Y-%m-%d %H:%M:%S.000','now','localtime'), 'A', ?, ?, ?, ?, ?,"
    " ?, strftime('%Y-%m-%d 00:00:00.000','now','localtime'), '9999-12-31 00:00:00.000', ?, ?, ?, ?, ?, ?, 'N',"
    " ?, '', '', 0, ?, ?)";

// Ten placeholders: three new values, the three of key, then the four of before. The row matches
// just when it still holds the values read earlier and has no FEC_FINA, so a request changed
// meanwhile, or approved twice, updates no row. julianday compares the times as instants, so two
// spellings of the same moment still match.
const char *const kDecision =
    "UPDATE NM_TERET SET ACT_USUA = ?, ACT_HORA = ?, ACT_ESTA = 'M', EST_SOLI = 'A', FEC_FINA = ?"
    " WHERE COD_EMPR = ? AND CAS_CONT = ? AND RMT_TIPO = ?"
    " AND ACT_USUA = ? AND julianday(ACT_HORA) = julianday(?) AND ACT_ESTA = ? AND EST_SOLI = ? AND FEC_FINA IS NULL";

const char *const kTask =
    "INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ,"
    " COD_PROC, COD_RESP, COD_EMPL, NRO_CONT, FEC_REGI, COD_ESTA)"
    " VALUES (?, ?, 'A', ?, ?, 2, 2, ?, 2, ?, ?, ?, ?, 2)";

// Positions count from 1. Integers and doubles keep their type; any other value is bound as text,
// or as NULL when it is null.
void bind(sqlite3_stmt *stmt, int position, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(stmt, position, value.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, position, value.toDouble());
        return;
    default:
        if (value.isNull()) {
            sqlite3_bind_null(stmt, position);
            return;
        }
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is gone when this function
        // returns, before the statement is stepped.
        sqlite3_bind_text(stmt, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

// Keeps SQLite's own storage type, so a value read by row goes back through bind as the same kind:
// an integer as LongLong, NULL as an invalid QVariant.
QVariant column(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_NULL: return QVariant();
    default: return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))));
    }
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

TRawDecision::TRawDecision(const QString &file)
{
    // Without the create flag a missing file is an error and no empty database appears in its
    // place.
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        benchFail(QStringLiteral("sqlite3: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    // A lock held by another connection is waited for up to ten seconds before a statement fails.
    sqlite3_busy_timeout(m_db, 10000);
    // With a highest number of 5200 the first withdrawal gets 6200 and the next 6201. The table is
    // read once; from then on approve counts in memory. COALESCE makes an empty table start at
    // 1000.
    m_nextConsecutive = row("SELECT COALESCE(MAX(NRO_CONS), 0) + 1000 FROM NM_RETCE", {}).value(0).toInt();
}

TRawDecision::~TRawDecision()
{
    sqlite3_close(m_db);
}

// Returns the first row and ignores further ones. A step that fails leaves result empty too, so it
// is reported as a missing row.
QVariantList TRawDecision::row(const char *sql, const QVariantList &values)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        benchFail(QStringLiteral("sqlite3: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    for (int i = 0; i < values.size(); ++i)
        bind(stmt, i + 1, values[i]);
    QVariantList result;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            result.append(column(stmt, c));
    sqlite3_finalize(stmt);
    if (result.isEmpty())
        benchFail(QStringLiteral("sqlite3: no row for %1").arg(QString::fromUtf8(sql).left(60)));
    return result;
}

// For statements without a result. A negative expectedChanges skips the row count, as BEGIN and
// COMMIT need: sqlite3_changes would still tell of an earlier write.
void TRawDecision::run(const char *sql, const QVariantList &values, int expectedChanges)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        benchFail(QStringLiteral("sqlite3: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    for (int i = 0; i < values.size(); ++i)
        bind(stmt, i + 1, values[i]);
    const int status = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (status != SQLITE_DONE)
        benchFail(QStringLiteral("sqlite3: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    if (expectedChanges >= 0 && sqlite3_changes(m_db) != expectedChanges)
        benchFail(QStringLiteral("sqlite3: %1 rows changed, not %2").arg(sqlite3_changes(m_db)).arg(expectedChanges));
}

TRawDecision::TRequest TRawDecision::read(int company, int caseNumber)
{
    TRequest request;
    // The key found here, with its RMT_TIPO, selects the same row in the next two queries.
    request.key = row("SELECT COD_EMPR, CAS_CONT, RMT_TIPO FROM NM_TERET WHERE COD_EMPR = ? AND CAS_CONT = ?",
                      {company, caseNumber});
    request.before = row("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, EST_SOLI FROM NM_TERET"
                         " WHERE COD_EMPR = ? AND CAS_CONT = ? AND RMT_TIPO = ?", request.key);
    request.values = row("SELECT COD_EMPL, NRO_CONT, TIP_RETI, COD_RETI, VAL_MONT, NOM_BEPA, IDE_BEPA, DES_CRIP,"
                         " DIR_INMU, FEC_ESCR FROM NM_TERET WHERE COD_EMPR = ? AND CAS_CONT = ? AND RMT_TIPO = ?",
                         request.key);
    request.task = row("SELECT COD_FLUJ, COD_RESP FROM WF_NHTAR WHERE COD_EMPR = ? AND CAS_CONT = ? AND RMT_CONT = 1",
                       {company, caseNumber});
    return request;
}

void TRawDecision::approve(const TRequest &request, const QString &user)
{
    // The indexes below follow the column order of the SELECTs in read; changing one order means
    // changing the other.
    const QVariant company = request.key[0], caseNumber = request.key[1];
    const QVariantList &v = request.values;
    const QVariant employee = v[0], contract = v[1], deed = v[9];
    // Takes the write lock at once, so a wait for it happens here and not between the writes. If a
    // later statement fails, the program ends without COMMIT and SQLite discards the whole
    // transaction.
    run("BEGIN IMMEDIATE", {});
    // deed (FEC_ESCR) is used twice, for FEC_VENC and FEC_ESCR, and v[8] (DIR_INMU) fills
    // MAT_INMO.
    run(kWithdrawal, {user, caseNumber, company, employee, contract, m_nextConsecutive++, v[2], v[3], deed, v[4], v[5],
                      v[6], v[7], caseNumber.toString(), deed, v[8]}, 1);
    // One time for both columns, so ACT_HORA and FEC_FINA of the request are equal.
    const QString time = now();
    run(kDecision, QVariantList{user, time, time} + request.key + request.before, 1);
    run(kTask, {user, now(), company, caseNumber, request.task[0], request.task[1], employee, contract, now()}, 1);
    run("COMMIT", {});
}
