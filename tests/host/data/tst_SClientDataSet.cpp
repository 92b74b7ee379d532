// The remote data set against the real application server: reading typed
// fields, parameters, packets, moves, per-row calculated fields, editing and
// posting, and a post that meets a row changed by another user.

#include "Exception.h"
#include "HostGlobals.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TDataSource.h"
#include "TField.h"
#include "TLookupCache.h"
#include "TParam.h"
#include "TParams.h"
#include "TStrings.h"
#include "TZelvanoServer.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <malloc.h>

// These declarations let the data tables below carry field types and parameter lists as columns.
Q_DECLARE_METATYPE(TFieldType)
Q_DECLARE_METATYPE(TParamList)

namespace {

// The order by case number fixes the record numbers the tests use: company 1 has nine requests, so
// record 1 is case 1001, record 3 is 1003 and record 8 is 1008.
const QString kRequests = QStringLiteral(
    "SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA, A.CAS_CONT, A.COD_EMPR, A.RMT_TIPO, A.EST_SOLI,"
    " A.COD_EMPL, A.NRO_CONT, A.COD_ENTI, A.FEC_LEGA, A.VAL_MONT, A.DES_CRIP, A.MOT_RECH"
    " FROM NM_TERET A WHERE A.COD_EMPR = 1 ORDER BY A.CAS_CONT");

const QString kRegistry = QStringLiteral(
    " SELECT LOG_IDFL, LOG_USCO FROM GN_LOGFI  WHERE COD_EMPR = :P_COD_EMPR  AND COD_EMPL = :P_COD_EMPL "
    " AND RMT_REGI = :P_RMT_REGI  AND COD_PROG = :P_COD_PROG ");

// Makes the rows 1 to count without reading a table. Each step adds one while the last number is
// below count: for 4, row 3 yields 4 and row 4 yields nothing. The starting row is there in any
// case, so a count of 0 would still give one row.
QString numbers(int count)
{
    return QStringLiteral("SELECT I FROM (WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N"
                          " WHERE I < %1) SELECT I FROM N) X ORDER BY I").arg(count);
}

// The request data set as the module declares it, on a shorter field list.
void declareRequests(SClientDataSet &ds, SDCOMConnection &connection)
{
    ds.setObjectName(QStringLiteral("QryNmTeret"));
    ds.setRemoteServer(&connection);
    ds.setProviderName(QStringLiteral("DtsPNmTeret"));
    ds.setSMainTable(QStringLiteral("NM_TERET"));
    ds.setSAuditFields(true);
    // These three fields together name one request; all of them are in the query and in the field
    // list below.
    ds.setPrimaryIndex({QStringLiteral("COD_EMPR"), QStringLiteral("CAS_CONT"), QStringLiteral("RMT_TIPO")});
    ds.AddField(QStringLiteral("ACT_USUA"), ftString, 8)->setRequired(true);
    ds.AddField(QStringLiteral("ACT_HORA"), ftDateTime)->setRequired(true);
    ds.AddField(QStringLiteral("ACT_ESTA"), ftFixedChar, 1);
    ds.AddField(QStringLiteral("CAS_CONT"), ftInteger)->setRequired(true);
    ds.AddField(QStringLiteral("COD_EMPR"), ftSmallint)->setRequired(true);
    ds.AddField(QStringLiteral("RMT_TIPO"), ftInteger)->setRequired(true);
    ds.AddField(QStringLiteral("EST_SOLI"), ftFixedChar, 1);
    // The mask sets at least three digits after a blank, so the ten-digit code 1032456789 shows as
    // that number with a leading blank.
    ds.AddField(QStringLiteral("COD_EMPL"), ftFloat)->setDisplayFormat(QStringLiteral(" 000"));
    ds.AddField(QStringLiteral("NRO_CONT"), ftString, 12);
    ds.AddField(QStringLiteral("COD_ENTI"), ftSmallint);
    ds.AddField(QStringLiteral("FEC_LEGA"), ftDateTime);
    ds.AddField(QStringLiteral("VAL_MONT"), ftFloat)->setCurrency(true);
    ds.AddField(QStringLiteral("DES_CRIP"), ftString, 250);
    ds.AddField(QStringLiteral("MOT_RECH"), ftMemo);
    ds.setCommandText(kRequests);
}

// Walks from the first row and leaves the data set on the match, so every row passed is a real
// move. QFAIL returns from this helper only: the failure is recorded, but the calling test goes on
// with the data set at its end.
void locate(SClientDataSet &ds, int casCont)
{
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (ds.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger() == casCont)
            return;
    }
    QFAIL(qPrintable(QStringLiteral("case %1 not listed").arg(casCont)));
}

// Reads the column through a new connection, so the answer comes from the database and not from
// the rows a tested data set holds. The column name is put into the text because a parameter can
// only carry a value. A null column and an empty one both come back as empty text.
QString storedText(const ServerFixture &server, int casCont, const QString &column)
{
    auto c = server.connect();
    SClientDataSet ds;
    ds.setRemoteServer(c.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(QStringLiteral("SELECT %1 FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = :C").arg(column));
    ds.Params().ParamByName(QStringLiteral("C")).setAsInteger(casCont);
    ds.Open();
    return ds.Fields().at(0)->AsString();
}

} // namespace

class tst_SClientDataSet : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void opensAndReadsTypedFields();
    void createsFieldsFromColumns();
    void missingFieldIsNamed();
    void sendsTypedParameters();
    void fetchesInPackets();
    void closeLetsTheServerGo();
    void movesFireAfterScroll();
    void emptyResultScrollsNowhere();
    void calculatesPerRow();
    void opensManyRowsCalculatingOnlyWhatIsShown();
    void calculatesAgainOnlyForAFieldACalculationRead();
    void calculationLookupsAreAskedOncePerOpen();
    void packetColumnsBesideTheFields();
    void fallbackProviderReadsWhatTheProviderCannot();
    void lookupCacheKeepsOnlyExactlyTheSameQuery_data();
    void lookupCacheKeepsOnlyExactlyTheSameQuery();
    void readsStoredValuesOfEveryType_data();
    void readsStoredValuesOfEveryType();
    void blankFixedTextIsPadded();
    void lastReadsOnlyTheLastRow();
    void fetchedRowsTakeAboutTheirStoredSize();
    void editPostCancelRestoreAcrossPackets();
    void editPostCancel();
    void writeOutsideEditThrows();
    void postOfRowChangedMeanwhileKeepsTypedValues();
    void dataSourceRelays();

private:
    ServerFixture m_server;
    std::unique_ptr<SDCOMConnection> m_connection;
};

// Runs before each test. The connection is dropped before the server it belongs to is reset, and a
// new one is made afterwards. Several tests post to the same requests and expect their starting
// values, so they depend on this reset.
void tst_SClientDataSet::init()
{
    m_connection.reset();
    m_server.reset();
    m_connection = m_server.connect();
}

