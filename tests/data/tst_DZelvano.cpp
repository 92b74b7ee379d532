// The request data module with the approval form that binds and opens it, on
// the demo company of the seed data.

#include "DZelvano.h"
#include "DZelvanoDataSets.h"
#include "ServerFixture.h"
#include "UZelvano.h"

#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TDatabaseLocation.h"
#include "TDbConnection.h"
#include "TField.h"
#include "TParam.h"
#include "TOlderServer.h"
#include "TParams.h"
#include "TZelvanoServer.h"

#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The request query with outer joins, so that a case without its first
// workflow task is listed too.
const QString kOuterRequestQuery = QStringLiteral(
    "SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA, A.CAS_CONT, A.COD_EMPR, B.COD_RESP, A.RMT_TIPO,"
    " A.EST_SOLI, %1 AS COD_EMPL, A.NRO_CONT, A.COD_ENTI, A.TIP_RETI, A.COD_RETI, A.FEC_DOCU,"
    " A.FEC_LEGA, A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA, A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,"
    " A.DIR_INMU, A.DES_CRIP, A.MOT_RECH, A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA, E.NOM_EMPL,"
    " E.APE_EMPL, A.FEC_ESCR FROM NM_TERET A LEFT JOIN WF_NHTAR B ON B.COD_EMPR = A.COD_EMPR"
    " AND B.CAS_CONT = A.CAS_CONT AND B.RMT_CONT = 1 LEFT JOIN BI_EMPLE E ON E.COD_EMPR ="
    " B.COD_EMPR AND E.COD_EMPL = B.COD_RESP WHERE A.COD_EMPR = 1 AND A.CAS_CONT = %2");

// Walks the whole data set, so the current row is lost and a caller that needs one must call goTo
// afterwards. The numbers come back sorted, which keeps comparisons independent of the order the
// server lists them in, and repeated numbers stay in, so a case listed twice fails the comparison.
QList<int> listedCases(SClientDataSet *dataSet)
{
    QList<int> cases;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        cases << dataSet->FieldByName(QStringLiteral("CAS_CONT"))->AsInteger();
    std::sort(cases.begin(), cases.end());
    return cases;
}

} // namespace

class tst_DZelvano : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void creationSetsTheRequestQuery();
    void dataSetsAreTheirDefinitions();
    void listsTheCompanysRequestsWithTheirTask();
    void calculatedFieldsMatchTheServersBaseQuery();
    void calculatedFieldEdgeCases_data();
    void calculatedFieldEdgeCases();
    void nullEmployeeStillLooksUpTheRegistryWithZero_data();
    void nullEmployeeStillLooksUpTheRegistryWithZero();
    void editingCalculatesOnlyWhatAChangeCanAlter_data();
    void editingCalculatesOnlyWhatAChangeCanAlter();
    void lookupsShowTheDatabaseAsOfTheLastOpen();
    void failedLookupIsToldOnceAndAskedAgain();
    void afterScrollFollowsTheRequestState();
    void caseWithoutWorkflowTask();
    void hostClause_data();
    void hostClause();
    void companySharingNumbers_data();
    void companySharingNumbers();

private:
    // Makes the row of the case current and returns true. When it returns false the data set
    // stands at its end, not on the row it came from.
    bool goTo(int cas);
    // The providers the form's server is asked for while action runs.
    QStringList lookupsOf(const std::function<void()> &action);
    // The six calculated fields of the current request, by name.
    QMap<QString, QString> calculatedValues() const;
    // The module loaded again, for another company and user.
    void reload(int company, const QString &user);

    ServerFixture m_fixture;
    // Creates the module and the form and frees them through FreeComponent, so it has to outlive
    // both.
    std::unique_ptr<TApplication> m_application;
    // Messages the application's OnException received since init, in order. Tests check both that
    // it stays empty and how many entries it has.
    QStringList m_shown;
};

void tst_DZelvano::init()
{
    m_fixture.reset();
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");
    Globals().gStParHpv.clear();
    m_shown.clear();
    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->OnException = [this](const QString &message) { m_shown << message; };
    m_application->CreateForm(DtmZelvano);
    m_application->CreateForm(FrmZelvano, *DtmZelvano);
    QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('\n'))));
}

// The form goes before the module it is bound to. std::exchange empties the global pointer before
// FreeComponent runs, so nothing executed during destruction can reach the object through it.
void tst_DZelvano::cleanup()
{
    m_application->FreeComponent(std::exchange(FrmZelvano, nullptr));
    m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
    m_application.reset();
}

