// The decision on the current request against the real database: what each
// decision writes, that a failure at any step leaves nothing of the decision
// written, the values an approval computes, and two approvers deciding the
// same request at once.

#include "DecisionFixture.h"

#include "DZelvano.h"
#include "UZelvano.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TField.h"
#include "TOlderServer.h"
#include "TRecordingServer.h"
#include "TZelvanoServer.h"

#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {

// The user whose name the decisions must leave in ACT_USUA. Rows of other approvers carry
// LMARTINE, so the tests can tell whose write survived.
const QString kUser = QStringLiteral("AGOMEZ");
// What failures types into MOT_RECH before it decides, so that the request has an unsaved edit
// when Procesar starts.
const QString kReason = QStringLiteral("Falta la firma del beneficiario en la promesa de compraventa.");
// The part of the error text that comes from the database once rejectInserts is in force. Finding
// it in the raised message shows that the reason was passed on to the user.
const QString kRejectedByDatabase = QStringLiteral("inserción rechazada por la base de datos");

// The columns of the request list that are not NM_TERET's own.
const QStringList kJoinedColumns{QStringLiteral("COD_RESP"), QStringLiteral("NOM_EMPL"),
                                 QStringLiteral("APE_EMPL")};

// Midnight of the given day, as the date columns without a time of day hold it.
QDateTime day(int year, int month, int dayOfMonth)
{
    return NaiveDateTime(QDate(year, month, dayOfMonth));
}

// Procesar's failure message; empty when it succeeded.
QString process(const QString &decision)
{
    try {
        DtmZelvano->Procesar(decision);
        return {};
    } catch (const std::exception &e) {
        return exceptionMessage(e);
    }
}

// Values compared by what they mean: texts without the blanks a fixed
// string pads with, numbers as numbers, date-times as instants.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // Nulls are settled first because a null converts to 0 or to an empty text: without this a
    // null VAL_MONT would pass for an expected 0.0.
    if (actual.isNull() || expected.isNull())
        return actual.isNull() == expected.isNull();
    // The expected value's type picks the comparison, whatever type the driver returned. An
    // expected int 2 equals a 64-bit 2 or a 2.0, and an expected "VIV" equals "VIV" followed by
    // blanks.
    switch (expected.metaType().id()) {
    case QMetaType::QDateTime:
        return actual.toDateTime() == expected.toDateTime();
    case QMetaType::QString:
        return actual.toString().trimmed() == expected.toString().trimmed();
    default:
        return actual.toDouble() == expected.toDouble();
    }
}

// Shows a value in a failure message so that null and an empty text look different, and with
// milliseconds, because two date-times that differ by less than a second are different to
// sameValue.
QString describe(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return QStringLiteral("'%1'").arg(v.toString());
}

// Every expected column of row holds its value; texts must not be null.
void checkColumns(const QVariantMap &row, const QVariantMap &expected)
{
    // Columns of row that expected does not name are not looked at. A name missing from row reads
    // as an invalid variant, which counts as null, so a misspelt column fails unless null is
    // expected. QVERIFY2 returns from this helper alone: a caller that must not go on has to ask
    // QTest::currentTestFailed.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant actual = row.value(it.key());
        QVERIFY2(sameValue(actual, it.value()),
                 qPrintable(QStringLiteral("%1: %2, expected %3").arg(it.key(), describe(actual), describe(it.value()))));
    }
}

// For columns stamped with the application's clock: from and to are read with NaiveNow just before
// and after the decision, and both ends count as inside. An invalid or null date-time fails.
void checkWithin(const QVariant &value, const QDateTime &from, const QDateTime &to, const char *column)
{
    const QDateTime t = value.toDateTime();
    QVERIFY2(t.isValid() && t >= from && t <= to,
             qPrintable(QStringLiteral("%1: %2 not within the decision").arg(QLatin1String(column), describe(value))));
}

// The application server answering EjecutarSQL with its result in another
// integer type, as a server that passes on what its database returns does
// (PostgreSQL's integers arrive as 64-bit ones).
class TResultTypeServer : public TZelvanoServer
{
public:
    TResultTypeServer(const TConnectionParams &params, QMetaType type) : TZelvanoServer(params), m_type(type) {}

    QVariant Invoke(const QString &method, QVariantList &args) override
    {
        // The real server runs the statement first and just its answer changes type, so a 32-bit 1
        // becomes for example a 64-bit 1. args is passed on as it is, and with it the error text
        // the server leaves there.
        QVariant result = TZelvanoServer::Invoke(method, args);
        if (method == QLatin1String("EjecutarSQL"))
            result.convert(m_type);
        return result;
    }

private:
    QMetaType m_type;
};

} // namespace

// Qt Test calls init and cleanup around each data row, and setUp loads the schema anew, so a test
// may change or delete any row without putting it back.
class tst_Procesar : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void decisions_data();
    void decisions();
    void failures_data();
    void failures();
    void resultTypes_data();
    void resultTypes();
    void approvalValues_data();
    void approvalValues();
    void decidedMeanwhileRecordsNothing();
    void twoApproversAtOnce();
    void serverOperations_data();
    void serverOperations();
    void writesArePreparedOnce();
    void scratchReadsStayPrepared();

