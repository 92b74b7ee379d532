#include "DZelvano.h"

#include "DZelvanoDataSets.h"
#include "ZelvanoStatements.h"

#include "CreationSteps.h"
#include "Exception.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "StatementArray.h"
#include "TApplication.h"
#include "TDateTimeValue.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"
#include "TServerTransaction.h"
#include "TStrings.h"
#include "TfrxPDFExport.h"

#include <QVariantList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

// The constructor does not set this pointer, so it stays null until whoever creates the module
// assigns it.
TDtmZelvano *DtmZelvano = nullptr;

namespace {

using ZelvanoStatements::kLegalDaysLines;
using ZelvanoStatements::kProgramCode;
using ZelvanoStatements::kRegistryQuery;
using ZelvanoStatements::kRequestQuery;
using ZelvanoStatements::kTaskInsert;
using ZelvanoStatements::kWithdrawalInsert;
using ZelvanoDataSets::kRequestLookupsProvider;

// The text is an SQL comment, so QryNmTeret holds no runnable statement until DataModuleCreate
// replaces it with kRequestQuery.
constexpr QLatin1StringView kPlaceholderQuery("-- SE ASIGNA EN EL CREATE DEL DM");

// Label and display format are tested for null, not for emptiness: a definition that leaves them
// out keeps the field's own default, while a non-null empty text is still applied.
TField *addField(SClientDataSet *dataSet, const ZelvanoDataSets::TFieldDefinition &item)
{
    TField *field = dataSet->AddField(item.name.toString(), item.type, item.size, item.kind);
    field->setRequired(item.required);
    if (!item.label.isNull())
        field->setDisplayLabel(item.label.toString());
    if (!item.displayFormat.isNull())
        field->setDisplayFormat(item.displayFormat.toString());
    field->setCurrency(item.currency);
    return field;
}

// The company code, as the 16 bits of the COD_EMPR columns.
qint16 companyCode()
{
    // The tag is read at each call, so a change of company takes effect with the next lookup. The
    // code has to fit 16 signed bits, at most 32767.
    return qint16(Application().Tag);
}

// A column of the first row a lookup returned; empty when it returned none.
QString firstRowText(const SClientDataSet *dataSet, const QString &column)
{
    // Callers open the dataset just before, so the current row is the first one.
    return dataSet->IsEmpty() ? QString() : dataSet->FieldByName(column)->AsString();
}

// A text value as an insert sends it: a null field as an empty text, never
// as a null.
QString insertText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// One parameter of a lookup and its value, in the type the statement sends.
struct TParamSetting
{
    QString name;
    std::variant<qint16, qint32, double, QString> value;
};

void assign(TParam &param, qint16 value) { param.setAsSmallInt(value); }
void assign(TParam &param, qint32 value) { param.setAsInteger(value); }
void assign(TParam &param, double value) { param.setAsFloat(value); }
void assign(TParam &param, const QString &value) { param.setAsString(value); }

// Runs a data set's statement again with these parameter values.
void reopen(SClientDataSet &dataSet, std::initializer_list<TParamSetting> settings)
{
    dataSet.Close();
    for (const TParamSetting &setting : settings) {
        TParam &param = dataSet.Params().ParamByName(setting.name);
        std::visit([&param](const auto &value) { assign(param, value); }, setting.value);
    }
    dataSet.Open();
}

// The date alone of a day count.
QDateTime dateOf(TDateTime dayCount)
{
    // Truncation, not rounding down: the fraction of a TDateTime is the time of day even for
    // negative counts, so -1.25 is 06:00 on day -1 and has to become -1, where floor would give
    // -2.
    return DayCountToDateTime(std::trunc(dayCount));
}

// The tags under which the list's provider sends the columns of each lookup
// of the calculated fields.
constexpr QLatin1StringView kApplicantTag("SOL_");
constexpr QLatin1StringView kEntityTag("ENT_");
constexpr QLatin1StringView kReasonTag("RET_");
constexpr QLatin1StringView kRegistryTag("REG_");

// Whether an edit under way has left each field as its row holds it.
bool unchanged(std::initializer_list<const TField *> fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const TField *field) {
        const QVariant now = field->Value();
        const QVariant before = field->OldValue();
        return now.isNull() || before.isNull() ? now.isNull() == before.isNull() : now == before;
    });
}

} // namespace