void tst_SClientDataSet::opensAndReadsTypedFields()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    ds.Open();
    QVERIFY(ds.Active());
    QCOMPARE(ds.State(), dsBrowse);
    QCOMPARE(ds.RecNo(), 1);
    // On the first row Bof is already true after the open, while Eof stays false as long as no
    // move has failed at the end.
    QVERIFY(ds.Bof());
    QVERIFY(!ds.Eof());

    QCOMPARE(ds.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger(), 1001);
    // The lookup ignores case: the field was declared as COD_EMPR.
    QCOMPARE(ds.FieldByName(QStringLiteral("cod_empr"))->Value(), QVariant(1));
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(), 1032456789.0);
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_EMPL"))->DisplayText(), QStringLiteral(" 1032456789"));
    QCOMPARE(ds.FieldByName(QStringLiteral("EST_SOLI"))->AsString(), QStringLiteral("P"));
    QCOMPARE(ds.FieldByName(QStringLiteral("ACT_HORA"))->AsDateTime(),
             NaiveDateTime(QDate(2024, 5, 2), QTime(8, 31, 12)));
    QCOMPARE(ds.FieldByName(QStringLiteral("ACT_HORA"))->DisplayText(), QStringLiteral("02/05/2024 08:31:12"));
    QCOMPARE(ds.FieldByName(QStringLiteral("NRO_CONT"))->AsString(), QStringLiteral("CT-2019-045"));
    QCOMPARE(ds.FieldByName(QStringLiteral("VAL_MONT"))->DisplayText(),
             QLocale(QLocale::Spanish, QLocale::Colombia).toCurrencyString(12500000.0));
    const TField *legal = ds.FieldByName(QStringLiteral("FEC_LEGA"));
    // A null reads as empty text here and as zero for the numeric field below, so only IsNull
    // tells a missing value from an empty or zero one.
    QVERIFY(legal->IsNull());
    QCOMPARE(legal->AsString(), QString());
    QCOMPARE(legal->DisplayText(), QString());

    // Case 1008 carries nulls in its optional columns.
    locate(ds, 1008);
    const TField *entity = ds.FieldByName(QStringLiteral("COD_ENTI"));
    QVERIFY(entity->IsNull());
    QCOMPARE(entity->AsInteger(), 0);
    QCOMPARE(entity->AsFloat(), 0.0);
    QCOMPARE(ds.RecordCount(), 9);
}

void tst_SClientDataSet::createsFieldsFromColumns()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(QStringLiteral("SELECT COD_RETI, NOM_RETI, DIA_LEGA FROM NM_MRETI"
                                     " WHERE COD_EMPR = :pCOD_EMPR ORDER BY COD_RETI"));
    ds.Params().ParamByName(QStringLiteral("pCOD_EMPR")).setAsInteger(1);
    ds.Open();
    // No field was declared, so the open makes one for each column of the result.
    QCOMPARE(ds.FieldCount(), 3);
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_RETI"))->AsString(), QStringLiteral("EDU"));
    QCOMPARE(ds.FieldByName(QStringLiteral("NOM_RETI"))->AsString(), QStringLiteral("Educación superior"));
    QCOMPARE(ds.FieldByName(QStringLiteral("DIA_LEGA"))->AsInteger(), 30);
    QCOMPARE(ds.RecordCount(), 4);
    try {
        // An unknown name throws and never yields a null pointer, so callers can use the result of
        // FieldByName directly.
        ds.FieldByName(QStringLiteral("NADA"));
        QFAIL("no exception");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("Campo 'NADA' no encontrado")), qPrintable(e.Message()));
    }
    // The fields of the columns go with the data set's closing.
    ds.Close();
    // Declared fields behave differently: they outlive a close, which is why other tests keep
    // their TField pointers across Close and Open.
    QCOMPARE(ds.FieldCount(), 0);
}

void tst_SClientDataSet::missingFieldIsNamed()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.AddField(QStringLiteral("NOM_RETI"), ftString, 60);
    ds.AddField(QStringLiteral("NO_EXISTE"), ftString, 10);
    ds.setCommandText(QStringLiteral("SELECT NOM_RETI FROM NM_MRETI"));
    try {
        // A declared field without a column stops the open itself, before any row can be read.
        ds.Open();
        QFAIL("no exception");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("Campo 'NO_EXISTE' no encontrado")), qPrintable(e.Message()));
    }
    // The failed open leaves the data set closed and not half open.
    QVERIFY(!ds.Active());
}

void tst_SClientDataSet::sendsTypedParameters()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.Close();
    // Clears the text before setting the query, as the calculation handlers below also do. The
    // parameters looked up next are those named by the markers of the last text.
    ds.setCommandText(QString());
    ds.setCommandText(kRegistry);
    ds.Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsInteger(1);
    ds.Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsInteger(1020304050);
    ds.Params().ParamByName(QStringLiteral("P_RMT_REGI")).setAsInteger(1002);
    ds.Params().ParamByName(QStringLiteral("P_COD_PROG")).setAsString(QStringLiteral("VZelvano"));
    ds.Open();
    QVERIFY(!ds.IsEmpty());
    QCOMPARE(ds.FieldByName(QStringLiteral("LOG_IDFL"))->AsString(), QStringLiteral("RAD-2024-000152"));
    QCOMPARE(ds.FieldByName(QStringLiteral("LOG_USCO"))->AsString(), QStringLiteral("S"));

    // The provider's own query with declared small-integer and float parameters.
    SClientDataSet employee;
    employee.setRemoteServer(m_connection.get());
    employee.setProviderName(QStringLiteral("DtsPBiEmple"));
    // No command text is set here, so there are no markers to make parameters from. They have to
    // be created by name and with the type the provider's query expects.
    employee.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR")).setAsSmallInt(2);
    employee.Params().CreateParam(ftFloat, QStringLiteral("P_COD_EMPL")).setAsFloat(80123456);
    employee.Open();
    QCOMPARE(employee.FieldByName(QStringLiteral("APE_EMPL"))->AsString(), QStringLiteral("Ordóñez (Norte)"));

    // A date-time parameter.
    SClientDataSet since;
    since.setRemoteServer(m_connection.get());
    since.setProviderName(QStringLiteral("DtsPTemporal"));
    since.setCommandText(QStringLiteral("SELECT CAS_CONT FROM NM_TERET WHERE ACT_HORA >= :DESDE ORDER BY CAS_CONT"));
    // The comparison includes midnight of 9 May. The query names no company, which is why case
    // 3001 appears beside the requests of company 1.
    since.Params().ParamByName(QStringLiteral("DESDE")).setAsDateTime(QDateTime(QDate(2024, 5, 9), QTime(0, 0)));
    since.Open();
    QList<int> cases;
    for (; !since.Eof(); since.Next())
        cases << since.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger();
    QCOMPARE(cases, (QList<int>{1008, 1009, 3001}));
}

void tst_SClientDataSet::fetchesInPackets()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    // With 25 rows the packets hold 10, 10 and 5, so the steps below cross both borders.
    ds.setPacketRecords(10);
    ds.setCommandText(numbers(25));
    // The spy is set before the open, so the single signal counted later shows that the opening
    // packet is not announced, only those that follow.
    QSignalSpy fetched(&ds, &SClientDataSet::RowsFetched);
    ds.Open();
    QCOMPARE(ds.FetchedCount(), 10);
    QVERIFY(ds.CanFetchMore());
    // Nine moves lead from row 1 to row 10, the last row already held, so nothing more is fetched.
    for (int i = 1; i < 10; ++i)
        ds.Next();
    QCOMPARE(ds.FetchedCount(), 10);
    ds.Next();   // past what was fetched
    QCOMPARE(ds.FetchedCount(), 20);
    QCOMPARE(ds.RecNo(), 11);
    QCOMPARE(ds.Fields().at(0)->AsInteger(), 11);
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(fetched.at(0).at(0).toInt(), 10);

    // A jump beyond the 20 rows held fetches what is needed to reach row 23; the third packet is
    // also the last.
    ds.setRecNo(23);
    QCOMPARE(ds.Fields().at(0)->AsInteger(), 23);
    QCOMPARE(ds.RecordCount(), 25);
    QVERIFY(!ds.CanFetchMore());
    ds.Last();
    QCOMPARE(ds.Fields().at(0)->AsInteger(), 25);
    QVERIFY(ds.Eof());
    // Record numbers run from 1 to 25; a number past the end throws instead of stopping at the
    // last row.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.setRecNo(26));

    // A result that ends exactly at a packet's end.
    ds.Close();
    // Both packets come full, so no short packet marks the end. The walk still has to count 20
    // rows, and the failed last move must leave the record number at 20.
    ds.setCommandText(numbers(20));
    ds.Open();
    int seen = 0;
    for (; !ds.Eof(); ds.Next())
        ++seen;
    QCOMPARE(seen, 20);
    QCOMPARE(ds.RecNo(), 20);
}