void tst_DZelvano::reload(int company, const QString &user)
{
    m_application->FreeComponent(std::exchange(FrmZelvano, nullptr));
    m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
    Globals().gStCodiUsua = user;
    m_application->Tag = company;
    m_application->CreateForm(DtmZelvano);
    m_application->CreateForm(FrmZelvano, *DtmZelvano);
    QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('\n'))));
}

// Goes through the rows with First and Next, as scrolling would, so the module's AfterScroll
// handling has run for the row by the time this returns. It compares the case number alone, which
// identifies a row only while the list holds one company's requests.
bool tst_DZelvano::goTo(int cas)
{
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    for (requests->First(); !requests->Eof(); requests->Next())
        if (DtmZelvano->QryNmTeretCAS_CONT->AsInteger() == cas)
            return true;
    return false;
}

// A module built directly on the stack does not have its creation handler run, so the state before
// and after DataModuleCreate can be compared. The display settings at the end are read from the
// module that init created.
void tst_DZelvano::creationSetsTheRequestQuery()
{
    // Before its creation handler the data set carries the placeholder.
    TDtmZelvano fresh;
    QCOMPARE(fresh.QryNmTeret->CommandText(), QStringLiteral("-- SE ASIGNA EN EL CREATE DEL DM\r\n"));
    // The 30 columns of the request query plus the six calculated fields.
    QCOMPARE(fresh.QryNmTeret->FieldCount(), 36);
    QVERIFY(fresh.QryNmTeret->AfterScroll);
    fresh.DataModuleCreate(&fresh);
    QVERIFY(fresh.QryNmTeret->CommandText().startsWith(QStringLiteral(" SELECT A.ACT_USUA, A.ACT_HORA")));
    QVERIFY(fresh.QryNmTeret->CommandText().endsWith(QStringLiteral("AND B.RMT_CONT = 1 ")));
    // The creation handler assigns the text but does not open the data set; that is left to
    // whoever uses the module.
    QVERIFY(!fresh.QryNmTeret->Active());

    QCOMPARE(DtmZelvano->QryNmTeretCOD_RESP->DisplayFormat(), QStringLiteral(" 000"));
    QVERIFY(DtmZelvano->QryNmTeretVAL_MONT->Currency());
    QCOMPARE(DtmZelvano->QryNmTeretDtfIndCont->DisplayLabel(), QStringLiteral("Contigencia"));
    QCOMPARE(DtmZelvano->QryNmTeretFEC_ESCR->DisplayLabel(), QStringLiteral("Fecha Escrituración"));
}

// Every data set of the module, with its parameters and fields in order, is
// what its definition says, and the module holds nothing else.
void tst_DZelvano::dataSetsAreTheirDefinitions()
{
    using namespace ZelvanoDataSets;
    // Not created through the application, so what is checked is the state the constructor leaves,
    // before the creation handler puts the real request query in place.
    TDtmZelvano module;
    QList<SClientDataSet *> defined;
    for (const TDataSetDefinition &definition : kDataSets) {
        // The definition holds a pointer to member, so this reads the module's own named pointer.
        // Looking the data set up by object name would not show that the member was assigned.
        SClientDataSet *dataSet = module.*definition.dataSet;
        const QString name = definition.name.toString();
        QVERIFY2(dataSet, qPrintable(name));
        defined << dataSet;
        QCOMPARE(dataSet->objectName(), name);
        QCOMPARE(dataSet->ProviderName(), definition.provider.toString());
        QCOMPARE(dataSet->StoreDefs(), definition.storeDefs);
        QCOMPARE(dataSet->SAuditFields(), definition.auditFields);

        // Counts are compared before the loop. QCOMPARE leaves the function on a difference, so
        // the index into the definition's parameters stays in range; the fields below are handled
        // the same way.
        QCOMPARE(dataSet->Params().Count(), int(definition.params.size()));
        for (int i = 0; i < dataSet->Params().Count(); ++i) {
            QCOMPARE(dataSet->Params().Items(i).Name(), definition.params[size_t(i)].name.toString());
            QCOMPARE(dataSet->Params().Items(i).DataType(), definition.params[size_t(i)].type);
        }

        const QList<TField *> fields = dataSet->Fields();
        QCOMPARE(fields.size(), qsizetype(definition.fields.size()));
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const TFieldDefinition &item = definition.fields[size_t(i)];
            const TField *field = fields[i];
            const QString context = name + QLatin1Char('.') + item.name.toString();
            // Compares pointers: the named member has to be the very object at position i, which
            // checks the field order along with the assignment.
            QCOMPARE(module.*item.field, field);
            QVERIFY2(field->FieldName() == item.name.toString(), qPrintable(context));
            QVERIFY2(field->DataType() == item.type && field->Size() == item.size, qPrintable(context));
            QVERIFY2(field->FieldKind() == item.kind && field->Required() == item.required, qPrintable(context));
            // A null label means the definition states none, and the display label is then left
            // unchecked. An empty but non-null label would still be compared.
            if (!item.label.isNull())
                QVERIFY2(field->DisplayLabel() == item.label.toString(), qPrintable(context));
            QVERIFY2(field->DisplayFormat() == item.displayFormat.toString(), qPrintable(context));
            QVERIFY2(field->Currency() == item.currency, qPrintable(context));
        }
    }
    // findChildren returns direct children in the order they were added, so this fails for a data
    // set missing from the table and also for one created out of the table's order.
    QCOMPARE(module.findChildren<SClientDataSet *>(Qt::FindDirectChildrenOnly), defined);
}