// The row one lookup of the calculated fields finds: the one the list's
// provider sent with the request, its columns under the lookup's tag, or the
// first one the lookup's data set read (none: every column is empty).
class TDtmZelvano::TLookupRow
{
public:
    TLookupRow(const SClientDataSet &request, QLatin1StringView tag) : m_dataSet(request), m_tag(tag), m_sent(true) {}
    explicit TLookupRow(const SClientDataSet &lookup) : m_dataSet(lookup) {}

    QString text(const char *column) const
    {
        const QString name = QLatin1StringView(column);
        return m_sent ? m_dataSet.PacketValue(m_tag + name).toString() : firstRowText(&m_dataSet, name);
    }

private:
    const SClientDataSet &m_dataSet;
    QLatin1StringView m_tag;
    bool m_sent = false;
};

// What an approval writes beside the request's own values, read before
// anything is written.
struct TDtmZelvano::TApprovalValues
{
    // Drawn from the server's numbering for NM_RETCE.NRO_CONS.
    qint32 consecutive = 0;
    // This and the position stay empty texts when QryNmPlaca has no row for the company.
    QString officialName;
    QString officialPosition;
    // Stays 0 when the responsible has no row in QryNmProar.
    qint32 proa = 0;
    QDateTime deedDate;
    // The deed date plus the legal days of the withdrawal reason.
    QDateTime expiryDate;
};

TDtmZelvano::TDtmZelvano(QObject *parent) : TDataModule(parent)
{
    setObjectName(QStringLiteral("DtmZelvano"));
    CreationStep("TDtmZelvano.Create");

    for (const ZelvanoDataSets::TDataSetDefinition &definition : ZelvanoDataSets::kDataSets)
        this->*definition.dataSet = newDataSet(definition);

    QryNmTeret->setSMainTable(QStringLiteral("NM_TERET"));
    QryNmTeret->setPrimaryIndex({QStringLiteral("COD_EMPR"), QStringLiteral("CAS_CONT"),
                                 QStringLiteral("RMT_TIPO")});
    QryNmTeret->setCommandText(kPlaceholderQuery + QStringLiteral("\r\n"));
    // Rows arrive as the list is scrolled: opening a large company's list costs
    // one packet, not every request.
    QryNmTeret->setPacketRecords(100);
    m_requestProvider = QryNmTeret->ProviderName();
    QryNmTeret->BeforeOpen = [this](SClientDataSet *ds) { QryNmTeretBeforeOpen(ds); };
    QryNmTeret->OnCalcFields = [this](SClientDataSet *ds) { QryNmTeretCalcFields(ds); };
    QryNmTeret->AfterScroll = [this](SClientDataSet *ds) { QryNmTeretAfterScroll(ds); };

    frxPDFExport1 = new TfrxPDFExport(this);
    frxPDFExport1->setObjectName(QStringLiteral("frxPDFExport1"));

    OnCreate = [this](QObject *sender) { DataModuleCreate(sender); };
}

TDtmZelvano::~TDtmZelvano() = default;

SClientDataSet *TDtmZelvano::newDataSet(const ZelvanoDataSets::TDataSetDefinition &definition)
{
    // Parented to the module, which therefore deletes it and finds it again as a direct child in
    // setRemoteServer.
    auto *dataSet = new SClientDataSet(this);
    dataSet->setObjectName(definition.name.toString());
    dataSet->setProviderName(definition.provider.toString());
    dataSet->setCompany(0);
    dataSet->setSAuditFields(definition.auditFields);
    dataSet->setStoreDefs(definition.storeDefs);
    // The parameters come from the definition, so the names given to ParamByName elsewhere must
    // match the ones listed there.
    for (const ZelvanoDataSets::TParamDefinition &param : definition.params)
        dataSet->Params().CreateParam(param.type, param.name.toString());
    // Fills the typed field members, such as QryNmTeretCOD_EMPL, so that other methods reach a
    // column without looking it up by name.
    for (const ZelvanoDataSets::TFieldDefinition &item : definition.fields)
        this->*item.field = addField(dataSet, item);
    return dataSet;
}