// A data set closed before its last packet tells the server, which drops
// what it still holds for it: on PostgreSQL the cursor of its rows.
void tst_SClientDataSet::closeLetsTheServerGo()
{
    if (!ServerFixture::onPostgres())
        QSKIP("SQLite holds no cursor on a server");
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setPacketRecords(10);
    ds.setCommandText(numbers(25));
    SClientDataSet cursors;
    cursors.setRemoteServer(m_connection.get());
    cursors.setProviderName(QStringLiteral("DtsPNmTeret"));
    cursors.setPacketRecords(10);
    // The unnamed portal is the statement that runs the query.
    cursors.setCommandText(QStringLiteral("SELECT NAME FROM pg_cursors WHERE NAME <> ''"));
    ds.Open();
    cursors.Open();
    QCOMPARE(cursors.RecordCount(), 2);
    cursors.Close();
    ds.Close();
    cursors.Open();
    QCOMPARE(cursors.RecordCount(), 1);
}

void tst_SClientDataSet::movesFireAfterScroll()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    // Four rows in packets of two make the moves below cross a packet border.
    ds.setPacketRecords(2);
    ds.setCommandText(numbers(4));
    QList<int> scrolls;
    ds.AfterScroll = [&](SClientDataSet *d) { scrolls << d->Fields().at(0)->AsInteger(); };
    int opened = 0;
    // AfterOpen has to come before the first AfterScroll, so the list is still empty here.
    ds.AfterOpen = [&](SClientDataSet *) { ++opened; QVERIFY(scrolls.isEmpty()); };

    ds.Open();
    QCOMPARE(opened, 1);
    // Opening counts as a move onto the first row.
    QCOMPARE(scrolls, QList<int>{1});
    // There is no row before the first, so the position stays and no scroll is recorded.
    ds.Prior();   // already first
    QVERIFY(ds.Bof());
    ds.Next();
    ds.Next();
    ds.Next();
    // Standing on the last row is not yet the end: Eof turns true only when the next move finds no
    // row.
    QVERIFY(!ds.Eof());
    ds.Next();   // no fifth row: no move
    QVERIFY(ds.Eof());
    // The failed move left row 4 current, so this goes to row 3.
    ds.Prior();
    ds.First();
    ds.Last();
    ds.setRecNo(2);
    // In order: the open gives 1, three moves give 2, 3 and 4, Prior gives 3, First 1, Last 4 and
    // the jump 2. The two moves that found no row added nothing.
    QCOMPARE(scrolls, (QList<int>{1, 2, 3, 4, 3, 1, 4, 2}));
}

void tst_SClientDataSet::emptyResultScrollsNowhere()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(QStringLiteral("SELECT CAS_CONT FROM NM_TERET WHERE CAS_CONT = :C"));
    // No case has this number, so the result has its column but no rows.
    ds.Params().ParamByName(QStringLiteral("C")).setAsInteger(-1);
    int scrolls = 0;
    ds.AfterScroll = [&](SClientDataSet *) { ++scrolls; };
    ds.Open();
    QVERIFY(ds.IsEmpty());
    QVERIFY(ds.Eof());
    QVERIFY(ds.Bof());
    // Zero means that there is no current row, as real record numbers start at 1.
    QCOMPARE(ds.RecNo(), 0);
    ds.Next();
    ds.First();
    ds.Last();
    QCOMPARE(scrolls, 0);
    // The field exists without a row and reads as null and zero, so handlers need no check for an
    // empty result before reading.
    QVERIFY(ds.FieldByName(QStringLiteral("CAS_CONT"))->IsNull());
    QCOMPARE(ds.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger(), 0);
    // With no current row there is nothing to edit, and the call throws.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Edit());
}

void tst_SClientDataSet::calculatesPerRow()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    TField *nomEmpl = ds.AddField(QStringLiteral("DtfNomEmpl"), ftString, 100, fkCalculated);
    TField *filingNumber = ds.AddField(QStringLiteral("DtfNroRadicado"), ftString, 15, fkCalculated);

    // The module's pattern: one lookup data set per table and one scratch
    // data set shared by every record calculation.
    SClientDataSet employee;
    employee.setRemoteServer(m_connection.get());
    employee.setProviderName(QStringLiteral("DtsPBiEmple"));
    employee.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    employee.Params().CreateParam(ftFloat, QStringLiteral("P_COD_EMPL"));
    employee.AddField(QStringLiteral("NOM_EMPL"), ftString, 25);
    employee.AddField(QStringLiteral("APE_EMPL"), ftString, 25);
    employee.AddField(QStringLiteral("COD_INTE"), ftString, 10);
    SClientDataSet scratch;
    scratch.setRemoteServer(m_connection.get());
    scratch.setProviderName(QStringLiteral("DtsPTemporal"));

    QList<int> calculated;
    ds.OnCalcFields = [&](SClientDataSet *d) {
        QCOMPARE(d->State(), dsCalcFields);
        QVERIFY(nomEmpl->IsNull());   // starts empty on every calculation
        calculated << d->FieldByName(QStringLiteral("CAS_CONT"))->AsInteger();
        employee.Close();
        employee.Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(1);
        employee.Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsFloat(
            d->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat());
        employee.Open();
        nomEmpl->setAsString(employee.FieldByName(QStringLiteral("NOM_EMPL"))->AsString() + u' '
                             + employee.FieldByName(QStringLiteral("APE_EMPL"))->AsString());
        scratch.Close();
        scratch.setCommandText(QString());
        scratch.setCommandText(kRegistry);
        scratch.Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsInteger(1);
        scratch.Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsInteger(
            d->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger());
        scratch.Params().ParamByName(QStringLiteral("P_RMT_REGI")).setAsInteger(
            d->FieldByName(QStringLiteral("CAS_CONT"))->AsInteger());
        scratch.Params().ParamByName(QStringLiteral("P_COD_PROG")).setAsString(QStringLiteral("VZelvano"));
        scratch.Open();
        filingNumber->setAsString(scratch.FieldByName(QStringLiteral("LOG_IDFL"))->AsString());
    };

    ds.Open();
    QCOMPARE(calculated, QList<int>{1001});
    QCOMPARE(nomEmpl->AsString(), QStringLiteral("José Luis Muñoz Rincón"));
    QCOMPARE(filingNumber->AsString(), QStringLiteral("RAD-2024-000145"));

    // Reading other rows for display calculates each once and keeps its values.
    QCOMPARE(ds.DisplayText(2, nomEmpl), QStringLiteral("Ángela María Castaño Peñaloza"));
    QCOMPARE(ds.DisplayText(3, filingNumber), QStringLiteral("RAD-2024-000098"));
    QCOMPARE(ds.DisplayText(4, filingNumber), QString());      // 1004's entry is another program's
    QCOMPARE(ds.DisplayText(9, nomEmpl), QStringLiteral(" "));  // applicant without employee row
    QCOMPARE(ds.DisplayText(2, filingNumber), QStringLiteral("RAD-2024-000152"));
    QCOMPARE(ds.DisplayText(1, nomEmpl), QStringLiteral("José Luis Muñoz Rincón"));
    QCOMPARE(calculated, (QList<int>{1001, 1002, 1003, 1004, 1009}));
    // The current row was not disturbed by the display reads.
    QCOMPARE(ds.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger(), 1001);
    QCOMPARE(filingNumber->AsString(), QStringLiteral("RAD-2024-000145"));

    ds.Next();
    QCOMPARE(filingNumber->AsString(), QStringLiteral("RAD-2024-000152"));
    QCOMPARE(calculated.size(), 5);

    // A field change while editing recalculates the edited record only.
    ds.Edit();
    ds.FieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(80123456);
    QCOMPARE(nomEmpl->AsString(), QStringLiteral("Camilo Ordóñez Quiñones"));
    QCOMPARE(ds.DisplayText(1, nomEmpl), QStringLiteral("José Luis Muñoz Rincón"));
    ds.Cancel();
    QCOMPARE(nomEmpl->AsString(), QStringLiteral("Ángela María Castaño Peñaloza"));
}