void tst_DZelvano::listsTheCompanysRequestsWithTheirTask()
{
    // 1005 has no first task and 1006's responsible has no employee row;
    // the other companies' requests are not the approver's.
    QVERIFY(DtmZelvano->QryNmTeret->Active());
    QCOMPARE(listedCases(DtmZelvano->QryNmTeret), (QList<int>{1001, 1002, 1003, 1004, 1007, 1008, 1009}));
}

// The form's base query has the server work out the same six values in SQL, while the module fills
// them in by lookups on the client. Comparing the two row by row shows that both ways agree on the
// seed data.
void tst_DZelvano::calculatedFieldsMatchTheServersBaseQuery()
{
    SClientDataSet base;
    base.setRemoteServer(FrmZelvano->DCOMCnction);
    base.setProviderName(QStringLiteral("DtsPTemporal"));
    base.setCommandText(FrmZelvano->gStSqlBase);
    base.Open();
    const QStringList calculated{QStringLiteral("DtfNomEmpl"), QStringLiteral("DtfCodInte"),
                                 QStringLiteral("DtfNomMotReti"), QStringLiteral("DtfEntidad"),
                                 QStringLiteral("DtfNroRadicado"), QStringLiteral("DtfIndCont")};
    int compared = 0;
    for (base.First(); !base.Eof(); base.Next()) {
        // The company is tested first, so goTo runs for company 1 only. Base rows whose case is
        // not in the module's list are passed over; for the others goTo has already made the
        // matching row current.
        if (base.FieldByName(QStringLiteral("COD_EMPR"))->AsInteger() != 1
            || !goTo(base.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger()))
            continue;
        for (const QString &name : calculated) {
            const QString server = base.FieldByName(name)->AsString();
            QString own = DtmZelvano->QryNmTeret->FieldByName(name)->AsString();
            // The base query has no name where the applicant has no employee row.
            if (name == QLatin1String("DtfNomEmpl") && base.FieldByName(name)->IsNull())
                QCOMPARE(own, QStringLiteral(" "));
            else
                QCOMPARE(own, server);
        }
        ++compared;
    }
    // Seven is the number of cases the module lists for company 1. Without this check the test
    // would pass even if the loop had skipped every row.
    QCOMPARE(compared, 7);
}

void tst_DZelvano::calculatedFieldEdgeCases_data()
{
    QTest::addColumn<int>("cas");
    QTest::addColumn<QStringList>("values");   // CodInte, NomEmpl, NomMotReti, Entidad, NroRadicado, IndCont
    QTest::newRow("applicant, reason, entity and registry entry")
        << 1002 << QStringList{"E-1046", "Ángela María Castaño Peñaloza", "Educación superior",
                               "Porvenir Cesantías", "RAD-2024-000152", "S"};
    QTest::newRow("no entity, no reason, no registry entry")
        << 1008 << QStringList{"E-1047", "Camilo Ordóñez Quiñones", "", "", "", ""};
    // The name is first name, blank, surname: 'Mateo' and 'Núñez' give "Mateo Núñez", and with no
    // employee row just the blank is left. The internal code has no such separator and is empty.
    QTest::newRow("applicant without employee row, reason without row")
        << 1009 << QStringList{"", " ", "", "Protección S.A.", "", ""};
}

void tst_DZelvano::calculatedFieldEdgeCases()
{
    QFETCH(int, cas);
    QFETCH(QStringList, values);
    QVERIFY(goTo(cas));
    TDtmZelvano *d = DtmZelvano;
    // Same order as the values column, since the two lists are compared by index.
    const QList<TField *> fields{d->QryNmTeretDtfCodInte, d->QryNmTeretDtfNomEmpl,
                                 d->QryNmTeretDtfNomMotReti, d->QryNmTeretDtfEntidad,
                                 d->QryNmTeretDtfNroRadicado, d->QryNmTeretDtfIndCont};
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(fields[i]->AsString(), values[i]);
    // Shows that the empty texts of 1008 come from null codes. Case 1009 reaches an empty reason
    // the other way, with a code that has no row.
    if (cas == 1008) {
        QVERIFY(d->QryNmTeretCOD_ENTI->IsNull());
        QVERIFY(d->QryNmTeretCOD_RETI->IsNull());
    }
}