// Reaches the datasets through the object tree instead of a list, so a new one is included as long
// as the module is its direct parent.
void TDtmZelvano::setRemoteServer(SDCOMConnection *connection)
{
    m_connection = connection;
    for (SClientDataSet *dataSet : findChildren<SClientDataSet *>(Qt::FindDirectChildrenOnly))
        dataSet->setRemoteServer(connection);
}

// The code ends up in ACT_USUA of the request, the withdrawal and the workflow row, so it has to
// be set before Procesar runs.
void TDtmZelvano::setUserCode(const QString &userCode)
{
    m_userCode = userCode;
}

// Needs an earlier setRemoteServer with a real connection, because the pointer is dereferenced
// directly.
IAppServer &TDtmZelvano::appServer() const
{
    return m_connection->AppServer();
}

void TDtmZelvano::openUser(const QString &userCode)
{
    reopen(*QryGnUsuar, {{QStringLiteral("P_COD_USUA"), userCode}});
}

void TDtmZelvano::openWebServiceSettings()
{
    const qint16 company = companyCode();
    if (QryGnWebse->Active() && QryGnWebse->Params().ParamByName(QStringLiteral("P_COD_EMPR")).AsInteger() == company)
        return;
    reopen(*QryGnWebse, {{QStringLiteral("P_COD_EMPR"), company}});
}

QString TDtmZelvano::documentKey()
{
    openWebServiceSettings();
    return QryGnWebseWES_URLU->IsNull() ? QryGnWebseRUT_CONT->AsString() : QryGnWebseWES_URLU->AsString();
}

bool TDtmZelvano::hasWindowsUser() const
{
    return !QryGnUsuarUSU_WIND->IsNull();
}

QString TDtmZelvano::windowsUser() const
{
    return hasWindowsUser() ? QryGnUsuarUSU_WIND->AsString() : QString();
}

bool TDtmZelvano::approverIsResponsible() const
{
    return !QryGnUsuarCOD_EMPL->IsNull() && !QryWfNhtarCOD_RESP->IsNull()
           && QryGnUsuarCOD_EMPL->AsFloat() == QryWfNhtarCOD_RESP->AsFloat();
}

// Emits on every call, even when the value is unchanged, so listeners are brought into line at
// each scroll.
void TDtmZelvano::setDecisionAllowed(bool allowed)
{
    m_decisionAllowed = allowed;
    emit decisionAllowed(allowed);
}

void TDtmZelvano::DataModuleCreate(QObject *)
{
    CreationStep("TDtmZelvano.DataModuleCreate");
    // Sets the text without opening the dataset, which leaves room to add the company condition
    // first.
    QryNmTeret->setCommandText(kRequestQuery);
    QryNmTeret->AfterScroll = [this](SClientDataSet *ds) { QryNmTeretAfterScroll(ds); };
}