void tst_SClientDataSet::opensManyRowsCalculatingOnlyWhatIsShown()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.AddField(QStringLiteral("I"), ftInteger);
    TField *twice = ds.AddField(QStringLiteral("DOBLE"), ftInteger, 0, fkCalculated);
    int calculations = 0;
    ds.OnCalcFields = [&](SClientDataSet *d) {
        ++calculations;
        twice->setAsInteger(2 * d->FieldByName(QStringLiteral("I"))->AsInteger());
    };
    ds.setCommandText(numbers(100000));
    ds.Open();
    // No packet size is set, so the open fetches all rows at once.
    QCOMPARE(ds.FetchedCount(), 100000);
    // Fetching does not calculate: of 100000 rows only the current one has been through the
    // handler.
    QCOMPARE(calculations, 1);
    // Row 1 was calculated at the open, so twenty rows shown add nineteen runs and the total is
    // 20.
    for (int recNo = 1; recNo <= 20; ++recNo)
        QCOMPARE(ds.Value(recNo, twice).toInt(), 2 * recNo);
    QCOMPARE(calculations, 20);
    // The last row costs one more run, however many rows lie between.
    QCOMPARE(ds.DisplayText(100000, twice), QStringLiteral("200000"));
    QCOMPARE(calculations, 21);
}

// While a row is edited its calculation runs again only for a change of a
// field that a calculation has read since the open, on whichever path it
// took; a post keeps the values the edit left.
void tst_SClientDataSet::calculatesAgainOnlyForAFieldACalculationRead()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    TField *label = ds.AddField(QStringLiteral("ETIQUETA"), ftString, 60, fkCalculated);
    int calculations = 0;
    // The entity is read only for a pending request.
    ds.OnCalcFields = [&](SClientDataSet *d) {
        ++calculations;
        QString text = d->FieldByName(QStringLiteral("EST_SOLI"))->AsString();
        // The condition makes the set of fields read depend on the data. COD_ENTI joins it only
        // once a row with status P is calculated, and the checks below rely on that.
        if (text == QLatin1String("P"))
            text += u' ' + d->FieldByName(QStringLiteral("COD_ENTI"))->AsString();
        label->setAsString(text);
    };
    // The replacement works on a copy of the shared text and narrows it to case 1003, whose status
    // A keeps the handler away from COD_ENTI.
    ds.setCommandText(QString(kRequests).replace(QStringLiteral("WHERE A.COD_EMPR = 1"),
                                                 QStringLiteral("WHERE A.COD_EMPR = 1 AND A.CAS_CONT = 1003")));
    ds.Open();
    QCOMPARE(calculations, 1);
    QCOMPARE(label->AsString(), QStringLiteral("A"));

    // Which fields the controls are told changed.
    QList<TField *> changed;
    connect(&ds, &SClientDataSet::FieldChanged, this, [&changed](TField *field) { changed << field; });
    ds.Edit();
    // The handler has read neither this field nor the next since the open, so both changes leave
    // the count at 1. The 40 is still kept in the row and appears in the label once the status
    // changes.
    ds.FieldByName(QStringLiteral("COD_ENTI"))->setAsInteger(40);
    ds.FieldByName(QStringLiteral("MOT_RECH"))->setAsString(QStringLiteral("Sin soporte."));
    QCOMPARE(calculations, 1);
    QCOMPARE(changed, (QList<TField *>{ds.FieldByName(QStringLiteral("COD_ENTI")), ds.FieldByName(QStringLiteral("MOT_RECH"))}));
    changed.clear();
    // The status has been read, so this change runs the handler a second time. It now takes the
    // other branch, reads the entity 40 and makes the label P 40.
    ds.FieldByName(QStringLiteral("EST_SOLI"))->setAsString(QStringLiteral("P"));
    QCOMPARE(calculations, 2);
    QCOMPARE(label->AsString(), QStringLiteral("P 40"));
    // The changed field is announced first and the label it altered after it, so controls showing
    // the label also learn of the change.
    QCOMPARE(changed, (QList<TField *>{ds.FieldByName(QStringLiteral("EST_SOLI")), label}));
    // Read now on this path, the entity calculates again.
    ds.FieldByName(QStringLiteral("COD_ENTI"))->setAsInteger(30);
    QCOMPARE(calculations, 3);
    QCOMPARE(label->AsString(), QStringLiteral("P 30"));
    // The label returns to A without a new run: the count is still 3 after the post below.
    ds.Cancel();
    QCOMPARE(label->AsString(), QStringLiteral("A"));

    ds.Edit();
    // The description is never read by the handler, so neither this change nor the post
    // calculates.
    ds.FieldByName(QStringLiteral("DES_CRIP"))->setAsString(QStringLiteral("Retiro definitivo."));
    ds.Post();
    QCOMPARE(calculations, 3);
    QCOMPARE(label->AsString(), QStringLiteral("A"));
    QCOMPARE(storedText(m_server, 1003, QStringLiteral("DES_CRIP")), QStringLiteral("Retiro definitivo."));
}

// A packet may carry columns that no field reads: the withdrawal reason's
// name here, joined in by the text that BeforeOpen gives the data set. A
// calculation reads them for a row as it came, also while that row is edited
// (each field's old value beside its new one), and no longer once the row
// has been posted; a column the packets do not have is named.
void tst_SClientDataSet::packetColumnsBesideTheFields()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    TField *label = ds.AddField(QStringLiteral("ETIQUETA"), ftString, 60, fkCalculated);
    TField *entity = ds.FieldByName(QStringLiteral("COD_ENTI"));
    const QString withReasons =
        QString(kRequests)
            .replace(QStringLiteral(" FROM NM_TERET A"),
                     QStringLiteral(", M.NOM_RETI AS RET_NOM_RETI FROM NM_TERET A LEFT JOIN NM_MRETI M"
                                    " ON M.COD_EMPR = A.COD_EMPR AND M.COD_RETI = A.COD_RETI"));
    ds.BeforeOpen = [&withReasons](SClientDataSet *d) { d->setCommandText(withReasons); };
    ds.OnCalcFields = [&](SClientDataSet *d) {
        if (!d->RowAsFetched()) {
            label->setAsString(QStringLiteral("posted ") + entity->AsString());
            return;
        }
        const QVariant reason = d->PacketValue(QStringLiteral("ret_nom_reti"));
        label->setAsString((reason.isNull() ? QStringLiteral("-") : reason.toString()) + u' '
                           + entity->OldValue().toString() + QStringLiteral("->") + entity->AsString());
    };

    ds.Open();
    QCOMPARE(ds.CommandText(), withReasons);
    QCOMPARE(label->AsString(), QStringLiteral("Compra de vivienda 10->10"));
    QCOMPARE(ds.DisplayText(8, label), QStringLiteral("- ->"));   // 1008: no reason, no entity
    QCOMPARE(ds.PacketValue(QStringLiteral("RET_NOM_RETI")), QVariant(QStringLiteral("Compra de vivienda")));
    try {
        ds.PacketValue(QStringLiteral("NO_ESTA"));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("NO_ESTA")), qPrintable(e.Message()));
    }

    ds.Edit();
    entity->setAsInteger(40);
    QCOMPARE(entity->OldValue(), QVariant(10));
    QCOMPARE(label->AsString(), QStringLiteral("Compra de vivienda 10->40"));
    ds.Post();
    QVERIFY(!ds.RowAsFetched());
    QCOMPARE(entity->OldValue(), QVariant(40));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.PacketValue(QStringLiteral("RET_NOM_RETI")));
    ds.Edit();
    entity->setAsInteger(30);
    QCOMPARE(label->AsString(), QStringLiteral("posted 30"));
    ds.Cancel();
    QCOMPARE(label->AsString(), QStringLiteral("Compra de vivienda 10->40"));
    QCOMPARE(ds.DisplayText(2, label), QStringLiteral("Educación superior 20->20"));
}