// A request without an applicant code looks up no applicant, and finds the
// registry entry of employee 0 for its case: sent with the list, or looked
// up (on a server without the list's lookups) with employee 0.
void tst_DZelvano::nullEmployeeStillLooksUpTheRegistryWithZero_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("sent with the list") << false;
    QTest::newRow("looked up, older server") << true;
}

void tst_DZelvano::nullEmployeeStillLooksUpTheRegistryWithZero()
{
    QFETCH(bool, older);
    if (older) {
        m_fixture.useServer([](const TConnectionParams &params) { return std::make_unique<TOlderServer>(params); });
        reload(1, QStringLiteral("AGOMEZ"));
    }
    std::unique_ptr<SDCOMConnection> other = m_fixture.connect();
    m_fixture.exec(*other, QStringLiteral("INSERT INTO GN_LOGFI (COD_EMPR, COD_EMPL, RMT_REGI, COD_PROG, LOG_IDFL,"
                                          " LOG_USCO) VALUES (1, 0, 1001, 'VZelvano', 'RAD-0-1001', 'N')"));
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    requests->Close();
    requests->setCommandText(kOuterRequestQuery.arg(QStringLiteral("CAST(NULL AS DOUBLE PRECISION)"),
                                                    QStringLiteral("1001")));
    requests->Open();
    QCOMPARE(requests->ProviderName(), older ? QStringLiteral("DtsPNmTeret") : QStringLiteral("DtsPNmTeretCalc"));
    QVERIFY(DtmZelvano->QryNmTeretCOD_EMPL->IsNull());
    QVERIFY(DtmZelvano->QryNmTeretDtfCodInte->IsNull());
    QVERIFY(DtmZelvano->QryNmTeretDtfNomEmpl->IsNull());
    QCOMPARE(DtmZelvano->QryNmTeretDtfNroRadicado->AsString(), QStringLiteral("RAD-0-1001"));
    QCOMPARE(DtmZelvano->QryNmTeretDtfIndCont->AsString(), QStringLiteral("N"));
    if (older) {
        QCOMPARE(DtmZelvano->QryTemporal->Params().ParamByName(QStringLiteral("P_COD_EMPL")).AsInteger(), 0);
        QCOMPARE(DtmZelvano->QryTemporal->Params().ParamByName(QStringLiteral("P_RMT_REGI")).AsInteger(), 1001);
    }
}

// The server's failure injector serves as a recorder here: it is told of an operation and its
// detail, and as it throws nothing the request goes on normally. Only GetRecords is noted, in the
// order of the calls, with repeats.
QStringList tst_DZelvano::lookupsOf(const std::function<void()> &action)
{
    auto *server = dynamic_cast<TZelvanoServer *>(&FrmZelvano->DCOMCnction->AppServer());
    // Returned as text, so the caller's comparison fails and prints the reason.
    if (!server)
        return {QStringLiteral("no TZelvanoServer")};
    QStringList providers;
    server->setFailureInjector([&providers](const QString &operation, const QString &detail) {
        if (operation == QLatin1String("GetRecords"))
            providers << detail;
    });
    // The recorder refers to the local list, so it must be gone before the list is. The guard is
    // declared after the list and is therefore destroyed first, also when action throws.
    auto stop = qScopeGuard([server] { server->setFailureInjector({}); });
    action();
    return providers;
}

// Chosen by field kind, so a calculated field added later is covered without a change here. The
// map is ordered by name, which makes two snapshots comparable with ==.
QMap<QString, QString> tst_DZelvano::calculatedValues() const
{
    QMap<QString, QString> values;
    for (const TField *field : DtmZelvano->QryNmTeret->Fields())
        if (field->FieldKind() == fkCalculated)
            values.insert(field->FieldName(), field->AsString());
    return values;
}