// The list's provider, where the server offers it, sends with each request
// what its lookups find: a row as it came reads them there, and an edited
// one looks up again only what is keyed by a field the edit changed.
void TDtmZelvano::QryNmTeretCalcFields(SClientDataSet *)
{
    const qint16 company = companyCode();

    if (!QryNmTeretCOD_EMPL->IsNull()) {
        const TLookupRow applicant = lookUp(*QryBiemple, kApplicantTag, {QryNmTeretCOD_EMPL}, [&] {
            reopen(*QryBiemple, {{QStringLiteral("P_COD_EMPR"), company},
                                 {QStringLiteral("P_COD_EMPL"), QryNmTeretCOD_EMPL->AsFloat()}});
        });
        QryNmTeretDtfCodInte->setAsString(applicant.text("COD_INTE"));
        QryNmTeretDtfNomEmpl->setAsString(applicant.text("NOM_EMPL") + QLatin1Char(' ') + applicant.text("APE_EMPL"));
    }

    if (!QryNmTeretCOD_ENTI->IsNull()) {
        const TLookupRow entity = lookUp(*QryNmEntid, kEntityTag, {QryNmTeretCOD_ENTI}, [&] {
            reopen(*QryNmEntid, {{QStringLiteral("P_COD_EMPR"), company},
                                 {QStringLiteral("P_COD_ENTI"), qint16(QryNmTeretCOD_ENTI->AsInteger())}});
        });
        QryNmTeretDtfEntidad->setAsString(entity.text("NOM_ENTI"));
    }

    if (!QryNmTeretCOD_RETI->IsNull()) {
        const TLookupRow reason = lookUp(*QryNmMreti, kReasonTag, {QryNmTeretCOD_RETI}, [&] {
            reopen(*QryNmMreti, {{QStringLiteral("P_COD_EMPR"), company},
                                 {QStringLiteral("P_COD_RETI"), QryNmTeretCOD_RETI->AsString()}});
        });
        QryNmTeretDtfNomMotReti->setAsString(reason.text("NOM_RETI"));
    }

    const TLookupRow registry = lookUp(*QryTemporal, kRegistryTag, {QryNmTeretCOD_EMPL, QryNmTeretCAS_CONT}, [&] {
        QryTemporal->Close();
        QryTemporal->setCommandText(QString());
        QryTemporal->setCommandText(kRegistryQuery);
        // The registry keeps employee codes as whole numbers; a code too
        // large for 32 bits travels as the number itself so that it still
        // finds its entry.
        const double code = std::round(QryNmTeretCOD_EMPL->AsFloat());
        TParamSetting employee{QStringLiteral("P_COD_EMPL"), code};
        if (std::fabs(code) <= double(std::numeric_limits<qint32>::max()))
            employee.value = qint32(code);
        reopen(*QryTemporal, {{QStringLiteral("P_COD_EMPR"), qint32(company)},
                              employee,
                              {QStringLiteral("P_RMT_REGI"), qint32(QryNmTeretCAS_CONT->AsInteger())},
                              {QStringLiteral("P_COD_PROG"), kProgramCode.toString()}});
    });
    QryNmTeretDtfIndCont->setAsString(registry.text("LOG_USCO"));
    QryNmTeretDtfNroRadicado->setAsString(registry.text("LOG_IDFL"));
}

TDtmZelvano::TLookupRow TDtmZelvano::lookUp(const SClientDataSet &lookup, QLatin1StringView tag,
                                            std::initializer_list<const TField *> keys,
                                            const std::function<void()> &run) const
{
    if (QryNmTeret->ProviderName() == kRequestLookupsProvider && QryNmTeret->RowAsFetched() && unchanged(keys))
        return TLookupRow(*QryNmTeret, tag);
    run();
    return TLookupRow(lookup);
}

// A server that offers it lists the requests with what their calculated
// fields look up; from another the list is the request query alone, and each
// row's calculation looks its values up. So is a list whose lookups cannot be
// read (a lookup table damaged): each row's lookup then fails on its own and
// is told once, and the requests are still listed.
void TDtmZelvano::QryNmTeretBeforeOpen(SClientDataSet *DataSet)
{
    SDCOMConnection *connection = DataSet->RemoteServer();
    if (!connection)
        return;
    const QString lookups = kRequestLookupsProvider.toString();
    const bool offered = connection->OffersProvider(lookups);
    DataSet->setProviderName(offered ? lookups : m_requestProvider);
    DataSet->setFallbackProvider(offered ? m_requestProvider : QString());
}