private:
    // The helpers read the tables through the fixture and not through the module's data set, so
    // what the approver's list shows can be held against what is stored.
    QVariantMap request(int cas);
    QList<QVariantMap> table(const char *name, const char *order);
    void checkMemoryMatchesDatabase(int cas);
    void checkPreparedOnce(std::initializer_list<const char *> texts);

    DecisionFixture m_fixture;
};

void tst_Procesar::init()
{
    m_fixture.setUp();
}

void tst_Procesar::cleanup()
{
    m_fixture.tearDown();
}

// Only the integer 1 reports a failed statement, in whatever integer type it
// comes; any other integer is a success.
void tst_Procesar::resultTypes_data()
{
    // The QMetaType id that TResultTypeServer converts the result to.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("refused");   // the database refuses the workflow row: the result is 1

    QTest::newRow("64-bit 1") << int(QMetaType::LongLong) << true;
    QTest::newRow("unsigned 64-bit 1") << int(QMetaType::ULongLong) << true;
    QTest::newRow("unsigned 32-bit 1") << int(QMetaType::UInt) << true;
    QTest::newRow("16-bit 1") << int(QMetaType::Short) << true;
    QTest::newRow("unsigned 8-bit 1") << int(QMetaType::UChar) << true;
    QTest::newRow("32-bit 1") << int(QMetaType::Int) << true;
    // The rows with 0 guard the opposite mistake, taking a success for a failure because its type
    // is not the usual one.
    QTest::newRow("64-bit 0") << int(QMetaType::LongLong) << false;
    QTest::newRow("16-bit 0") << int(QMetaType::Short) << false;
}

void tst_Procesar::resultTypes()
{
    QFETCH(int, type);
    QFETCH(bool, refused);

    m_fixture.tearDown();
    m_fixture.setUp([type](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
        return std::make_unique<TResultTypeServer>(params, QMetaType(type));
    });
    QVERIFY(m_fixture.goTo(1001));
    if (refused)
        m_fixture.rejectInserts(QStringLiteral("WF_NHTAR"));
    const QString withdrawals = QStringLiteral("SELECT * FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001");
    const QString tasks = QStringLiteral("SELECT * FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001");

    const QString raised = process(QStringLiteral("A"));
    if (refused) {
        QVERIFY2(raised.startsWith(QStringLiteral("Error al insertar en WF_NHTAR. \r"))
                     && raised.contains(kRejectedByDatabase),
                 qPrintable(raised));
        QCOMPARE(request(1001).value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("P"));
        QCOMPARE(m_fixture.rows(withdrawals).size(), 0);
        QCOMPARE(m_fixture.rows(tasks).size(), 1);
        QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled());
    } else {
        QCOMPARE(raised, QString());
        QCOMPARE(request(1001).value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("A"));
        QCOMPARE(m_fixture.rows(withdrawals).size(), 1);
        QCOMPARE(m_fixture.rows(tasks).size(), 2);
    }
}

// Reads the stored row of one request of company 1, the company the tests decide for.
QVariantMap tst_Procesar::request(int cas)
{
    return m_fixture.row(QStringLiteral("SELECT * FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(cas));
}

// The rows before and after a decision are compared as lists, position by position, so order
// should name enough columns to give the rows a fixed sequence. Both texts go into the SQL as they
// are.
QList<QVariantMap> tst_Procesar::table(const char *name, const char *order)
{
    return m_fixture.rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(name), QLatin1String(order)));
}

// The request row as the data set holds it is the row the database holds.
void tst_Procesar::checkMemoryMatchesDatabase(int cas)
{
    // Browse state means that no edit is left open: what the data set shows then counts as stored,
    // and comparing it with the database makes sense.
    QCOMPARE(DtmZelvano->QryNmTeret->State(), dsBrowse);
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), cas);
    const QVariantMap stored = request(cas);
    // Without this a request missing from the database would show up as a row of odd null
    // mismatches instead of as a missing row.
    QVERIFY(!stored.isEmpty());
    for (const TField *field : DtmZelvano->QryNmTeret->Fields()) {
        // Calculated fields have no column to compare with, and the joined ones come from other
        // tables, so NM_TERET's row does not hold them.
        if (field->FieldKind() != fkData || kJoinedColumns.contains(field->FieldName()))
            continue;
        const QVariant inMemory = field->Value();
        const QVariant inDatabase = stored.value(field->FieldName());
        // The data set's value is passed as the expected one, so its field type decides how the
        // two are compared.
        QVERIFY2(sameValue(inDatabase, inMemory),
                 qPrintable(QStringLiteral("%1: %2 in the data set, %3 in the database")
                                .arg(field->FieldName(), describe(inMemory), describe(inDatabase))));
    }
}