// While a request is edited, a change of a field that the calculated fields
// read (applicant, entity, reason, case) calculates them again and looks up
// only what no calculation since the list was read has looked up; a change
// of any other field asks the server nothing and leaves them as they are.
void tst_DZelvano::editingCalculatesOnlyWhatAChangeCanAlter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    // Compared as a list, so the order of the lookups counts and an extra or repeated one fails
    // the row.
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<QVariantMap>("changed");   // calculated field -> its new text

    QTest::newRow("request state") << "EST_SOLI" << QVariant(QStringLiteral("R")) << QStringList{} << QVariantMap{};
    QTest::newRow("audit state") << "ACT_ESTA" << QVariant(QStringLiteral("M")) << QStringList{} << QVariantMap{};
    QTest::newRow("decision time") << "FEC_FINA" << QVariant(QDateTime(QDate(2024, 6, 1), QTime(9, 30)))
                                   << QStringList{} << QVariantMap{};
    QTest::newRow("rejection reason") << "MOT_RECH" << QVariant(QStringLiteral("Falta la firma."))
                                      << QStringList{} << QVariantMap{};
    QTest::newRow("entity") << "COD_ENTI" << QVariant(50) << QStringList{"DtsPNmEntid"}
                            << QVariantMap{{"DtfEntidad", QStringLiteral("Colfondos")}};
    QTest::newRow("withdrawal reason") << "COD_RETI" << QVariant(QStringLiteral("SAL")) << QStringList{"DtsPNmMreti"}
                                       << QVariantMap{{"DtfNomMotReti", QStringLiteral("Gastos de salud")}};
    // The employee table and the registry both depend on the applicant, so two lookups run and
    // four fields change. The new applicant has no registry entry, which empties the last two.
    QTest::newRow("applicant") << "COD_EMPL" << QVariant(1122334455.0) << QStringList{"DtsPBiEmple", "DtsPTemporal"}
                               << QVariantMap{{"DtfCodInte", QStringLiteral("E-2001")},
                                              {"DtfNomEmpl", QStringLiteral("Mateo Núñez")},
                                              {"DtfNroRadicado", QString()}, {"DtfIndCont", QString()}};
    // The registry is asked by applicant and case, so a new case number repeats that lookup and
    // not the employee's. Nothing is registered under 4242, and both registry fields become empty.
    QTest::newRow("case") << "CAS_CONT" << QVariant(4242) << QStringList{"DtsPTemporal"}
                          << QVariantMap{{"DtfNroRadicado", QString()}, {"DtfIndCont", QString()}};
}

void tst_DZelvano::editingCalculatesOnlyWhatAChangeCanAlter()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QStringList, lookups);
    QFETCH(QVariantMap, changed);

    // Lookup rows that no listed request names, so none is known before.
    std::unique_ptr<SDCOMConnection> other = m_fixture.connect();
    m_fixture.exec(*other, QStringLiteral("INSERT INTO NM_ENTID (COD_EMPR, COD_ENTI, TIP_ENTI, COD_SUCU, NOM_ENTI)"
                                          " VALUES (1, 50, 'AFC', 0, 'Colfondos')"));
    m_fixture.exec(*other, QStringLiteral("INSERT INTO NM_MRETI (COD_EMPR, COD_RETI, NOM_RETI, DIA_LEGA)"
                                          " VALUES (1, 'SAL', 'Gastos de salud', 15)"));
    m_fixture.exec(*other, QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE)"
                                          " VALUES (1, 1122334455, 'Mateo', 'Núñez', 'E-2001')"));
    QVERIFY(goTo(1002));
    // Starts from what the row shows now and overwrites just the fields the data row names, so the
    // comparison also proves that the remaining ones stayed as they were.
    QMap<QString, QString> expected = calculatedValues();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        expected[it.key()] = it.value().toString();

    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    requests->Edit();
    // The recorder is active during the assignment alone. Edit comes before it, and reading the
    // calculated values comes after it, so neither can add to the list.
    QCOMPARE(lookupsOf([&] { requests->FieldByName(field)->setValue(value); }), lookups);
    QCOMPARE(calculatedValues(), expected);
    requests->Cancel();
}