void TDtmZelvano::QryNmTeretAfterScroll(SClientDataSet *)
{
    setDecisionAllowed(QryNmTeretEST_SOLI->AsString() == QLatin1String("P"));
    reopen(*QryWfNhtar, {{QStringLiteral("P_CAS_CONT"), qint32(QryNmTeretCAS_CONT->AsInteger())}});
}

TDtmZelvano::TApprovalValues TDtmZelvano::approvalValues()
{
    TApprovalValues values;
    const qint16 company = companyCode();

    QVariantList numbering{QVariant(qint32(company)), QVariant(QStringLiteral("NM_RETCE")),
                           QVariant(QStringLiteral("NRO_CONS"))};
    QVariantList args{QVariant(numbering)};
    values.consecutive = appServer().Invoke(QStringLiteral("GenerarRMT"), args).toInt();

    values.officialName = QStringLiteral("");
    values.officialPosition = QStringLiteral("");
    reopen(*QryNmPlaca, {{QStringLiteral("COD_EMPR"), company}});
    if (!QryNmPlaca->IsEmpty()) {
        values.officialName = insertText(QryNmPlacaNOM_FUAU->AsString());
        values.officialPosition = insertText(QryNmPlacaCAR_FUAU->AsString());
    }

    reopen(*QryNmProar, {{QStringLiteral("COD_EMPR"), company},
                         {QStringLiteral("COD_RESP"), QryWfNhtarCOD_RESP->AsFloat()}});
    if (!QryNmProar->IsEmpty()) {
        QryNmProar->Last();
        values.proa = QryNmProarRMT_PROA->AsInteger();
    }

    int legalDays = 0;
    QryTemporal->Close();
    QryTemporal->SQL().Clear();
    for (QLatin1StringView line : kLegalDaysLines)
        QryTemporal->SQL().Add(line);
    reopen(*QryTemporal, {{QStringLiteral("pCOD_EMPR"), qint32(company)},
                          {QStringLiteral("pCOD_RETI"), QryNmTeretCOD_RETI->AsString()}});
    if (!QryTemporal->IsEmpty())
        legalDays = QryTemporal->FieldByName(QStringLiteral("DIA_LEGA"))->AsInteger();

    // A null deed date is day 0, 30 December 1899.
    const TDateTime deed = std::trunc(DateTimeToDayCount(QryNmTeretFEC_ESCR->AsDateTime()));
    values.deedDate = dateOf(deed);
    values.expiryDate = dateOf(legalDays + deed);
    return values;
}

// Combines the current request row with the values read beforehand, and runs no lookup of its own.
void TDtmZelvano::insertWithdrawal(const TApprovalValues &values)
{
    // The names have to match the placeholders of kWithdrawalInsert, including the lower-case p of
    // p_MAT_INMO. CAS_CONT is sent twice, as a number and as the text of NUM_CASO, and P_FEC_LEGA
    // is always 31 December 9999, not the request's own FEC_LEGA.
    const QVariantList statement = BuildStatementArray(kWithdrawalInsert, {
        {QStringLiteral("P_ACT_USUA"), insertText(m_userCode)},
        {QStringLiteral("P_CAS_CONT"), qint32(QryNmTeretCAS_CONT->AsInteger())},
        {QStringLiteral("P_COD_EMPR"), qint32(companyCode())},
        {QStringLiteral("P_COD_EMPL"), QryNmTeretCOD_EMPL->AsFloat()},
        {QStringLiteral("P_NRO_CONT"), insertText(QryNmTeretNRO_CONT->AsString())},
        {QStringLiteral("P_NRO_CONS"), values.consecutive},
        {QStringLiteral("P_TIP_RETI"), insertText(QryNmTeretTIP_RETI->AsString())},
        {QStringLiteral("P_FEC_LEGA"), NaiveDateTime(QDate(9999, 12, 31))},
        {QStringLiteral("P_COD_RETI"), insertText(QryNmTeretCOD_RETI->AsString())},
        {QStringLiteral("P_FEC_VENC"), values.expiryDate},
        {QStringLiteral("P_VAL_MONT"), QryNmTeretVAL_MONT->AsFloat()},
        {QStringLiteral("P_NOM_BEPA"), insertText(QryNmTeretNOM_BEPA->AsString())},
        {QStringLiteral("P_IDE_BEPA"), insertText(QryNmTeretIDE_BEPA->AsString())},
        {QStringLiteral("P_DES_CRIP"), insertText(QryNmTeretDES_CRIP->AsString())},
        {QStringLiteral("P_FNA_CESA"), QStringLiteral("N")},
        {QStringLiteral("P_NUM_CASO"), QString::number(QryNmTeretCAS_CONT->AsInteger())},
        {QStringLiteral("P_NOM_FUNA"), values.officialName},
        {QStringLiteral("P_CAR_FUNA"), values.officialPosition},
        {QStringLiteral("P_RMT_PROA"), values.proa},
        {QStringLiteral("P_FEC_ESCR"), values.deedDate},
        {QStringLiteral("p_MAT_INMO"), insertText(QryNmTeretDIR_INMU->AsString())},
    });
    ExecuteStatement(appServer(), statement, QStringLiteral("Error al insertar en NM_RETCE. "));
}