// An Open whose provider cannot answer its query reads through the fallback
// provider, where there is one; without one, or when that one cannot either,
// the open fails with the provider's own error.
void tst_SClientDataSet::fallbackProviderReadsWhatTheProviderCannot()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPNoExiste"));
    ds.setCommandText(QStringLiteral("SELECT COD_RETI FROM NM_MRETI WHERE COD_EMPR = 1 ORDER BY COD_RETI"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Open());
    QVERIFY(!ds.Active());

    ds.setFallbackProvider(QStringLiteral("DtsPTemporal"));
    ds.Open();
    QCOMPARE(ds.ProviderName(), QStringLiteral("DtsPTemporal"));
    QCOMPARE(ds.RecordCount(), 4);
    ds.Close();

    ds.setProviderName(QStringLiteral("DtsPNoExiste"));
    ds.setCommandText(QStringLiteral("SELECT NO_ESTA FROM NM_MRETI"));
    try {
        ds.Open();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("DtsPTemporal")), qPrintable(e.Message()));
    }
    QVERIFY(!ds.Active());
}

// The queries a calculation sends through another data set reach the server
// once per text and parameter values while the calculating data set stays
// open; the same query outside a calculation always reaches it. Closing,
// opening and posting forget what was asked, and a lookup that failed is
// asked again.
void tst_SClientDataSet::calculationLookupsAreAskedOncePerOpen()
{
    // The failure hook belongs to the concrete server class, so the cast has to succeed before the
    // test can count requests.
    auto *server = dynamic_cast<TZelvanoServer *>(&m_connection->AppServer());
    QVERIFY(server);
    QStringList asked;
    QString failing;
    // The hook sees every operation; the filter keeps only record requests for the employee
    // provider, so the requests of the calculating data set itself are not counted.
    server->setFailureInjector([&](const QString &operation, const QString &detail) {
        if (operation != QLatin1String("GetRecords") || detail != QLatin1String("DtsPBiEmple"))
            return;
        asked << detail;
        // The exchange empties failing before the throw, so one setting makes exactly one request
        // fail.
        if (!std::exchange(failing, QString()).isEmpty())
            throw EDatabaseError(QStringLiteral("falla inyectada"));
    });
    // The hook refers to the two local variables above. The guard is declared after them, so it
    // removes the hook before they are destroyed, also when a check ends the test early.
    auto stop = qScopeGuard([server] { server->setFailureInjector({}); });

    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    TField *name = ds.AddField(QStringLiteral("DtfNomEmpl"), ftString, 100, fkCalculated);
    SClientDataSet employee;
    employee.setRemoteServer(m_connection.get());
    employee.setProviderName(QStringLiteral("DtsPBiEmple"));
    employee.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    employee.Params().CreateParam(ftFloat, QStringLiteral("P_COD_EMPL"));
    employee.AddField(QStringLiteral("NOM_EMPL"), ftString, 25);
    // Used inside the calculation and directly by the test, so the same query can be compared in
    // both situations.
    const auto lookUp = [&employee](double code) {
        employee.Close();
        employee.Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(1);
        employee.Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsFloat(code);
        employee.Open();
        return employee.FieldByName(QStringLiteral("NOM_EMPL"))->AsString();
    };
    ds.OnCalcFields = [&](SClientDataSet *d) {
        name->setAsString(lookUp(d->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat()));
    };

    // 1001 and 1005 have the same applicant, 1002 and 1006 another.
    ds.Open();
    // The open asked for the applicant of record 1, and record 5 has the same one. Record 2 brings
    // the second request and record 6 reuses its answer, which makes 2.
    QCOMPARE(ds.DisplayText(5, name), QStringLiteral("José Luis"));
    QCOMPARE(ds.DisplayText(2, name), QStringLiteral("Ángela María"));
    QCOMPARE(ds.DisplayText(6, name), QStringLiteral("Ángela María"));
    QCOMPARE(asked.size(), 2);
    // The same code as in record 1, but outside a calculation: the kept answer is not used and the
    // count goes to 3.
    QCOMPARE(lookUp(1032456789), QStringLiteral("José Luis"));
    QCOMPARE(asked.size(), 3);

    ds.Edit();
    // Both codes were already asked for since the open, so changing to the other applicant and
    // back sends nothing.
    ds.FieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(1020304050);
    ds.FieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(1032456789);
    QCOMPARE(asked.size(), 3);
    ds.FieldByName(QStringLiteral("DES_CRIP"))->setAsString(QStringLiteral("Cuota inicial."));
    // The post forgets the kept answers, so the code set in the next edit is asked for again and
    // makes the fourth request.
    ds.Post();
    ds.Edit();
    ds.FieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(1020304050);
    QCOMPARE(asked.size(), 4);
    ds.Cancel();

    ds.Close();
    // Closing and opening also forget, so the first row's lookup is the fifth request.
    ds.Open();
    QCOMPARE(name->AsString(), QStringLiteral("José Luis"));
    QCOMPARE(asked.size(), 5);

    // A failed lookup leaves the field empty and is not kept.
    failing = QStringLiteral("once");
    QCOMPARE(ds.DisplayText(2, name), QString());
    QCOMPARE(asked.size(), 6);
    // Record 6 needs the same applicant as record 2. Had the failure been kept as an answer, this
    // name would be empty too; instead a seventh request succeeds.
    QCOMPARE(ds.DisplayText(6, name), QStringLiteral("Ángela María"));
    QCOMPARE(asked.size(), 7);
}

// A kept lookup answers only the same provider, text and parameters: the
// same names, declared types and values of the same type and clock.
void tst_SClientDataSet::lookupCacheKeepsOnlyExactlyTheSameQuery_data()
{
    QTest::addColumn<TParamList>("second");
    QTest::addColumn<bool>("kept");
    const auto param = [](const char *name, QMetaType::Type type, const QVariant &value) {
        return TParamValue{QString::fromLatin1(name), type, value};
    };
    // The value is wrapped as a real 16-bit number, because a plain 5 would be stored as an int
    // and count as another query.
    const TParamValue code = param("P_COD", QMetaType::Short, QVariant::fromValue(qint16(5)));
    const TParamValue day = param("P_DIA", QMetaType::QDateTime, QVariant(NaiveDateTime(QDate(2024, 3, 31), QTime(2, 30))));
    QTest::newRow("the same") << TParamList{code, day} << true;
    // The declared type agrees and only the value is missing, so a null must not be answered with
    // the result for a real date.
    QTest::newRow("null of the same type")
        << TParamList{code, param("P_DIA", QMetaType::QDateTime, QVariant(QMetaType::fromType<QDateTime>()))} << false;
    QTest::newRow("the number as a double") << TParamList{param("P_COD", QMetaType::Double, 5.0), day} << false;
    // Name, declared type and number all agree; only the type inside the QVariant differs.
    // Comparing two QVariants with == would call them equal, so the cache has to compare the types
    // as well.
    QTest::newRow("the number as an int")
        << TParamList{param("P_COD", QMetaType::Short, QVariant(5)), day} << false;
    QTest::newRow("another name") << TParamList{param("P_COE", QMetaType::Short, QVariant::fromValue(qint16(5))), day}
                                  << false;
    // 03:30 at an offset of 3600 seconds is 02:30 UTC. QDateTime's own comparison looks at the
    // instant, so equality alone would not tell the two clocks apart.
    QTest::newRow("the same instant on another clock")
        << TParamList{code, param("P_DIA", QMetaType::QDateTime,
                                  QVariant(QDateTime(QDate(2024, 3, 31), QTime(3, 30), Qt::OffsetFromUTC, 3600)))}
        << false;
    QTest::newRow("one parameter less") << TParamList{code} << false;
}