void tst_Procesar::decisions_data()
{
    QTest::addColumn<int>("cas");
    QTest::addColumn<QString>("decision");
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<bool>("withdrawal");   // an NM_RETCE row (and a consecutive number drawn)
    // A is recorded as 2, R as 3 and any other value as 1, whatever state the request was in.
    QTest::addColumn<int>("task");          // decision number of the new WF_NHTAR row
    QTest::addColumn<bool>("buttonsAfter");

    QTest::newRow("pending, approved") << 1001 << "A" << "A" << true << 2 << false;
    QTest::newRow("approved, approved again: task only") << 1003 << "A" << "A" << false << 2 << false;
    // A rejected request cannot be approved any more: it stays R and gets no withdrawal, yet the
    // attempt is still recorded in the workflow.
    QTest::newRow("rejected, approved: task only") << 1004 << "A" << "R" << false << 2 << false;
    QTest::newRow("pending, rejected") << 1002 << "R" << "R" << false << 3 << false;
    QTest::newRow("approved, rejected") << 1003 << "R" << "R" << false << 3 << false;
    // An unknown decision changes nothing in the request, so it stays pending and its buttons stay
    // enabled.
    QTest::newRow("another value") << 1001 << "X" << "P" << false << 1 << true;
    QTest::newRow("lower-case a is no approval") << 1007 << "a" << "P" << false << 1 << true;
}