// The calculated fields of the open list show the lookup tables as they were
// when it was read: another approver's change of a looked-up row shows after
// the list is read again, or after a post, the next time it is looked up.
void tst_DZelvano::lookupsShowTheDatabaseAsOfTheLastOpen()
{
    const QString before = QStringLiteral("Porvenir Cesantías");
    const QString renamed = QStringLiteral("Porvenir S.A.");
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    TField *entity = DtmZelvano->QryNmTeretCOD_ENTI;
    // The entity of 1002 looked up again: another one, then its own.
    const auto lookedUpAgain = [&] {
        requests->Edit();
        entity->setAsInteger(10);
        entity->setAsInteger(20);
        const QString name = DtmZelvano->QryNmTeretDtfEntidad->AsString();
        requests->Cancel();
        return name;
    };

    QVERIFY(goTo(1002));
    QCOMPARE(DtmZelvano->QryNmTeretDtfEntidad->AsString(), before);
    std::unique_ptr<SDCOMConnection> other = m_fixture.connect();
    m_fixture.exec(*other, QStringLiteral("UPDATE NM_ENTID SET NOM_ENTI = :N WHERE COD_EMPR = 1 AND COD_ENTI = 20"),
                   {renamed});

    // Entity 20 has been looked up since the list was read, so its old name is used although the
    // table already holds the new one.
    QCOMPARE(lookedUpAgain(), before);
    // Scrolling away and back is no new read of the list and keeps the old name as well.
    requests->First();
    QVERIFY(goTo(1002));
    QCOMPARE(DtmZelvano->QryNmTeretDtfEntidad->AsString(), before);

    // A post: the values the row shows stay, the next lookup reads afresh.
    requests->Edit();
    DtmZelvano->QryNmTeretDES_CRIP->setAsString(QStringLiteral("Matrícula del segundo semestre de 2024."));
    // The changed field is one no lookup depends on, so it is the post itself that makes the known
    // lookups be forgotten.
    requests->Post();
    QCOMPARE(DtmZelvano->QryNmTeretDtfEntidad->AsString(), before);
    QCOMPARE(lookedUpAgain(), renamed);

    // The list read again.
    m_fixture.exec(*other, QStringLiteral("UPDATE NM_ENTID SET NOM_ENTI = :N WHERE COD_EMPR = 1 AND COD_ENTI = 20"),
                   {before});
    // The lookup after the post is remembered in turn: the table is back to the first name, yet
    // the renamed one is shown until Requery reads the list again.
    QCOMPARE(lookedUpAgain(), renamed);
    FrmZelvano->Requery();
    QVERIFY(goTo(1002));
    QCOMPARE(DtmZelvano->QryNmTeretDtfEntidad->AsString(), before);
    QCOMPARE(lookedUpAgain(), before);
}

// A lookup that fails (a column of the entity table renamed under the open
// list) leaves the fields from it on empty and is told once, after the
// change that ran into it; it is not kept, so once the column is back the
// same lookup fills the field in.
void tst_DZelvano::failedLookupIsToldOnceAndAskedAgain()
{
    std::unique_ptr<SDCOMConnection> other = m_fixture.connect();
    m_fixture.exec(*other, QStringLiteral("INSERT INTO NM_ENTID (COD_EMPR, COD_ENTI, TIP_ENTI, COD_SUCU, NOM_ENTI)"
                                          " VALUES (1, 50, 'AFC', 0, 'Colfondos')"));
    QVERIFY(goTo(1002));
    const QMap<QString, QString> shown = calculatedValues();
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    TField *entity = DtmZelvano->QryNmTeretCOD_ENTI;
    // Works on a database connection of its own, beside the application server. The names are put
    // into the text because SQL identifiers cannot be bound as parameters.
    const auto rename = [](const char *from, const char *to) {
        TDbConnection connection(TDatabaseLocation::fromParams(HostConnectionParams()));
        QSqlQuery q(connection.db());
        const QString statement = QStringLiteral("ALTER TABLE NM_ENTID RENAME COLUMN %1 TO %2")
                                      .arg(QLatin1String(from), QLatin1String(to));
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    };

    rename("NOM_ENTI", "NOM_ENTX");
    requests->Edit();
    // Entity 50 is in no listed request, so its name is not known yet and this assignment must ask
    // the server, where the renamed column makes it fail.
    entity->setAsInteger(50);
    QCOMPARE(DtmZelvano->QryNmTeretDtfEntidad->AsString(), QString());
    // The applicant's name is looked up before the entity and keeps its value.
    QCOMPARE(DtmZelvano->QryNmTeretDtfNomEmpl->AsString(), shown.value(QStringLiteral("DtfNomEmpl")));
    // The failure is not told inside the assignment. The message waits for the event loop, and
    // processEvents below delivers it.
    QVERIFY(m_shown.isEmpty());
    entity->setAsInteger(20);
    QCoreApplication::processEvents();
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().contains(QLatin1String("DtsPNmEntid")), qPrintable(m_shown.first()));

    rename("NOM_ENTX", "NOM_ENTI");
    // The same code as in the failed attempt. Had the empty result been remembered, the name would
    // stay empty although the column is back.
    entity->setAsInteger(50);
    QCOMPARE(DtmZelvano->QryNmTeretDtfEntidad->AsString(), QStringLiteral("Colfondos"));
    entity->setAsInteger(20);
    QCOMPARE(calculatedValues(), shown);
    requests->Cancel();
    // Another round of events shows that no second message was waiting.
    QCoreApplication::processEvents();
    QCOMPARE(m_shown.size(), 1);
}