void tst_SClientDataSet::lookupCacheKeepsOnlyExactlyTheSameQuery()
{
    QFETCH(TParamList, second);
    QFETCH(bool, kept);
    const TParamList first{
        TParamValue{QStringLiteral("P_COD"), QMetaType::Short, QVariant::fromValue(qint16(5))},
        TParamValue{QStringLiteral("P_DIA"), QMetaType::QDateTime,
                    QVariant(NaiveDateTime(QDate(2024, 3, 31), QTime(2, 30)))}};
    const QString text = QStringLiteral("SELECT * FROM NM_ENTID WHERE COD_EMPR = :P_COD");
    int fetches = 0;
    // The packet is empty because only the number of calls matters: a call means that the cache
    // had no answer.
    const auto fetch = [&fetches] {
        ++fetches;
        return TDataPacket{};
    };
    TLookupCache cache;
    cache.Get(QStringLiteral("DtsPTemporal"), text, first, fetch);
    cache.Get(QStringLiteral("DtsPTemporal"), text, second, fetch);
    // The first query is always fetched. The second adds a fetch only when it differs, giving 1 or
    // 2.
    QCOMPARE(fetches, kept ? 1 : 2);
    // Another provider with the same text, and then the same provider with one more blank in the
    // text, are both new queries. They add two fetches in either case: 1 becomes 3 and 2 becomes
    // 4.
    cache.Get(QStringLiteral("DtsPNmEntid"), text, first, fetch);
    cache.Get(QStringLiteral("DtsPTemporal"), text + QLatin1Char(' '), first, fetch);
    QCOMPARE(fetches, kept ? 3 : 4);
}

void tst_SClientDataSet::readsStoredValuesOfEveryType_data()
{
    QTest::addColumn<int>("recNo");   // 3: case 1003, 8: case 1008 (optional columns null)
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("postgres");
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // For expressions that both databases understand. The long text and the blob need a different
    // expression for each and are added without this helper.
    const auto column = [](const char *name, int recNo, const char *expr, TFieldType type, int size,
                           const QVariant &value, const QString &text) {
        QTest::newRow(name) << recNo << QString::fromLatin1(expr) << QString::fromLatin1(expr) << type << size
                            << value << text;
    };
    const QDateTime stamp = NaiveDateTime(QDate(2024, 4, 18), QTime(16, 20, 41));
    column("integer", 3, "A.CAS_CONT", ftInteger, 0, QVariant(1003), QStringLiteral("1003"));
    column("small integer", 3, "A.COD_ENTI", ftSmallint, 0, QVariant(30), QStringLiteral("30"));
    column("null small integer", 8, "A.COD_ENTI", ftSmallint, 0, QVariant(), QString());
    // The declared type decides what is read: the same stored 30 comes as an integer in the row
    // for the small integer and as a double here.
    column("small integer as float", 3, "A.COD_ENTI", ftFloat, 0, QVariant(30.0), QStringLiteral("30"));
    column("null as float", 8, "A.COD_ENTI", ftFloat, 0, QVariant(), QString());
    column("float", 3, "A.VAL_MONT", ftFloat, 0, QVariant(21350000.0), QStringLiteral("21350000"));
    column("whole float as integer", 3, "A.COD_EMPL", ftInteger, 0, QVariant(80123456), QStringLiteral("80123456"));
    column("fixed text", 3, "A.EST_SOLI", ftFixedChar, 1, QVariant(QStringLiteral("A")), QStringLiteral("A"));
    // The declared size of 4 pads the single stored letter with three blanks.
    column("fixed text padded", 3, "A.EST_SOLI", ftFixedChar, 4, QVariant(QStringLiteral("A   ")),
           QStringLiteral("A   "));
    column("null fixed text", 8, "A.TIP_RETI", ftFixedChar, 1, QVariant(), QString());
    column("text", 3, "A.NOM_BEPA", ftString, 100, QVariant(QStringLiteral("Camilo Ordóñez Quiñones")),
           QStringLiteral("Camilo Ordóñez Quiñones"));
    column("null text", 8, "A.NOM_BEPA", ftString, 100, QVariant(), QString());
    // Empty text is a value and not a null: the expected QVariant holds a string, unlike the bare
    // QVariant() of the null rows.
    column("empty text", 3, "''", ftString, 10, QVariant(QString()), QString());
    column("date-time", 3, "A.ACT_HORA", ftDateTime, 0, QVariant(stamp), QStringLiteral("18/04/2024 16:20:41"));
    // A time of exactly midnight is left out of the text, so the date stands alone.
    column("date-time at midnight", 3, "A.FEC_DOCU", ftDateTime, 0, QVariant(NaiveDateTime(QDate(2024, 4, 10))),
           QStringLiteral("10/04/2024"));
    column("last date", 3, "A.FEC_LEGA", ftDateTime, 0, QVariant(NaiveDateTime(QDate(9999, 12, 31))),
           QStringLiteral("31/12/9999"));
    column("null date-time", 8, "A.FEC_LEGA", ftDateTime, 0, QVariant(), QString());
    // The expected text is built with QVariant's own conversion, as the text field does not use
    // the display form with slashes.
    column("date-time as text", 3, "A.ACT_HORA", ftString, 30, QVariant(QVariant(stamp).toString()),
           QVariant(stamp).toString());
    const QString longText(8000, u'ñ');
    // SQLite has no REPEAT, so the text is built from zero bytes: 4000 of them give 8000
    // hexadecimal zeros, each replaced by one letter. Both expressions yield the same 8000
    // characters.
    QTest::newRow("long text") << 3 << QStringLiteral("REPLACE(HEX(ZEROBLOB(4000)), '0', 'ñ')")
                               << QStringLiteral("REPEAT('ñ', 8000)") << ftMemo << 0 << QVariant(longText) << longText;
    // The bytes are the UTF-8 form of the text, and the memo field has to turn them back into
    // characters.
    QTest::newRow("blob") << 3 << QStringLiteral("CAST('Año 2024' AS BLOB)")
                          << QStringLiteral("CONVERT_TO('Año 2024', 'UTF8')") << ftMemo << 0
                          << QVariant(QStringLiteral("Año 2024")) << QStringLiteral("Año 2024");
}

// Every type as a persistent field reads it, from a row in a later packet.
void tst_SClientDataSet::readsStoredValuesOfEveryType()
{
    QFETCH(int, recNo);
    QFETCH(QString, sqlite);
    QFETCH(QString, postgres);
    QFETCH(TFieldType, type);
    QFETCH(int, size);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    // With two rows a packet, record 3 opens the second packet and record 8 closes the fourth.
    ds.setPacketRecords(2);
    TField *field = ds.AddField(QStringLiteral("V"), type, size);
    // The alias ties the expression of each row to the one declared field V, whatever its source
    // column is.
    ds.setCommandText(QStringLiteral("SELECT %1 AS V, A.CAS_CONT FROM NM_TERET A WHERE A.COD_EMPR = 1"
                                     " ORDER BY A.CAS_CONT").arg(ServerFixture::onPostgres() ? postgres : sqlite));
    ds.Open();
    const QVariant read = ds.Value(recNo, field);
    QCOMPARE(read.isNull(), value.isNull());
    QCOMPARE(read.toString(), value.toString());
    // Equal text is not enough, since 30 as an integer and as a double read alike. For nulls this
    // also asks for a bare QVariant and not a null that carries a type.
    QCOMPARE(read.metaType(), value.metaType());
    if (value.typeId() == QMetaType::QDateTime)
        QCOMPARE(read.toDateTime(), value.toDateTime());
    QCOMPARE(ds.DisplayText(recNo, field), text);
    // The same value as the current row, and after the rows around it were read.
    ds.setRecNo(recNo);
    QCOMPARE(field->Value(), read);
    QCOMPARE(field->IsNull(), value.isNull());
    // Both neighbours exist among the nine rows. Reading them must not replace the value of the
    // current row, as it would if one buffer served all of them.
    ds.DisplayText(recNo - 1, field);
    ds.DisplayText(recNo + 1, field);
    QCOMPARE(field->DisplayText(), text);
}