void tst_Procesar::decisions()
{
    QFETCH(int, cas);
    QFETCH(QString, decision);
    QFETCH(QString, stateAfter);
    QFETCH(bool, withdrawal);
    QFETCH(int, task);
    QFETCH(bool, buttonsAfter);

    QVERIFY(m_fixture.goTo(cas));
    const QVariantMap before = request(cas);
    const QString withdrawals = QStringLiteral("SELECT * FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(cas);
    const QString tasks = QStringLiteral("SELECT * FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = %1"
                                         " ORDER BY RMT_CONT, FEC_REGI").arg(cas);
    const QList<QVariantMap> withdrawalsBefore = m_fixture.rows(withdrawals);
    const QList<QVariantMap> tasksBefore = m_fixture.rows(tasks);
    const QDateTime from = NaiveNow();

    QCOMPARE(process(decision), QString());
    const QDateTime to = NaiveNow();

    // The request.
    const QVariantMap after = request(cas);
    QCOMPARE(after.value(QStringLiteral("EST_SOLI")).toString(), stateAfter);
    QCOMPARE(DtmZelvano->QryNmTeretEST_SOLI->AsString(), stateAfter);
    const bool decided = decision == QLatin1String("R")
        || (decision == QLatin1String("A") && before.value(QStringLiteral("EST_SOLI")) == QLatin1String("P"));
    if (decided) {
        checkColumns(after, {{"ACT_USUA", kUser}, {"ACT_ESTA", QStringLiteral("M")}});
        checkWithin(after.value(QStringLiteral("ACT_HORA")), from, to, "ACT_HORA");
        checkWithin(after.value(QStringLiteral("FEC_FINA")), from, to, "FEC_FINA");
    } else {
        checkColumns(after, before);
    }
    if (QTest::currentTestFailed())
        return;
    checkMemoryMatchesDatabase(cas);

    // The withdrawal, numbered after the company's last one.
    const QList<QVariantMap> withdrawalsAfter = m_fixture.rows(withdrawals);
    QCOMPARE(withdrawalsAfter.size(), withdrawalsBefore.size() + (withdrawal ? 1 : 0));
    const int drawn = m_fixture.rows(QStringLiteral("SELECT * FROM GN_CONSE WHERE COD_EMPR = 1")).size();
    QCOMPARE(drawn, withdrawal ? 1 : 0);
    if (withdrawal) {
        const QVariantMap w = withdrawalsAfter.last();
        checkColumns(w, {
            {"ACT_USUA", kUser}, {"ACT_ESTA", QStringLiteral("A")}, {"CAS_CONT", 1001}, {"COD_EMPR", 1},
            {"COD_EMPL", 1032456789.0}, {"NRO_CONT", QStringLiteral("CT-2019-045")}, {"NRO_CONS", 2},
            {"TIP_RETI", QStringLiteral("P")}, {"FEC_LEGA", day(9999, 12, 31)}, {"COD_RETI", QStringLiteral("VIV")},
            {"FEC_VENC", day(2024, 7, 25)}, {"VAL_MONT", 12500000.0},
            {"NOM_BEPA", QStringLiteral("Constructora Las Acacias S.A.S.")}, {"IDE_BEPA", QStringLiteral("900123456-7")},
            {"DES_CRIP", QStringLiteral("Cuota inicial de apartamento en Bogotá.")}, {"FNA_CESA", QStringLiteral("N")},
            {"NUM_CASO", QStringLiteral("1001")}, {"NOM_FUNA", QStringLiteral("Carolina Quintero Ávila")},
            {"CAR_FUNA", QStringLiteral("Directora de Gestión Humana")}, {"RMT_PROA", 3},
            {"FEC_ESCR", day(2024, 4, 26)}, {"MAT_INMO", QStringLiteral("050C-1234567")},
        });
        // The database's own clock fills these two.
        QVERIFY(w.value(QStringLiteral("ACT_HORA")).toDateTime().isValid());
        const QDateTime documentDate = w.value(QStringLiteral("FEC_DOCU")).toDateTime();
        QCOMPARE(documentDate.time(), QTime(0, 0));
        QVERIFY(qAbs(documentDate.date().daysTo(QDate::currentDate())) <= 1);
    }

    // The workflow row of the decision.
    const QList<QVariantMap> tasksAfter = m_fixture.rows(tasks);
    QCOMPARE(tasksAfter.size(), tasksBefore.size() + 1);
    QVariantMap added;
    for (const QVariantMap &t : tasksAfter)
        if (!tasksBefore.contains(t))
            added = t;
    checkColumns(added, {
        {"ACT_USUA", kUser}, {"ACT_ESTA", QStringLiteral("A")}, {"COD_EMPR", 1}, {"CAS_CONT", cas},
        {"RMT_CONT", task}, {"PAD_CONT", task}, {"COD_PROC", task}, {"COD_ESTA", task}, {"COD_FLUJ", 7},
        {"COD_RESP", tasksBefore.first().value(QStringLiteral("COD_RESP"))},
        {"COD_EMPL", before.value(QStringLiteral("COD_EMPL"))}, {"NRO_CONT", before.value(QStringLiteral("NRO_CONT"))},
    });
    checkWithin(added.value(QStringLiteral("ACT_HORA")), from, to, "ACT_HORA");
    checkWithin(added.value(QStringLiteral("FEC_REGI")), from, to, "FEC_REGI");

    QCOMPARE(FrmZelvano->BitBtnAprobar->isEnabled(), buttonsAfter);
    QCOMPARE(FrmZelvano->BitBtnRechazar->isEnabled(), buttonsAfter);
    QVERIFY(!m_fixture.formServer().inTransaction());
}

// The rows follow the decision through its steps in the order it takes them, so that each step
// fails once with everything before it already done. A step fails either by an exception injected
// at the form's server, with operation and detail set, or by a real refusal in the database, with
// rejectTable set.
void tst_Procesar::failures_data()
{
    QTest::addColumn<int>("cas");
    QTest::addColumn<QString>("decision");
    QTest::addColumn<QString>("operation");    // injected at the form's server
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("armedBy");      // "operation|detail" to be seen first
    QTest::addColumn<QString>("rejectTable");  // inserts fail in the database itself
    QTest::addColumn<QString>("message");      // what Procesar raises (a prefix when rejectTable is set)
    QTest::addColumn<bool>("editStored");      // the typed reason is stored

    const QString injected = QStringLiteral("falla inyectada");
    // The typed reason is posted before the transaction of the decision begins. This row fails
    // that first post, which is why it alone expects the reason not to be stored.
    QTest::newRow("posting the typed reason")
        << 1001 << "A" << "ApplyUpdate" << "NM_TERET" << "" << "" << injected << false;
    QTest::newRow("consecutive number")
        << 1001 << "A" << "Invoke" << "GenerarRMT" << "" << "" << injected << true;
    QTest::newRow("official lookup")
        << 1001 << "A" << "GetRecords" << "DtsPNmPlaca" << "" << "" << injected << true;
    QTest::newRow("RMT_PROA lookup")
        << 1001 << "A" << "GetRecords" << "DtsPNmProar" << "" << "" << injected << true;
    // The scratch provider also serves the registry lookup of a request. Arming the failure with
    // GenerarRMT, which belongs to the decision, keeps an earlier read from using it up.
    QTest::newRow("legalisation days lookup")
        << 1001 << "A" << "GetRecords" << "DtsPTemporal" << "Invoke|GenerarRMT" << "" << injected << true;
    // The reason is expected to be stored even here, where no transaction ever starts: its post
    // came earlier and does not depend on the decision.
    QTest::newRow("transaction cannot begin")
        << 1001 << "A" << "Invoke" << "IniciarTransaccion" << "" << "" << injected << true;
    QTest::newRow("NM_RETCE insert raises")
        << 1001 << "A" << "Invoke" << "EjecutarSQL INSERT INTO NM_RETCE" << "" << "" << injected << true;
    // The database refuses the insert and the server answers 1 instead of raising, so Procesar has
    // to turn the result into an exception itself.
    QTest::newRow("NM_RETCE insert returns 1")
        << 1001 << "A" << "" << "" << "" << "NM_RETCE" << "Error al insertar en NM_RETCE. \r" << true;
    // The request is posted twice, first with the typed reason and then with its new state.
    // Waiting for the NM_RETCE insert makes the failure hit the second post.
    QTest::newRow("posting the approved request")
        << 1001 << "A" << "ApplyUpdate" << "NM_TERET" << "Invoke|EjecutarSQL INSERT INTO NM_RETCE" << ""
        << injected << true;
    QTest::newRow("WF_NHTAR insert raises")
        << 1001 << "A" << "Invoke" << "EjecutarSQL INSERT INTO WF_NHTAR" << "" << "" << injected << true;
    QTest::newRow("WF_NHTAR insert returns 1")
        << 1001 << "A" << "" << "" << "" << "WF_NHTAR" << "Error al insertar en WF_NHTAR. \r" << true;
    // The last step: every write has been accepted by now, and still none may remain.
    QTest::newRow("commit")
        << 1001 << "A" << "Invoke" << "ConfirmarTransaccion" << "" << "" << injected << true;
    // A rejection writes no withdrawal to wait for, so the begin of the transaction tells the
    // second post from the first.
    QTest::newRow("rejection: posting the rejected request")
        << 1002 << "R" << "ApplyUpdate" << "NM_TERET" << "Invoke|IniciarTransaccion" << "" << injected << true;
    QTest::newRow("rejection: WF_NHTAR insert returns 1")
        << 1002 << "R" << "" << "" << "" << "WF_NHTAR" << "Error al insertar en WF_NHTAR. \r" << true;
    // Request 1003 is already approved, so the workflow row is the decision's only write.
    QTest::newRow("approval of a decided request: WF_NHTAR insert raises")
        << 1003 << "A" << "Invoke" << "EjecutarSQL INSERT INTO WF_NHTAR" << "" << "" << injected << true;
}

void tst_Procesar::failures()
{
    QFETCH(int, cas);
    QFETCH(QString, decision);
    QFETCH(QString, operation);
    QFETCH(QString, detail);
    QFETCH(QString, armedBy);
    QFETCH(QString, rejectTable);
    QFETCH(QString, message);
    QFETCH(bool, editStored);

    QVERIFY(m_fixture.goTo(cas));
    const bool approve = FrmZelvano->BitBtnAprobar->isEnabled();
    const bool reject = FrmZelvano->BitBtnRechazar->isEnabled();
    const QList<QVariantMap> requestsBefore = table("NM_TERET", "COD_EMPR, CAS_CONT");
    const QList<QVariantMap> withdrawalsBefore = table("NM_RETCE", "COD_EMPR, NRO_CONS");
    const QList<QVariantMap> tasksBefore = table("WF_NHTAR", "COD_EMPR, CAS_CONT, RMT_CONT, FEC_REGI");

    if (!rejectTable.isEmpty())
        m_fixture.rejectInserts(rejectTable);
    if (!operation.isEmpty())
        m_fixture.failOnce(operation, detail, message, armedBy.section(u'|', 0, 0), armedBy.section(u'|', 1));
    DtmZelvano->QryNmTeret->Edit();
    DtmZelvano->QryNmTeretMOT_RECH->setAsString(kReason);

    const QString raised = process(decision);
    if (rejectTable.isEmpty()) {
        QVERIFY(m_fixture.fired());
        QCOMPARE(raised, message);
    } else {
        QVERIFY2(raised.startsWith(message) && raised.contains(kRejectedByDatabase), qPrintable(raised));
    }
    QVERIFY(!m_fixture.formServer().inTransaction());

    // Nothing of the decision is written. SQLite draws the consecutive
    // number in the decision's transaction, so it is given back with it;
    // PostgreSQL draws it on a connection of its own, and a number drawn
    // stays used.
    if (!ServerFixture::onPostgres())
        QCOMPARE(m_fixture.rows(QStringLiteral("SELECT * FROM GN_CONSE")).size(), 0);
    QCOMPARE(table("NM_RETCE", "COD_EMPR, NRO_CONS"), withdrawalsBefore);
    QCOMPARE(table("WF_NHTAR", "COD_EMPR, CAS_CONT, RMT_CONT, FEC_REGI"), tasksBefore);
    const QList<QVariantMap> requestsAfter = table("NM_TERET", "COD_EMPR, CAS_CONT");
    QCOMPARE(requestsAfter.size(), requestsBefore.size());
    for (int i = 0; i < requestsAfter.size(); ++i) {
        QVariantMap expected = requestsBefore[i];
        QVariantMap actual = requestsAfter[i];
        if (editStored && expected.value(QStringLiteral("CAS_CONT")).toInt() == cas) {
            // The typed reason stays stored, posted with its audit stamp.
            QCOMPARE(actual.value(QStringLiteral("MOT_RECH")).toString(), kReason);
            QCOMPARE(actual.value(QStringLiteral("ACT_USUA")).toString(), kUser);
            for (const char *stamped : {"MOT_RECH", "ACT_USUA", "ACT_HORA"}) {
                expected.remove(QLatin1String(stamped));
                actual.remove(QLatin1String(stamped));
            }
        }
        QCOMPARE(actual, expected);
    }

    // The approver sees the request as it was, with the decision buttons.
    QCOMPARE(FrmZelvano->BitBtnAprobar->isEnabled(), approve);
    QCOMPARE(FrmZelvano->BitBtnRechazar->isEnabled(), reject);
    if (editStored) {
        checkMemoryMatchesDatabase(cas);
    } else {
        // A post that failed keeps what was typed, to be stored again.
        QCOMPARE(DtmZelvano->QryNmTeret->State(), dsEdit);
        QCOMPARE(DtmZelvano->QryNmTeretMOT_RECH->AsString(), kReason);
    }
}

// Each row names just the columns its case is about; the complete withdrawal is checked in
// decisions.
void tst_Procesar::approvalValues_data()
{
    QTest::addColumn<QStringList>("setUp");   // statements run before the list is read again
    QTest::addColumn<int>("cas");
    QTest::addColumn<QVariantMap>("expected");   // columns of the NM_RETCE row

    // The time of day is cut off before the days are added, so both dates fall on midnight: 26
    // April plus 90 days gives 25 July.
    QTest::newRow("deed date with a time of day: its date, expiry after the reason's days")
        << QStringList{} << 1001
        << QVariantMap{{"FEC_ESCR", day(2024, 4, 26)}, {"FEC_VENC", day(2024, 7, 25)}, {"FEC_LEGA", day(9999, 12, 31)}};
    // Day 0 is 30 December 1899. With the 30 days of this reason the expiry becomes 29 January
    // 1900.
    QTest::newRow("no deed date: day 0 and the reason's days after it")
        << QStringList{} << 1002 << QVariantMap{{"FEC_ESCR", day(1899, 12, 30)}, {"FEC_VENC", day(1900, 1, 29)}};
    // A reason that is not found counts as 0 days, so 9 May 2024 at 18:30 gives 9 May at midnight
    // for both dates.
    QTest::newRow("reason without NM_MRETI row: expiry on the deed date")
        << QStringList{"UPDATE NM_TERET SET FEC_ESCR = '2024-05-09 18:30:00' WHERE CAS_CONT = 1009"} << 1009
        << QVariantMap{{"COD_RETI", QStringLiteral("XYZ")}, {"FEC_ESCR", day(2024, 5, 9)}, {"FEC_VENC", day(2024, 5, 9)}};
    // The texts must be empty and not null: sameValue never takes a null for an empty text.
    QTest::newRow("no NM_PLACA row: empty official")
        << QStringList{"DELETE FROM NM_PLACA WHERE COD_EMPR = 1"} << 1001
        << QVariantMap{{"NOM_FUNA", QStringLiteral("")}, {"CAR_FUNA", QStringLiteral("")}};
    // The added row has 12, while the approval of 1001 with the unchanged data gives 3, so the
    // result tells which row was used.
    QTest::newRow("several NM_PROAR rows: the last one")
        << QStringList{"INSERT INTO NM_PROAR (COD_EMPR, COD_RESP, RMT_PROA, INI_PRTI) VALUES (1, 79845123, 12, 'AFG-2025')"}
        << 1001 << QVariantMap{{"RMT_PROA", 12}};
    QTest::newRow("no NM_PROAR row: 0")
        << QStringList{"DELETE FROM NM_PROAR WHERE COD_EMPR = 1 AND COD_RESP = 52345678"} << 1007
        << QVariantMap{{"RMT_PROA", 0}};
    // The nulls of the request do not reach the withdrawal: texts become empty, the amount 0 and
    // the deed date day 0. Without a reason no days are added, so the expiry is day 0 too.
    QTest::newRow("null request fields: empty texts and 0")
        << QStringList{"UPDATE NM_TERET SET VAL_MONT = NULL WHERE CAS_CONT = 1008"} << 1008
        << QVariantMap{{"TIP_RETI", QStringLiteral("")}, {"COD_RETI", QStringLiteral("")}, {"VAL_MONT", 0.0},
                       {"NOM_BEPA", QStringLiteral("")}, {"IDE_BEPA", QStringLiteral("")},
                       {"DES_CRIP", QStringLiteral("")}, {"MAT_INMO", QStringLiteral("")},
                       {"FEC_ESCR", day(1899, 12, 30)}, {"FEC_VENC", day(1899, 12, 30)}};
    // Seven digits are one more than the six that a default conversion of a double to text keeps,
    // which would give 1.23457e+06. The workflow rows move to the new number as well, so that the
    // request keeps its history.
    QTest::newRow("case number as plain decimal text")
        << QStringList{"UPDATE NM_TERET SET CAS_CONT = 1234567 WHERE CAS_CONT = 1002",
                       "UPDATE WF_NHTAR SET CAS_CONT = 1234567 WHERE CAS_CONT = 1002"}
        << 1234567 << QVariantMap{{"CAS_CONT", 1234567}, {"NUM_CASO", QStringLiteral("1234567")}};
}

void tst_Procesar::approvalValues()
{
    QFETCH(QStringList, setUp);
    QFETCH(int, cas);
    QFETCH(QVariantMap, expected);

    for (const QString &statement : std::as_const(setUp))
        m_fixture.exec(statement);
    if (!setUp.isEmpty())
        m_fixture.requery();
    QVERIFY(m_fixture.goTo(cas));
    QCOMPARE(process(QStringLiteral("A")), QString());
    const QList<QVariantMap> withdrawal =
        m_fixture.rows(QStringLiteral("SELECT * FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(cas));
    QCOMPARE(withdrawal.size(), 1);
    checkColumns(withdrawal.first(), expected);
}

void tst_Procesar::decidedMeanwhileRecordsNothing()
{
    // Another approver rejected 1001 after this list was read.
    QVERIFY(m_fixture.goTo(1001));
    m_fixture.exec(QStringLiteral("UPDATE NM_TERET SET EST_SOLI = 'R', ACT_ESTA = 'M', ACT_USUA = 'LMARTINE'"
                                  " WHERE COD_EMPR = 1 AND CAS_CONT = 1001"));
    const QList<QVariantMap> withdrawalsBefore = table("NM_RETCE", "COD_EMPR, NRO_CONS");
    const QList<QVariantMap> tasksBefore = table("WF_NHTAR", "COD_EMPR, CAS_CONT, RMT_CONT, FEC_REGI");

    QCOMPARE(process(QStringLiteral("A")), QStringLiteral("El registro fue modificado o eliminado por otro usuario."));
    QCOMPARE(table("NM_RETCE", "COD_EMPR, NRO_CONS"), withdrawalsBefore);
    QCOMPARE(table("WF_NHTAR", "COD_EMPR, CAS_CONT, RMT_CONT, FEC_REGI"), tasksBefore);
    checkColumns(request(1001), {{"EST_SOLI", QStringLiteral("R")}, {"ACT_USUA", QStringLiteral("LMARTINE")}});
    // The list still shows what it read; nothing of the failed approval.
    QCOMPARE(DtmZelvano->QryNmTeretEST_SOLI->AsString(), QStringLiteral("P"));
    QCOMPARE(DtmZelvano->QryNmTeretACT_USUA->AsString(), QStringLiteral("PORTAL"));
    QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled());
}

void tst_Procesar::twoApproversAtOnce()
{
    if (!ServerFixture::onPostgres())
        QSKIP("SQLite has a single writer: a second decision waits for the first instead of running beside it");

    // The other approver has recorded the approval of 1001 in a transaction
    // that is still open when this approver's decision begins; it commits
    // while this decision is about to post the request.
    QVERIFY(m_fixture.goTo(1001));
    std::unique_ptr<SDCOMConnection> other = m_fixture.connect();
    IAppServer &second = other->AppServer();
    QVariantList none;
    second.Invoke(QStringLiteral("IniciarTransaccion"), none);
    QVariantList numbering{QVariant(QVariantList{1, QStringLiteral("NM_RETCE"), QStringLiteral("NRO_CONS")})};
    const int number = second.Invoke(QStringLiteral("GenerarRMT"), numbering).toInt();
    const auto run = [&second](const QString &sql, const QVariantList &values) {
        QVariantList statement{sql};
        statement += values;
        QVariantList args{QVariant(statement), QVariant(), QString()};
        if (second.Invoke(QStringLiteral("EjecutarSQL"), args).toInt() == 1)
            throw Exception(args[2].toString());
    };
    run(QStringLiteral("INSERT INTO NM_RETCE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, COD_EMPL, NRO_CONS)"
                       " VALUES ('LMARTINE', SYSDATE, 'A', 1001, 1, 1032456789, :P_NRO_CONS)"),
        {number});
    run(QStringLiteral("UPDATE NM_TERET SET EST_SOLI = 'A', ACT_ESTA = 'M', ACT_USUA = 'LMARTINE'"
                       " WHERE COD_EMPR = 1 AND CAS_CONT = 1001 AND EST_SOLI = 'P'"),
        {});
    run(QStringLiteral("INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT, COD_FLUJ,"
                       " COD_RESP, FEC_REGI) VALUES ('LMARTINE', SYSDATE, 'A', 1, 1001, 2, 7, 79845123, SYSDATE)"),
        {});
    m_fixture.onceAt(QStringLiteral("ApplyUpdate"), QStringLiteral("NM_TERET"), [&second] {
        QVariantList args;
        second.Invoke(QStringLiteral("ConfirmarTransaccion"), args);
    }, QStringLiteral("Invoke"), QStringLiteral("EjecutarSQL INSERT INTO NM_RETCE"));

    QCOMPARE(process(QStringLiteral("A")), QStringLiteral("El registro fue modificado o eliminado por otro usuario."));
    QVERIFY(m_fixture.fired());

    const QList<QVariantMap> withdrawals =
        m_fixture.rows(QStringLiteral("SELECT * FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001"));
    QCOMPARE(withdrawals.size(), 1);
    checkColumns(withdrawals.first(), {{"ACT_USUA", QStringLiteral("LMARTINE")}, {"NRO_CONS", number}});
    QCOMPARE(m_fixture.rows(QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001 AND RMT_CONT = 2")).size(), 1);
    checkColumns(request(1001), {{"EST_SOLI", QStringLiteral("A")}, {"ACT_USUA", QStringLiteral("LMARTINE")}});
    QCOMPARE(DtmZelvano->QryNmTeretEST_SOLI->AsString(), QStringLiteral("P"));
}

// A decision asks the server for its own reads and writes and nothing else:
// none of the fields it changes is one that the calculated fields read, so
// editing and posting the request calculate nothing again, and the request
// shows the values a fresh calculation gives. The request goes back through
// the provider the list was read from: the one that sends the lookups'
// values, or the request query's own on a server without it.
void tst_Procesar::serverOperations_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<int>("cas");
    QTest::addColumn<QString>("decision");
    QTest::addColumn<QStringList>("operations");

    for (const bool older : {false, true}) {
        const QString post = older ? QStringLiteral("ApplyUpdate DtsPNmTeret")
                                   : QStringLiteral("ApplyUpdate DtsPNmTeretCalc");
        const char *server = older ? ", older server" : "";
        QTest::addRow("pending, approved%s", server)
            << older << 1001 << "A"
            << QStringList{"Invoke IniciarTransaccion", "Invoke GenerarRMT", "GetRecords DtsPNmPlaca",
                           "GetRecords DtsPNmProar", "GetRecords DtsPTemporal", "Invoke EjecutarSQL",
                           post, "Invoke EjecutarSQL", "Invoke ConfirmarTransaccion"};
        QTest::addRow("pending, rejected%s", server)
            << older << 1002 << "R"
            << QStringList{"Invoke IniciarTransaccion", post, "Invoke EjecutarSQL", "Invoke ConfirmarTransaccion"};
    }
}

void tst_Procesar::serverOperations()
{
    QFETCH(bool, older);
    QFETCH(int, cas);
    QFETCH(QString, decision);
    QFETCH(QStringList, operations);

    m_fixture.tearDown();
    m_fixture.setUp([older](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
        if (older)
            return std::make_unique<TOlderServer>(params);
        return std::make_unique<TRecordingServer>(params);
    });
    QVERIFY(m_fixture.goTo(cas));
    const QList<TField *> calculated = [] {
        QList<TField *> fields;
        for (TField *field : DtmZelvano->QryNmTeret->Fields())
            if (field->FieldKind() == fkCalculated)
                fields << field;
        return fields;
    }();
    const auto shown = [&calculated] {
        QStringList values;
        for (const TField *field : calculated)
            values << field->AsString();
        return values;
    };
    const QStringList before = shown();
    auto &server = dynamic_cast<TRecordingServer &>(m_fixture.formServer());
    const qsizetype first = server.calls().size();

    QCOMPARE(process(decision), QString());
    QStringList sent;
    for (qsizetype i = first; i < server.calls().size(); ++i)
        sent << server.calls().at(i).operation + u' ' + server.calls().at(i).name;
    QCOMPARE(sent, operations);

    QCOMPARE(shown(), before);
    m_fixture.requery();
    QVERIFY(m_fixture.goTo(cas));
    QCOMPARE(shown(), before);
}

// Each text stands in exactly one of the statements the module's server
// connection keeps prepared (PostgreSQL lists them).
void tst_Procesar::checkPreparedOnce(std::initializer_list<const char *> texts)
{
    // pg_prepared_statements shows the statements of the session that asks, so this data set has
    // to use the form's own connection. Any other would give a different list.
    SClientDataSet kept;
    kept.setRemoteServer(FrmZelvano->DCOMCnction);
    kept.setProviderName(QStringLiteral("DtsPTemporal"));
    kept.setCommandText(QStringLiteral("SELECT statement FROM pg_prepared_statements"));
    kept.Open();
    QStringList statements;
    // Blanks and line breaks are reduced to single blanks and letters made upper-case, so the
    // texts passed in must be written that way too.
    for (kept.First(); !kept.Eof(); kept.Next())
        statements << kept.Fields().at(0)->AsString().simplified().toUpper();
    for (const char *text : texts) {
        const auto count = std::count_if(statements.cbegin(), statements.cend(), [text](const QString &statement) {
            return statement.contains(QLatin1String(text));
        });
        // A count of 0 means that the statement was not kept, and 2 or more that a text was
        // prepared again, for instance because values had been written into it.
        QVERIFY2(count == 1, qPrintable(QStringLiteral("%1: prepared %2 times\n%3")
                                            .arg(QLatin1String(text)).arg(count).arg(statements.join(u'\n'))));
    }
}

// The server prepares each of the decision's writes once on its connection
// and runs it again with the next decision's own values. PostgreSQL lists
// the statements a connection keeps prepared.
void tst_Procesar::writesArePreparedOnce()
{
    if (!ServerFixture::onPostgres())
        QSKIP("SQLite does not list the statements a connection keeps prepared");
    for (int cas : {1002, 1007}) {
        QVERIFY(m_fixture.goTo(cas));
        QCOMPARE(process(QStringLiteral("R")), QString());
    }
    checkPreparedOnce({"INSERT INTO WF_NHTAR", "UPDATE NM_TERET SET"});
    if (QTest::currentTestFailed())
        return;
    for (int cas : {1002, 1007}) {
        const QVariantMap task = m_fixture.row(
            QStringLiteral("SELECT * FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = %1 AND RMT_CONT = 3").arg(cas));
        checkColumns(task, {{"CAS_CONT", cas}, {"COD_EMPL", request(cas).value(QStringLiteral("COD_EMPL"))},
                            {"NRO_CONT", request(cas).value(QStringLiteral("NRO_CONT"))}});
        QCOMPARE(request(cas).value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("R"));
    }
}

// The scratch provider's texts go back and forth between the request's
// registry lookup, the decision's reads and any other text a client sends
// it: the server keeps the last few prepared, so none of them is prepared
// again at each decision. PostgreSQL lists them. A server that sends the
// lookups' values with the list gets no registry lookup: this one does not.
void tst_Procesar::scratchReadsStayPrepared()
{
    if (!ServerFixture::onPostgres())
        QSKIP("SQLite does not list the statements a connection keeps prepared");
    m_fixture.tearDown();
    m_fixture.setUp([](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
        return std::make_unique<TOlderServer>(params);
    });
    for (int cas : {1001, 1002}) {
        QVERIFY(m_fixture.goTo(cas));
        QCOMPARE(process(QStringLiteral("A")), QString());
    }
    checkPreparedOnce({"SELECT * FROM NM_MRETI", "FROM GN_LOGFI"});
    if (QTest::currentTestFailed())
        return;
    for (int cas : {1001, 1002})
        QCOMPARE(m_fixture.rows(QStringLiteral("SELECT * FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(cas)).size(), 1);
}

// QTEST_MAIN sets up the application object that the form's widgets need. The moc file is included
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_Procesar)
#include "tst_Procesar.moc"