void tst_DZelvano::afterScrollFollowsTheRequestState()
{
    // The order goes from enabled to disabled and back to enabled, so the buttons have to be
    // switched both ways. The responsible codes differ too, which shows that the task data set
    // moves along with the request.
    struct { int cas; bool enabled; double responsible; } const rows[] = {
        {1001, true, 79845123}, {1003, false, 79845123}, {1004, false, 52345678}, {1007, true, 52345678},
    };
    for (const auto &row : rows) {
        QVERIFY(goTo(row.cas));
        QCOMPARE(FrmZelvano->BitBtnAprobar->isEnabled(), row.enabled);
        QCOMPARE(FrmZelvano->BitBtnRechazar->isEnabled(), row.enabled);
        QCOMPARE(DtmZelvano->QryWfNhtarCAS_CONT->AsInteger(), row.cas);
        QCOMPARE(DtmZelvano->QryWfNhtarCOD_RESP->AsFloat(), row.responsible);
    }
}

// The task data set may be empty while the request is open for a decision. Its fields then read as
// 0 and not as an error, so IsNull is what tells a missing responsible from a code of zero.
void tst_DZelvano::caseWithoutWorkflowTask()
{
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    requests->Close();
    // The outer join keeps case 1005 in the result. The employee column is the real one this time,
    // and the single row is current right after Open.
    requests->setCommandText(kOuterRequestQuery.arg(QStringLiteral("A.COD_EMPL"), QStringLiteral("1005")));
    requests->Open();
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), 1005);
    QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled());
    QVERIFY(DtmZelvano->QryWfNhtar->IsEmpty());
    QVERIFY(DtmZelvano->QryWfNhtarCOD_RESP->IsNull());
    QCOMPARE(DtmZelvano->QryWfNhtarCOD_RESP->AsFloat(), 0.0);
    QCOMPARE(DtmZelvano->QryWfNhtarCOD_FLUJ->AsInteger(), 0);
}

void tst_DZelvano::hostClause_data()
{
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QList<int>>("cases");
    QTest::addColumn<bool>("refused");
    QTest::newRow("one case") << "AND A.CAS_CONT = 1002" << QList<int>{1002} << false;
    // A lower-case connective and a column without the table prefix are accepted too.
    QTest::newRow("pending with an entity list")
        << "and A.EST_SOLI = 'P' AND COD_ENTI IN (10, 20)" << QList<int>{1001, 1002, 1007} << false;
    QTest::newRow("another company's case stays out") << "AND A.CAS_CONT = 2001" << QList<int>{} << false;
    // A doubled quote stands for one quote inside a literal, so the state is compared with the
    // single text P' OR '1'='1. No request has it: the clause is accepted and lists nothing.
    QTest::newRow("a quote and SQL in a literal match literally")
        << "AND A.EST_SOLI = 'P'' OR ''1''=''1'" << QList<int>{} << false;
    QTest::newRow("not understood: shown, nothing listed")
        << "AND A.CAS_CONT = 1 OR 1 = 1" << QList<int>{} << true;
    QTest::newRow("unknown column") << "AND A.PAS_MBOX = 'x'" << QList<int>{} << true;
    const auto times = [](const QString &piece, int n) { return piece.repeated(n); };
    // The innermost condition is the one the first row accepts and the parentheses balance, so the
    // nesting is what gets it refused. This row and the following ones expect the usual message
    // however deep the input goes.
    QTest::newRow("16,000 nested '('")
        << "AND " + times("(", 16000) + "A.CAS_CONT = 1002" + times(")", 16000) << QList<int>{} << true;
    QTest::newRow("10^6 '('") << "AND " + times("(", 1'000'000) << QList<int>{} << true;
    QTest::newRow("10^6 '['") << "AND " + times("[", 1'000'000) << QList<int>{} << true;
    QTest::newRow("10^6 NOT") << "AND " + times("NOT ", 1'000'000) << QList<int>{} << true;
}

void tst_DZelvano::hostClause()
{
    QFETCH(QString, clause);
    QFETCH(QList<int>, cases);
    QFETCH(bool, refused);
    // Set before Requery, which reads the clause anew; the list opened in init had none.
    Globals().gStParHpv = clause;
    // What reaches the server: a refused clause sends nothing at all.
    auto *server = dynamic_cast<TZelvanoServer *>(&FrmZelvano->DCOMCnction->AppServer());
    QVERIFY(server);
    QStringList operations;
    server->setFailureInjector([&operations](const QString &operation, const QString &detail) {
        operations << operation + u' ' + detail;
    });
    FrmZelvano->Requery();
    // Removed before the first check, since a failing check returns at once and the recorder
    // refers to a local list.
    server->setFailureInjector({});
    if (refused) {
        QCOMPARE(m_shown.size(), 1);
        // The message is cut to 200 characters for the failure output, because the clauses tested
        // reach a million and more.
        QVERIFY2(m_shown.first().startsWith(QStringLiteral("No se puede aplicar la condición del filtro")),
                 qPrintable(m_shown.first().left(200)));
        // After a refusal the list is closed, so the rows of the previous clause do not remain on
        // view.
        QVERIFY(!DtmZelvano->QryNmTeret->Active());
        QCOMPARE(operations, QStringList());
        return;
    }
    // Proves that the recorder does see an accepted clause, which gives the empty list in the
    // refused case its meaning.
    QVERIFY(!operations.isEmpty());
    QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('\n'))));
    QCOMPARE(listedCases(DtmZelvano->QryNmTeret), cases);
}