// A fixed text stored shorter than its column comes padded to the column's size.
void tst_SClientDataSet::blankFixedTextIsPadded()
{
    m_server.exec(*m_connection, QStringLiteral("UPDATE NM_TERET SET TIP_RETI = '' WHERE COD_EMPR = 1 AND CAS_CONT = 1003"));
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(QStringLiteral("SELECT TIP_RETI, EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 ORDER BY CAS_CONT"));
    ds.setPacketRecords(2);
    ds.Open();
    const TField *kind = ds.FieldByName(QStringLiteral("TIP_RETI"));
    // The field was made from the column and reports plain text, yet its values are still padded
    // to the column's width: the empty text stored above reads as one blank.
    QCOMPARE(kind->DataType(), ftString);
    QCOMPARE(ds.Value(3, kind), QVariant(QStringLiteral(" ")));
    QCOMPARE(ds.Value(2, kind), QVariant(QStringLiteral("P")));
    QCOMPARE(ds.Value(3, ds.FieldByName(QStringLiteral("EST_SOLI"))), QVariant(QStringLiteral("A")));
}

// Last makes the last row current with its number and calculates only that
// row; the rows it passed are read when shown.
void tst_SClientDataSet::lastReadsOnlyTheLastRow()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    // 1050 rows need eleven packets, the last of them with 50 rows.
    ds.setPacketRecords(100);
    TField *number = ds.AddField(QStringLiteral("I"), ftInteger);
    TField *twice = ds.AddField(QStringLiteral("DOBLE"), ftInteger, 0, fkCalculated);
    QList<int> calculated;
    ds.OnCalcFields = [&](SClientDataSet *d) {
        calculated << number->AsInteger();
        twice->setAsInteger(2 * d->FieldByName(QStringLiteral("I"))->AsInteger());
    };
    ds.setCommandText(numbers(1050));
    ds.Open();
    // Counting learns the total without moving: the current row is still the first and nothing
    // else was calculated.
    QCOMPARE(ds.RecordCount(), 1050);
    QCOMPARE(ds.RecNo(), 1);
    QCOMPARE(calculated, QList<int>{1});

    // Closed and opened again so that Last starts with the first packet only; the list is cleared
    // to leave out the earlier open.
    ds.Close();
    calculated.clear();
    ds.Open();
    ds.Last();
    QCOMPARE(ds.RecNo(), 1050);
    QVERIFY(ds.Eof());
    QVERIFY(!ds.CanFetchMore());
    QCOMPARE(ds.FetchedCount(), 1050);
    QCOMPARE(number->AsInteger(), 1050);
    QCOMPARE(twice->AsInteger(), 2100);
    // Of all the rows fetched on the way, only the first, from the open, and the last went through
    // the handler.
    QCOMPARE(calculated, (QList<int>{1, 1050}));
    ds.Prior();
    QCOMPARE(ds.RecNo(), 1049);
    QCOMPARE(twice->AsInteger(), 2098);
    // Record 101 is the first of the second packet. Asking for a stored value calculates the row
    // too, which is why 101 appears in the list below.
    QCOMPARE(ds.Value(101, number).toInt(), 101);   // across a packet's start
    QCOMPARE(ds.Value(100, twice).toInt(), 200);
    ds.First();
    QVERIFY(ds.Bof());
    QCOMPARE(number->AsInteger(), 1);
    QCOMPARE(calculated, (QList<int>{1, 1050, 1049, 101, 100}));
    QCOMPARE(ds.RecordCount(), 1050);
    // The last row was calculated before, so coming back to it adds no run and the count stays at
    // five.
    ds.setRecNo(1050);
    QCOMPARE(twice->AsInteger(), 2100);
    QCOMPARE(calculated.size(), 5);
}

// What fetched rows hold stays near what their values take in a database
// record: a case number, a date-time, two short texts, an amount and a null
// take about 85 bytes in a SQLite record.
void tst_SClientDataSet::fetchedRowsTakeAboutTheirStoredSize()
{
    constexpr int count = 50000;
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    // The number list is joined with the single row of case 1001, which repeats its values for
    // every number and makes the rows equal in size.
    ds.setCommandText(QStringLiteral(
        "SELECT X.I, A.ACT_HORA, A.NRO_CONT, A.VAL_MONT, A.NOM_BEPA, A.FEC_FINA FROM (WITH RECURSIVE N(I) AS"
        " (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) SELECT I FROM N) X, NM_TERET A"
        " WHERE A.COD_EMPR = 1 AND A.CAS_CONT = 1001 ORDER BY X.I").arg(count));
    // Held memory: the heap's blocks and the blocks mapped on their own.
    const auto held = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks) + double(info.hblkhd);
    };
    // Taken right before and right after the open, so only what the open leaves allocated is
    // divided among the rows.
    const double before = held();
    ds.Open();
    const double after = held();
    // The division below is only right when every row is already held.
    QCOMPARE(ds.FetchedCount(), count);
    const double perRow = (after - before) / count;
    // The limit leaves about 43 bytes a row above the record size of 85; for 50000 rows it allows
    // 6.4 million bytes in all.
    QVERIFY2(perRow <= 128, qPrintable(QStringLiteral("%1 bytes per row").arg(perRow)));
    // Reads the last row back, so the low figure cannot come from rows that were never kept.
    QCOMPARE(ds.Value(count, ds.FieldByName(QStringLiteral("NOM_BEPA"))).toString(),
             QStringLiteral("Constructora Las Acacias S.A.S."));
}

// A stored row in a later packet edited, cancelled, posted and restored: the
// row shows each outcome, and the rows beside it keep theirs.
void tst_SClientDataSet::editPostCancelRestoreAcrossPackets()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    ds.setPacketRecords(2);
    ds.Open();
    ds.setRecNo(3);   // case 1003, the second packet's first row
    TField *desc = ds.FieldByName(QStringLiteral("DES_CRIP"));
    TField *user = ds.FieldByName(QStringLiteral("ACT_USUA"));
    const QString before = QStringLiteral("Retiro definitivo por terminación del contrato.");
    QCOMPARE(desc->AsString(), before);
    // A snapshot taken before any edit; it is put back at the end, after the row has been posted
    // with other values.
    const SClientDataSet::TRecordValues saved = ds.CurrentRecordValues();

    ds.Edit();
    desc->setAsString(QStringLiteral("descartado"));
    // Display reads by record number show the typed value while the edit is still open.
    QCOMPARE(ds.DisplayText(3, desc), QStringLiteral("descartado"));
    ds.Cancel();
    QCOMPARE(desc->AsString(), before);
    QCOMPARE(ds.DisplayText(3, desc), before);

    ds.Edit();
    desc->setAsString(QStringLiteral("Retiro aprobado"));
    ds.Post();
    QCOMPARE(desc->AsString(), QStringLiteral("Retiro aprobado"));
    // The post stamps the user although the test never set this field, and the row held here shows
    // the stamp without being read again.
    QCOMPARE(user->AsString(), QStringLiteral("PRUEBAS"));
    QCOMPARE(storedText(m_server, 1003, QStringLiteral("DES_CRIP")), QStringLiteral("Retiro aprobado"));
    // Leaves the edited row, so the reads below come from the rows held and not from the current
    // record. Records 2 and 4 sit on both sides and in different packets.
    ds.First();
    QCOMPARE(ds.DisplayText(3, desc), QStringLiteral("Retiro aprobado"));
    QCOMPARE(ds.DisplayText(2, desc), QStringLiteral("Matrícula del segundo semestre."));
    QCOMPARE(ds.DisplayText(4, desc), QStringLiteral("Cambio de cubierta y baño."));
    QCOMPARE(ds.DisplayText(3, ds.FieldByName(QStringLiteral("CAS_CONT"))), QStringLiteral("1003"));

    ds.setRecNo(3);
    // Puts all values back at once without an edit or a post, the stamped user included.
    ds.RestoreCurrentRecord(saved);
    QCOMPARE(desc->AsString(), before);
    QCOMPARE(user->AsString(), QStringLiteral("AGOMEZ"));
    ds.Next();
    QCOMPARE(desc->AsString(), QStringLiteral("Cambio de cubierta y baño."));
    QCOMPARE(ds.DisplayText(3, desc), before);
}