void TDtmZelvano::decideRequest(const QString &state)
{
    // One clock reading for both columns, so ACT_HORA and FEC_FINA of a decided request are equal.
    const QDateTime now = NaiveNow();
    QryNmTeret->Edit();
    QryNmTeretACT_USUA->setAsString(m_userCode);
    QryNmTeretACT_HORA->setAsDateTime(now);
    // The inserts of this module write A in this column; the update of an existing request writes
    // M.
    QryNmTeretACT_ESTA->setAsString(QStringLiteral("M"));
    QryNmTeretEST_SOLI->setAsString(state);
    QryNmTeretFEC_FINA->setAsDateTime(now);
    QryNmTeret->Post();
    // The request has left state P, so the decision is closed at once instead of at the next
    // scroll.
    setDecisionAllowed(false);
}

// The decision number fills four columns: an approval writes 2 as RMT_CONT, PAD_CONT, COD_PROC and
// COD_ESTA, a rejection writes 3. kRequestQuery joins only the row with RMT_CONT 1, so these rows
// do not repeat the request in the list.
void TDtmZelvano::insertTask(int decision)
{
    // Read separately from the clock in decideRequest, so the workflow row can be slightly later
    // than the request's own time.
    const QDateTime now = NaiveNow();
    const QVariantList statement = BuildStatementArray(kTaskInsert, {
        {QStringLiteral("P_ACT_USUA"), insertText(m_userCode)},
        {QStringLiteral("P_ACT_HORA"), now},
        {QStringLiteral("P_ACT_ESTA"), QStringLiteral("A")},
        {QStringLiteral("P_COD_EMPR"), qint32(companyCode())},
        {QStringLiteral("P_CAS_CONT"), qint32(QryNmTeretCAS_CONT->AsInteger())},
        {QStringLiteral("P_RMT_CONT"), qint32(decision)},
        {QStringLiteral("P_PAD_CONT"), qint32(decision)},
        {QStringLiteral("P_COD_FLUJ"), qint32(QryWfNhtarCOD_FLUJ->AsInteger())},
        {QStringLiteral("P_COD_PROC"), qint32(decision)},
        {QStringLiteral("P_COD_RESP"), QryWfNhtarCOD_RESP->AsFloat()},
        {QStringLiteral("P_COD_EMPL"), QryNmTeretCOD_EMPL->AsFloat()},
        {QStringLiteral("P_NRO_CONT"), insertText(QryNmTeretNRO_CONT->AsString())},
        {QStringLiteral("P_FEC_REGI"), now},
        {QStringLiteral("P_COD_ESTA"), qint32(decision)},
    });
    ExecuteStatement(appServer(), statement, QStringLiteral("Error al insertar en WF_NHTAR. "));
}