// Company 2's request 1001 beside company 1's of the same number, applicant
// and type: it is shown with, and decided on, company 2's workflow task, and
// the decision writes company 2's rows only.
void tst_DZelvano::companySharingNumbers_data()
{
    QTest::addColumn<QString>("decision");
    QTest::newRow("approval") << "A";
    QTest::newRow("rejection") << "R";
}

void tst_DZelvano::companySharingNumbers()
{
    QFETCH(QString, decision);
    const std::unique_ptr<SDCOMConnection> reader = m_fixture.connect();
    // Added before the reload, because the new form reads the list as soon as it is created.
    m_fixture.addCompanySharingNumbers(*reader);
    reload(2, QStringLiteral("HZUNIGA"));

    QCOMPARE(listedCases(DtmZelvano->QryNmTeret), (QList<int>{1001, 2001, 2002}));
    QVERIFY(goTo(1001));
    // goTo matched the number alone; this confirms that the row belongs to company 2.
    QCOMPARE(DtmZelvano->QryNmTeretCOD_EMPR->AsInteger(), 2);
    QCOMPARE(DtmZelvano->QryNmTeretDtfNomEmpl->AsString(), QStringLiteral("José Luis Muñoz (Norte)"));
    QCOMPARE(DtmZelvano->QryWfNhtarCOD_RESP->AsFloat(), 71234567.0);
    QCOMPARE(DtmZelvano->QryWfNhtarCOD_FLUJ->AsInteger(), 9);

    DtmZelvano->Procesar(decision);

    // RMT_CONT 1 is the first task, which was there before the decision, so the condition leaves
    // what the decision added: exactly one row, carrying over the responsible and the flow of
    // company 2's first task.
    const QList<QVariantMap> tasks = m_fixture.rows(
        *reader, QStringLiteral("SELECT COD_RESP, COD_FLUJ, COD_ESTA FROM WF_NHTAR"
                                " WHERE COD_EMPR = 2 AND CAS_CONT = 1001 AND RMT_CONT > 1"));
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_RESP")).toDouble(), 71234567.0);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_FLUJ")).toInt(), 9);
    // The new task's state is 2 after an approval and 3 after a rejection.
    QCOMPARE(tasks[0].value(QStringLiteral("COD_ESTA")).toInt(), decision == u"A" ? 2 : 3);
    QCOMPARE(m_fixture.row(*reader, QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 2 AND CAS_CONT = 1001"))
                 .value(QStringLiteral("EST_SOLI")).toString(),
             decision);
    const QList<QVariantMap> withdrawals = m_fixture.rows(
        *reader, QStringLiteral("SELECT RMT_PROA FROM NM_RETCE WHERE COD_EMPR = 2 AND CAS_CONT = 1001"));
    // An approval writes one withdrawal row, a rejection none, so the row is indexed only for "A".
    QCOMPARE(withdrawals.size(), decision == u"A" ? 1 : 0);
    if (decision == u"A")
        QCOMPARE(withdrawals[0].value(QStringLiteral("RMT_PROA")).toInt(), 5);

    // Company 1's case 1001 is as seeded.
    const QVariantMap own = m_fixture.row(
        *reader, QStringLiteral("SELECT EST_SOLI, ACT_USUA FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1001"));
    QCOMPARE(own.value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("P"));
    QCOMPARE(own.value(QStringLiteral("ACT_USUA")).toString(), QStringLiteral("PORTAL"));
    // One task, the first: the decision added none to the case of the same number in company 1.
    QCOMPARE(m_fixture.rows(*reader, QStringLiteral("SELECT RMT_CONT FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001"))
                 .size(),
             1);
    QVERIFY(m_fixture.rows(*reader, QStringLiteral("SELECT NRO_CONS FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001"))
                .isEmpty());
}

QTEST_MAIN(tst_DZelvano)
#include "tst_DZelvano.moc"