void tst_SClientDataSet::editPostCancel()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    QSignalSpy states(&ds, &SClientDataSet::StateChanged);
    ds.Open();
    locate(ds, 1008);
    // The open and the search are not part of what is counted later.
    states.clear();

    // Cancel: nothing written, the value read back.
    ds.Edit();
    ds.FieldByName(QStringLiteral("DES_CRIP"))->setAsString(QStringLiteral("descartado"));
    ds.Cancel();
    QCOMPARE(ds.FieldByName(QStringLiteral("DES_CRIP"))->AsString(), QString());
    QCOMPARE(storedText(m_server, 1008, QStringLiteral("DES_CRIP")), QString());

    // Post: the changed fields are stored, with the audit stamp.
    const QDateTime before = NaiveNow().addSecs(-1);
    ds.Edit();
    QCOMPARE(ds.State(), dsEdit);
    ds.FieldByName(QStringLiteral("DES_CRIP"))->setAsString(QStringLiteral("Retiro parcial para estudios"));
    ds.FieldByName(QStringLiteral("MOT_RECH"))->setAsString(QStringLiteral("Falta el soporte de matrícula"));
    int afterPost = 0;
    // Set between the edit and the post: the handler has to run once, after the row is stored.
    ds.AfterPost = [&](SClientDataSet *) { ++afterPost; };
    ds.Post();
    QCOMPARE(afterPost, 1);
    QCOMPARE(ds.State(), dsBrowse);
    // Two edits, one cancel and one post make four changes of state.
    QCOMPARE(states.count(), 4);
    QCOMPARE(ds.FieldByName(QStringLiteral("ACT_USUA"))->AsString(), QStringLiteral("PRUEBAS"));
    const QDateTime stamped = ds.FieldByName(QStringLiteral("ACT_HORA"))->AsDateTime();
    QVERIFY(stamped >= before && stamped <= NaiveNow());
    QCOMPARE(storedText(m_server, 1008, QStringLiteral("DES_CRIP")), QStringLiteral("Retiro parcial para estudios"));
    QCOMPARE(storedText(m_server, 1008, QStringLiteral("MOT_RECH")), QStringLiteral("Falta el soporte de matrícula"));
    QCOMPARE(storedText(m_server, 1008, QStringLiteral("ACT_USUA")), QStringLiteral("PRUEBAS"));

    // A second post of the same row starts from what the first stored, and
    // an audit user set by the caller is kept.
    ds.Edit();
    ds.FieldByName(QStringLiteral("EST_SOLI"))->setAsString(QStringLiteral("R"));
    ds.FieldByName(QStringLiteral("ACT_USUA"))->setAsString(QStringLiteral("AGOMEZ_LARGO"));   // cut to 8
    ds.Next();   // a move posts the pending edit
    QCOMPARE(storedText(m_server, 1008, QStringLiteral("EST_SOLI")), QStringLiteral("R"));
    QCOMPARE(storedText(m_server, 1008, QStringLiteral("ACT_USUA")), QStringLiteral("AGOMEZ_L"));
}

void tst_SClientDataSet::writeOutsideEditThrows()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    ds.Open();
    TField *state = ds.FieldByName(QStringLiteral("EST_SOLI"));
    // Without an edit the write is refused before it touches the value, so the field still reads
    // as stored.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, state->setAsString(QStringLiteral("A")));
    QCOMPARE(state->AsString(), QStringLiteral("P"));

    // A value of the wrong kind is refused and the typed value stays.
    ds.Edit();
    TField *amount = ds.FieldByName(QStringLiteral("VAL_MONT"));
    amount->setAsFloat(1500.5);
    // The text is converted before anything is replaced, so the amount typed before survives the
    // refused one.
    QVERIFY_THROWS_EXCEPTION(EConvertError, amount->setAsString(QStringLiteral("mil")));
    QCOMPARE(amount->AsFloat(), 1500.5);
    // A required field left empty stops the post with its label and loses nothing.
    ds.FieldByName(QStringLiteral("CAS_CONT"))->setDisplayLabel(QStringLiteral("Caso"));
    ds.FieldByName(QStringLiteral("CAS_CONT"))->Clear();
    try {
        ds.Post();
        QFAIL("no exception");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("'Caso'")), qPrintable(e.Message()));
    }
    // A refused post leaves the edit open with all typed values, so the user can complete the
    // field and post again.
    QCOMPARE(ds.State(), dsEdit);
    QCOMPARE(amount->AsFloat(), 1500.5);
    ds.Cancel();
    // The database's text for the amount is compared as a number, because its decimals may be
    // written differently.
    QCOMPARE(storedText(m_server, 1001, QStringLiteral("VAL_MONT")).toDouble(), 12500000.0);
}

void tst_SClientDataSet::postOfRowChangedMeanwhileKeepsTypedValues()
{
    SClientDataSet mine;
    declareRequests(mine, *m_connection);
    mine.Open();
    // The row has to be read before the other user stores his change; read later, it would already
    // hold the new values and the post would meet no conflict.
    locate(mine, 1002);

    // Another user changes and stores the same request first.
    auto otherConnection = m_server.connect();
    // The audit stamp takes its user from this process-wide value, so it is switched for the other
    // user's post and set back before the own edit starts.
    Globals().gStCodiUsua = QStringLiteral("OTRO");
    SClientDataSet theirs;
    declareRequests(theirs, *otherConnection);
    theirs.Open();
    locate(theirs, 1002);
    theirs.Edit();
    theirs.FieldByName(QStringLiteral("DES_CRIP"))->setAsString(QStringLiteral("Cambio del otro usuario"));
    theirs.Post();
    Globals().gStCodiUsua = QStringLiteral("PRUEBAS");

    mine.Edit();
    mine.FieldByName(QStringLiteral("DES_CRIP"))->setAsString(QStringLiteral("Mi cambio"));
    try {
        mine.Post();
        QFAIL("no exception");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("otro usuario")), qPrintable(e.Message()));
    }
    // The conflict is reported without ending the edit: the typed text stays in the field, while
    // the database keeps the other user's change and name.
    QCOMPARE(mine.State(), dsEdit);
    QCOMPARE(mine.FieldByName(QStringLiteral("DES_CRIP"))->AsString(), QStringLiteral("Mi cambio"));
    QCOMPARE(storedText(m_server, 1002, QStringLiteral("DES_CRIP")), QStringLiteral("Cambio del otro usuario"));
    QCOMPARE(storedText(m_server, 1002, QStringLiteral("ACT_USUA")), QStringLiteral("OTRO"));
    mine.Cancel();
}

void tst_SClientDataSet::dataSourceRelays()
{
    SClientDataSet ds;
    declareRequests(ds, *m_connection);
    TDataSource source;
    source.setDataSet(&ds);
    QSignalSpy data(&source, &TDataSource::DataChange);
    QSignalSpy state(&source, &TDataSource::StateChange);
    QSignalSpy update(&source, &TDataSource::UpdateData);
    ds.Open();
    QVERIFY(state.count() >= 1);
    data.clear();
    ds.Next();
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.at(0).at(0).value<TField *>(), nullptr);
    ds.Edit();
    TField *desc = ds.FieldByName(QStringLiteral("DES_CRIP"));
    data.clear();
    desc->setAsString(QStringLiteral("x"));
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.at(0).at(0).value<TField *>(), desc);
    ds.Post();
    QCOMPARE(update.count(), 1);

    // A close and an open while held reach the controls once, at the release.
    source.HoldChanges();
    data.clear();
    state.clear();
    ds.Close();
    ds.Open();
    QCOMPARE(data.count() + state.count(), 0);
    source.ReleaseChanges();
    QCOMPARE(data.count(), 1);
    QCOMPARE(state.count(), 1);

    source.setEnabled(false);
    data.clear();
    state.clear();
    ds.Next();
    QCOMPARE(data.count(), 0);
    // Nor does a disabled source's release tell them anything.
    source.HoldChanges();
    ds.Close();
    ds.Open();
    source.ReleaseChanges();
    QCOMPARE(data.count() + state.count(), 0);
}

QTEST_GUILESS_MAIN(tst_SClientDataSet)
#include "tst_SClientDataSet.moc"