// Acts on the current request. Both outcomes that change it go through decideRequest, and any
// failure inside the transaction reaches the caller as an exception after the row has been put
// back.
void TDtmZelvano::Procesar(const QString &pStEstado)
{
    // What the approver typed (the rejection reason) is stored first and
    // stays stored whatever happens to the decision.
    if (QryNmTeret->State() == dsEdit)
        QryNmTeret->Post();

    const bool approve = pStEstado == QLatin1String("A");
    const bool reject = !approve && pStEstado == QLatin1String("R");
    // The state is read after the post above and before decideRequest overwrites it; from then on
    // the field would no longer say P.
    const bool approvePending = approve && QryNmTeretEST_SOLI->AsString() == QLatin1String("P");
    // A gives 2, R gives 3 and any other text gives 1, for which only the workflow row is
    // inserted.
    const int decision = approve ? 2 : reject ? 3 : 1;

    // Decides both whether the request is updated and whether there is anything to restore, so the
    // two cannot drift apart.
    const bool changesRequest = approvePending || reject;
    // Taken after the typed text has been posted, so restoring these values keeps the rejection
    // reason.
    SClientDataSet::TRecordValues requestBefore;
    const bool allowedBefore = m_decisionAllowed;
    if (changesRequest)
        requestBefore = QryNmTeret->CurrentRecordValues();

    try {
        // One transaction from the consecutive number to the workflow row:
        // where the server draws numbers on the decision's own connection
        // (SQLite) the number is stored with the rows in one commit, and
        // given back with them if the decision fails; where it draws them
        // apart (PostgreSQL) a number drawn stays used. The request update is
        // an optimistic post: a request that another approver decided
        // meanwhile is not found, and nothing is kept.
        TServerTransaction transaction(appServer());
        // Every lookup runs before the request is edited, so that none reads
        // QryTemporal after a calculation of the request has reused it.
        std::optional<TApprovalValues> approval;
        // The optional is filled only for an approval of a pending request, and that alone makes
        // insertWithdrawal run.
        if (approvePending)
            approval = approvalValues();
        if (approval)
            insertWithdrawal(*approval);
        if (changesRequest)
            decideRequest(approve ? QStringLiteral("A") : QStringLiteral("R"));
        // Runs for every state. It uses the employee, contract and case of the request, none of
        // which decideRequest changes.
        insertTask(decision);
        // Must stay the last step: an exception thrown before it leaves the block with nothing
        // committed.
        transaction.commit();
    } catch (...) {
        // The transaction has been cancelled by now: the row shows what the
        // database holds again.
        if (changesRequest) {
            QryNmTeret->RestoreCurrentRecord(requestBefore);
            // Undoes the closing done by decideRequest, so the user can try the same request again
            // if it was open before.
            setDecisionAllowed(allowedBefore);
        }
        // Rethrown unchanged, so the caller still gets the original error.
        throw;
    }
}

void TDtmZelvano::ArmarCorreo(const QString &pStTipMail)
{
    reopen(*QryGnInfno, {{QStringLiteral("P_COD_EMPR"), companyCode()},
                         {QStringLiteral("P_COD_PROG"), kProgramCode.toString()},
                         {QStringLiteral("P_TIP_MAIL"), pStTipMail}});
    gStAsunto = firstRowText(QryGnInfno, QStringLiteral("ASU_NTOM"));
    gStMensaje = firstRowText(QryGnInfno, QStringLiteral("CUE_RPOM"));

    // Each replacement takes every occurrence in any letter case and does not
    // search the text it puts in; the next one runs over the whole result.
    gStMensaje.replace(QStringLiteral("<<nomempl>>"), QryNmTeretDtfNomEmpl->AsString(), Qt::CaseInsensitive);
    gStMensaje.replace(QStringLiteral("<<numsoli>>"), QString::number(QryNmTeretCAS_CONT->AsInteger()),
                       Qt::CaseInsensitive);
    if (pStTipMail == QLatin1String("RZ"))
        gStMensaje.replace(QStringLiteral("<<motrech>>"), QryNmTeretMOT_RECH->AsString(), Qt::CaseInsensitive);
}
