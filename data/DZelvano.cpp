#include "DZelvano.h"

#include "CreationSteps.h"
#include "Exception.h"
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
#include "UZelvano.h"

#include <QPushButton>
#include <QVariantList>
#include <cmath>
#include <limits>
#include <optional>

TDtmZelvano *DtmZelvano = nullptr;

namespace {

// The request query: the request, the responsible of the case's first
// workflow task and that responsible's names. It has no company condition
// and no ordering: the master form restricts and re-queries it.
const QString kRequestQuery = QStringLiteral(
    " SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,         A.CAS_CONT, A.COD_EMPR, B.COD_RESP,         "
    "A.RMT_TIPO, A.EST_SOLI, A.COD_EMPL,         A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,         "
    "A.COD_RETI, A.FEC_DOCU, A.FEC_LEGA,         A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,         "
    "A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,         A.DIR_INMU, A.DES_CRIP, A.MOT_RECH,         "
    "A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,         BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL,         "
    "A.FEC_ESCR                             FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE "
    "A.COD_EMPR = B.COD_EMPR    AND A.CAS_CONT = B.CAS_CONT    AND BI_EMPLE.COD_EMPR = B.COD_EMPR    "
    "AND BI_EMPLE.COD_EMPL = B.COD_RESP    AND B.RMT_CONT = 1 ");

const QString kRegistryQuery = QStringLiteral(
    " SELECT LOG_IDFL, LOG_USCO FROM GN_LOGFI  WHERE COD_EMPR = :P_COD_EMPR  AND COD_EMPL "
    "= :P_COD_EMPL  AND RMT_REGI = :P_RMT_REGI  AND COD_PROG = :P_COD_PROG ");

const QString kPlaceholderQuery = QStringLiteral("-- SE ASIGNA EN EL CREATE DEL DM");

const QString kProgramCode = QStringLiteral("VZelvano");

// The withdrawal of an approval; the database fills ACT_HORA, ACT_ESTA and
// FEC_DOCU itself.
const QString kWithdrawalInsert = QStringLiteral(
    "INSERT INTO NM_RETCE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT,  COD_EMPR, "
    "COD_EMPL, NRO_CONT, NRO_CONS,  TIP_RETI, FEC_DOCU, FEC_LEGA, COD_RETI,  "
    "FEC_VENC, VAL_MONT, NOM_BEPA, IDE_BEPA,                       DES_CRIP, "
    "FNA_CESA,  NUM_CASO, NOM_FUNA, CAR_FUNA, RMT_PROA,   FEC_ESCR, MAT_INMO) "
    "VALUES (:P_ACT_USUA, SYSDATE, 'A', :P_CAS_CONT,         :P_COD_EMPR, :P_COD_EMPL, "
    ":P_NRO_CONT, :P_NRO_CONS,         :P_TIP_RETI, TRUNC(SYSDATE), :P_FEC_LEGA, "
    ":P_COD_RETI,         :P_FEC_VENC, :P_VAL_MONT, :P_NOM_BEPA, :P_IDE_BEPA,                                   "
    ":P_DES_CRIP, :P_FNA_CESA,         :P_NUM_CASO, :P_NOM_FUNA, :P_CAR_FUNA, "
    ":P_RMT_PROA,          :P_FEC_ESCR, :p_MAT_INMO)");

// The workflow row of every decision.
const QString kTaskInsert = QStringLiteral(
    "INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR,                       "
    "CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ,                       COD_PROC, "
    "COD_RESP, COD_EMPL, NRO_CONT,                       FEC_REGI, COD_ESTA) "
    "VALUES (:P_ACT_USUA, :P_ACT_HORA, :P_ACT_ESTA, :P_COD_EMPR,         :P_CAS_CONT, "
    ":P_RMT_CONT, :P_PAD_CONT, :P_COD_FLUJ,         :P_COD_PROC, :P_COD_RESP, "
    ":P_COD_EMPL, :P_NRO_CONT,         :P_FEC_REGI, :P_COD_ESTA) ");

struct TFieldItem
{
    const char *name;
    TFieldType type;
    int size;
    bool required;
    const char *label;
};

TField *addField(SClientDataSet *dataSet, const TFieldItem &item, TFieldKind kind = fkData)
{
    TField *field = dataSet->AddField(QString::fromLatin1(item.name), item.type, item.size, kind);
    field->setRequired(item.required);
    if (item.label)
        field->setDisplayLabel(QString::fromUtf8(item.label));
    return field;
}

// The company code, as the 16 bits of the COD_EMPR columns.
qint16 companyCode()
{
    return qint16(Application().Tag);
}

// A column of the first row a lookup returned; empty when it returned none.
QString firstRowText(const SClientDataSet *dataSet, const QString &column)
{
    return dataSet->IsEmpty() ? QString() : dataSet->FieldByName(column)->AsString();
}

// A text value as an insert sends it: a null field as an empty text, never
// as a null.
QString insertText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The date alone of a day count.
QDateTime dateOf(TDateTime dayCount)
{
    return DayCountToDateTime(std::trunc(dayCount));
}

IAppServer &appServer()
{
    return FrmZelvano->DCOMCnction->AppServer();
}

// Whether an EjecutarSQL result is the integer 1, in whichever integer type
// the server returns it (a 64-bit one when it passes on PostgreSQL's).
bool reportsFailure(const QVariant &result)
{
    switch (result.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
        return result.toLongLong() == 1;
    case QMetaType::ULongLong:
        return result.toULongLong() == 1;
    default:
        return false;
    }
}

// Runs one statement array through EjecutarSQL. Only the integer 1 reports a
// failure; its reason comes back in the third argument.
void executeStatement(const QVariantList &statement, const QString &failure)
{
    QVariantList args{QVariant(statement), QVariant(), QVariant(QStringLiteral(""))};
    if (reportsFailure(appServer().Invoke(QStringLiteral("EjecutarSQL"), args)))
        throw Exception(failure + QLatin1Char('\r') + args.value(2).toString());
}

} // namespace

// What an approval writes beside the request's own values, read before
// anything is written.
struct TDtmZelvano::TApprovalValues
{
    qint32 consecutive = 0;
    QString officialName;
    QString officialPosition;
    qint32 proa = 0;
    QDateTime deedDate;
    QDateTime expiryDate;
};

TDtmZelvano::TDtmZelvano(QObject *parent) : TDataModule(parent)
{
    setObjectName(QStringLiteral("DtmZelvano"));
    CreationStep("TDtmZelvano.Create");

    QryNmTeret = newDataSet("QryNmTeret", "DtsPNmTeret");
    QryNmTeret->setSMainTable(QStringLiteral("NM_TERET"));
    QryNmTeret->setStoreDefs(true);
    QryNmTeret->setPrimaryIndex({QStringLiteral("COD_EMPR"), QStringLiteral("CAS_CONT"),
                                 QStringLiteral("RMT_TIPO")});
    QryNmTeret->setCommandText(kPlaceholderQuery + QStringLiteral("\r\n"));
    // Rows arrive as the list is scrolled: opening a large company's list costs
    // one packet, not every request.
    QryNmTeret->setPacketRecords(100);
    QryNmTeretACT_USUA = addField(QryNmTeret, {"ACT_USUA", ftString, 8, true, "Usuario"});
    QryNmTeretACT_HORA = addField(QryNmTeret, {"ACT_HORA", ftDateTime, 0, true, "Fecha"});
    QryNmTeretACT_ESTA = addField(QryNmTeret, {"ACT_ESTA", ftFixedChar, 1, true, "Estado"});
    QryNmTeretCAS_CONT = addField(QryNmTeret, {"CAS_CONT", ftInteger, 0, true, "Caso"});
    QryNmTeretCOD_EMPR = addField(QryNmTeret, {"COD_EMPR", ftSmallint, 0, true, "Empresa"});
    QryNmTeretCOD_RESP = addField(QryNmTeret, {"COD_RESP", ftFloat, 0, true, "Responsable"});
    QryNmTeretCOD_RESP->setDisplayFormat(QStringLiteral(" 000"));
    QryNmTeretRMT_TIPO = addField(QryNmTeret, {"RMT_TIPO", ftInteger, 0, true, "Tipología"});
    QryNmTeretEST_SOLI = addField(QryNmTeret, {"EST_SOLI", ftFixedChar, 1, true, "Estado Solicitud"});
    QryNmTeretCOD_EMPL = addField(QryNmTeret, {"COD_EMPL", ftFloat, 0, true, "Identificación"});
    QryNmTeretNRO_CONT = addField(QryNmTeret, {"NRO_CONT", ftString, 12, true, "Contrato"});
    QryNmTeretCOD_ENTI = addField(QryNmTeret, {"COD_ENTI", ftSmallint, 0, false, "Entidad"});
    QryNmTeretTIP_RETI = addField(QryNmTeret, {"TIP_RETI", ftFixedChar, 1, false, "Tipo Retiro"});
    QryNmTeretCOD_RETI = addField(QryNmTeret, {"COD_RETI", ftString, 12, false, "Código Retiro"});
    QryNmTeretFEC_DOCU = addField(QryNmTeret, {"FEC_DOCU", ftDateTime, 0, false, "Fecha Documento"});
    QryNmTeretFEC_LEGA = addField(QryNmTeret, {"FEC_LEGA", ftDateTime, 0, false, "Fecha Legalización"});
    QryNmTeretFEC_VENC = addField(QryNmTeret, {"FEC_VENC", ftDateTime, 0, false, "Fecha Vencimiento"});
    QryNmTeretVAL_MONT = addField(QryNmTeret, {"VAL_MONT", ftFloat, 0, false, "Valor Monto"});
    QryNmTeretVAL_MONT->setCurrency(true);
    QryNmTeretNOM_BEPA = addField(QryNmTeret, {"NOM_BEPA", ftString, 100, false, "Nombre Beneficiario"});
    QryNmTeretIDE_BEPA = addField(QryNmTeret, {"IDE_BEPA", ftString, 30, false, "Identificación Beneficiario"});
    QryNmTeretNOM_FUNA = addField(QryNmTeret, {"NOM_FUNA", ftString, 100, false, "Nombre Funcionario Aprobador"});
    QryNmTeretCAR_FUNA = addField(QryNmTeret, {"CAR_FUNA", ftString, 100, false, "Cargo Funcionario Aprobador"});
    QryNmTeretDIR_INMU = addField(QryNmTeret, {"DIR_INMU", ftString, 100, false, "Matrícula Inmobiliaria"});
    QryNmTeretDES_CRIP = addField(QryNmTeret, {"DES_CRIP", ftString, 250, false, "Observaciones"});
    QryNmTeretMOT_RECH = addField(QryNmTeret, {"MOT_RECH", ftMemo, 0, false, "Motivo de Rechazo"});
    QryNmTeretFEC_INIC = addField(QryNmTeret, {"FEC_INIC", ftDateTime, 0, true, "Fecha Inicial"});
    QryNmTeretFEC_FINA = addField(QryNmTeret, {"FEC_FINA", ftDateTime, 0, false, "Fecha Final"});
    QryNmTeretATE_LOCA = addField(QryNmTeret, {"ATE_LOCA", ftString, 100, false, "Centro Atención Local"});
    QryNmTeretNOM_EMPL = addField(QryNmTeret, {"NOM_EMPL", ftString, 25, false, "Nombre Responsable"});
    QryNmTeretAPE_EMPL = addField(QryNmTeret, {"APE_EMPL", ftString, 25, false, "Apellido Responsable"});
    QryNmTeretFEC_ESCR = addField(QryNmTeret, {"FEC_ESCR", ftDateTime, 0, false, "Fecha Escrituración"});
    QryNmTeretDtfCodInte = addField(QryNmTeret, {"DtfCodInte", ftString, 10, false, "Código Interno"}, fkCalculated);
    QryNmTeretDtfNomEmpl = addField(QryNmTeret, {"DtfNomEmpl", ftString, 100, false, "Nombre Empleado"}, fkCalculated);
    QryNmTeretDtfNomMotReti = addField(QryNmTeret, {"DtfNomMotReti", ftString, 60, false, "Descripción Motivo Retiro"}, fkCalculated);
    QryNmTeretDtfEntidad = addField(QryNmTeret, {"DtfEntidad", ftString, 100, false, "Nombre Entidad"}, fkCalculated);
    QryNmTeretDtfNroRadicado = addField(QryNmTeret, {"DtfNroRadicado", ftString, 60, false, "Nro Radicado"}, fkCalculated);
    QryNmTeretDtfIndCont = addField(QryNmTeret, {"DtfIndCont", ftString, 1, false, "Contigencia"}, fkCalculated);
    QryNmTeret->OnCalcFields = [this](SClientDataSet *ds) { QryNmTeretCalcFields(ds); };
    QryNmTeret->AfterScroll = [this](SClientDataSet *ds) { QryNmTeretAfterScroll(ds); };

    QryBiemple = newDataSet("QryBiemple", "DtsPBiEmple");
    QryBiemple->setStoreDefs(true);
    QryBiemple->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    QryBiemple->Params().CreateParam(ftFloat, QStringLiteral("P_COD_EMPL"));
    QryBiempleNOM_EMPL = addField(QryBiemple, {"NOM_EMPL", ftString, 25, false, nullptr});
    QryBiempleAPE_EMPL = addField(QryBiemple, {"APE_EMPL", ftString, 25, false, nullptr});
    QryBiempleCOD_INTE = addField(QryBiemple, {"COD_INTE", ftString, 10, false, nullptr});

    QryGnWebse = newDataSet("QryGnWebse", "DtsPGnWebse");
    QryGnWebse->setStoreDefs(true);
    QryGnWebse->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    QryGnWebseACT_USUA = addField(QryGnWebse, {"ACT_USUA", ftString, 8, false, nullptr});
    QryGnWebseACT_HORA = addField(QryGnWebse, {"ACT_HORA", ftDateTime, 0, false, nullptr});
    QryGnWebseACT_ESTA = addField(QryGnWebse, {"ACT_ESTA", ftFixedChar, 1, false, nullptr});
    QryGnWebseCOD_EMPR = addField(QryGnWebse, {"COD_EMPR", ftSmallint, 0, true, nullptr});
    QryGnWebseTIP_SERV = addField(QryGnWebse, {"TIP_SERV", ftFixedChar, 1, true, nullptr});
    QryGnWebseWES_WSDL = addField(QryGnWebse, {"WES_WSDL", ftString, 100, false, nullptr});
    QryGnWebseWES_URLU = addField(QryGnWebse, {"WES_URLU", ftString, 100, false, nullptr});
    QryGnWebseWES_SERV = addField(QryGnWebse, {"WES_SERV", ftString, 100, false, nullptr});
    QryGnWebseWES_PEUR = addField(QryGnWebse, {"WES_PEUR", ftString, 100, false, nullptr});
    QryGnWebseBDE_SERV = addField(QryGnWebse, {"BDE_SERV", ftString, 50, false, nullptr});
    QryGnWebseBDE_NOBD = addField(QryGnWebse, {"BDE_NOBD", ftString, 20, false, nullptr});
    QryGnWebseBDE_USER = addField(QryGnWebse, {"BDE_USER", ftString, 20, false, nullptr});
    QryGnWebseBDE_PASS = addField(QryGnWebse, {"BDE_PASS", ftString, 20, false, nullptr});
    QryGnWebseBDE_MOTO = addField(QryGnWebse, {"BDE_MOTO", ftFixedChar, 1, false, nullptr});
    QryGnWebseCAS_CONT = addField(QryGnWebse, {"CAS_CONT", ftInteger, 0, false, nullptr});
    QryGnWebseEMP_CODA = addField(QryGnWebse, {"EMP_CODA", ftString, 32, false, nullptr});
    QryGnWebseMAN_CONT = addField(QryGnWebse, {"MAN_CONT", ftFixedChar, 1, false, nullptr});
    QryGnWebseMAN_PROX = addField(QryGnWebse, {"MAN_PROX", ftFixedChar, 1, false, nullptr});
    QryGnWebseRUT_CONT = addField(QryGnWebse, {"RUT_CONT", ftString, 255, false, nullptr});
    QryGnWebseDIR_PROX = addField(QryGnWebse, {"DIR_PROX", ftString, 255, false, nullptr});

    QryGnUsuar = newDataSet("QryGnUsuar", "DtsPGnUsuari");
    QryGnUsuar->setStoreDefs(true);
    QryGnUsuar->Params().CreateParam(ftString, QStringLiteral("P_COD_USUA"));
    QryGnUsuarCOD_EMPL = addField(QryGnUsuar, {"COD_EMPL", ftFloat, 0, false, nullptr});
    QryGnUsuarUSU_WIND = addField(QryGnUsuar, {"USU_WIND", ftString, 30, false, nullptr});

    QryWfNhtar = newDataSet("QryWfNhtar", "DtsPWfNhtar");
    QryWfNhtar->setStoreDefs(true);
    QryWfNhtar->Params().CreateParam(ftInteger, QStringLiteral("P_CAS_CONT"));
    QryWfNhtarCAS_CONT = addField(QryWfNhtar, {"CAS_CONT", ftInteger, 0, true, nullptr});
    QryWfNhtarCOD_RESP = addField(QryWfNhtar, {"COD_RESP", ftFloat, 0, true, nullptr});
    QryWfNhtarCOD_FLUJ = addField(QryWfNhtar, {"COD_FLUJ", ftSmallint, 0, true, nullptr});

    QryNmEntid = newDataSet("QryNmEntid", "DtsPNmEntid");
    QryNmEntid->setStoreDefs(true);
    QryNmEntid->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    QryNmEntid->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_ENTI"));
    QryNmEntidNOM_ENTI = addField(QryNmEntid, {"NOM_ENTI", ftString, 40, false, nullptr});

    // The scratch data set: each use sends its own text and reads its columns by name.
    QryTemporal = newDataSet("QryTemporal", "DtsPTemporal");

    QryNmMreti = newDataSet("QryNmMreti", "DtsPNmMreti");
    QryNmMreti->setStoreDefs(true);
    QryNmMreti->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    QryNmMreti->Params().CreateParam(ftString, QStringLiteral("P_COD_RETI"));
    QryNmMretiNOM_RETI = addField(QryNmMreti, {"NOM_RETI", ftString, 60, false, nullptr});

    QryGnInfno = newDataSet("QryGnInfno", "DtsPGnInfno");
    QryGnInfno->setStoreDefs(true);
    QryGnInfno->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"));
    QryGnInfno->Params().CreateParam(ftString, QStringLiteral("P_COD_PROG"));
    QryGnInfno->Params().CreateParam(ftString, QStringLiteral("P_TIP_MAIL"));
    QryGnInfnoCOD_EMPR = addField(QryGnInfno, {"COD_EMPR", ftSmallint, 0, true, nullptr});
    QryGnInfnoCOD_PROG = addField(QryGnInfno, {"COD_PROG", ftString, 8, true, nullptr});
    QryGnInfnoASU_NTOM = addField(QryGnInfno, {"ASU_NTOM", ftString, 255, false, nullptr});
    QryGnInfnoCUE_RPOM = addField(QryGnInfno, {"CUE_RPOM", ftMemo, 0, false, nullptr});
    QryGnInfnoCOR_EMPL = addField(QryGnInfno, {"COR_EMPL", ftFixedChar, 1, false, nullptr});
    QryGnInfnoTIP_MAIL = addField(QryGnInfno, {"TIP_MAIL", ftString, 2, true, nullptr});

    // These two carry their column names as parameter names, without "P_".
    QryNmPlaca = newDataSet("QryNmPlaca", "DtsPNmPlaca");
    QryNmPlaca->setSAuditFields(false);
    QryNmPlaca->Params().CreateParam(ftSmallint, QStringLiteral("COD_EMPR"));
    QryNmPlacaNOM_FUAU = addField(QryNmPlaca, {"NOM_FUAU", ftString, 100, false, nullptr});
    QryNmPlacaCAR_FUAU = addField(QryNmPlaca, {"CAR_FUAU", ftString, 100, false, nullptr});

    QryNmProar = newDataSet("QryNmProar", "DtsPNmProar");
    QryNmProar->setSAuditFields(false);
    QryNmProar->Params().CreateParam(ftSmallint, QStringLiteral("COD_EMPR"));
    QryNmProar->Params().CreateParam(ftFloat, QStringLiteral("COD_RESP"));
    QryNmProarRMT_PROA = addField(QryNmProar, {"RMT_PROA", ftInteger, 0, true, nullptr});
    QryNmProarINI_PRTI = addField(QryNmProar, {"INI_PRTI", ftString, 30, true, nullptr});

    frxPDFExport1 = new TfrxPDFExport(this);
    frxPDFExport1->setObjectName(QStringLiteral("frxPDFExport1"));

    OnCreate = [this](QObject *sender) { DataModuleCreate(sender); };
}

TDtmZelvano::~TDtmZelvano() = default;

SClientDataSet *TDtmZelvano::newDataSet(const char *name, const char *provider)
{
    auto *dataSet = new SClientDataSet(this);
    dataSet->setObjectName(QString::fromLatin1(name));
    dataSet->setProviderName(QString::fromLatin1(provider));
    dataSet->setCompany(0);
    dataSet->setSAuditFields(true);
    return dataSet;
}

void TDtmZelvano::setRemoteServer(SDCOMConnection *connection)
{
    for (SClientDataSet *dataSet : findChildren<SClientDataSet *>(Qt::FindDirectChildrenOnly))
        dataSet->setRemoteServer(connection);
}

void TDtmZelvano::DataModuleCreate(QObject *)
{
    CreationStep("TDtmZelvano.DataModuleCreate");
    QryNmTeret->setCommandText(kRequestQuery);
    QryNmTeret->AfterScroll = [this](SClientDataSet *ds) { QryNmTeretAfterScroll(ds); };
}

void TDtmZelvano::QryNmTeretCalcFields(SClientDataSet *)
{
    const qint16 company = companyCode();

    if (!QryNmTeretCOD_EMPL->IsNull()) {
        QryBiemple->Close();
        QryBiemple->Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
        QryBiemple->Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsFloat(QryNmTeretCOD_EMPL->AsFloat());
        QryBiemple->Open();
        QryNmTeretDtfCodInte->setAsString(firstRowText(QryBiemple, QStringLiteral("COD_INTE")));
        QryNmTeretDtfNomEmpl->setAsString(firstRowText(QryBiemple, QStringLiteral("NOM_EMPL"))
                                          + QLatin1Char(' ')
                                          + firstRowText(QryBiemple, QStringLiteral("APE_EMPL")));
    }

    if (!QryNmTeretCOD_ENTI->IsNull()) {
        QryNmEntid->Close();
        QryNmEntid->Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
        QryNmEntid->Params().ParamByName(QStringLiteral("P_COD_ENTI")).setAsSmallInt(qint16(QryNmTeretCOD_ENTI->AsInteger()));
        QryNmEntid->Open();
        QryNmTeretDtfEntidad->setAsString(firstRowText(QryNmEntid, QStringLiteral("NOM_ENTI")));
    }

    if (!QryNmTeretCOD_RETI->IsNull()) {
        QryNmMreti->Close();
        QryNmMreti->Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
        QryNmMreti->Params().ParamByName(QStringLiteral("P_COD_RETI")).setAsString(QryNmTeretCOD_RETI->AsString());
        QryNmMreti->Open();
        QryNmTeretDtfNomMotReti->setAsString(firstRowText(QryNmMreti, QStringLiteral("NOM_RETI")));
    }

    QryTemporal->Close();
    QryTemporal->setCommandText(QString());
    QryTemporal->setCommandText(kRegistryQuery);
    QryTemporal->Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsInteger(company);
    // The registry keeps employee codes as whole numbers; a code too large for
    // 32 bits travels as the number itself so that it still finds its entry.
    TParam &employee = QryTemporal->Params().ParamByName(QStringLiteral("P_COD_EMPL"));
    const double code = std::round(QryNmTeretCOD_EMPL->AsFloat());
    if (std::fabs(code) <= double(std::numeric_limits<qint32>::max()))
        employee.setAsInteger(qint32(code));
    else
        employee.setAsFloat(code);
    QryTemporal->Params().ParamByName(QStringLiteral("P_RMT_REGI")).setAsInteger(QryNmTeretCAS_CONT->AsInteger());
    QryTemporal->Params().ParamByName(QStringLiteral("P_COD_PROG")).setAsString(kProgramCode);
    QryTemporal->Open();
    QryNmTeretDtfIndCont->setAsString(firstRowText(QryTemporal, QStringLiteral("LOG_USCO")));
    QryNmTeretDtfNroRadicado->setAsString(firstRowText(QryTemporal, QStringLiteral("LOG_IDFL")));
}

void TDtmZelvano::QryNmTeretAfterScroll(SClientDataSet *)
{
    const bool pending = QryNmTeretEST_SOLI->AsString() == QLatin1String("P");
    if (FrmZelvano) {
        FrmZelvano->BitBtnAprobar->setEnabled(pending);
        FrmZelvano->BitBtnRechazar->setEnabled(pending);
    }
    QryWfNhtar->Close();
    QryWfNhtar->Params().ParamByName(QStringLiteral("P_CAS_CONT")).setAsInteger(QryNmTeretCAS_CONT->AsInteger());
    QryWfNhtar->Open();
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
    QryNmPlaca->Close();
    QryNmPlaca->Params().ParamByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company);
    QryNmPlaca->Open();
    if (!QryNmPlaca->IsEmpty()) {
        values.officialName = insertText(QryNmPlacaNOM_FUAU->AsString());
        values.officialPosition = insertText(QryNmPlacaCAR_FUAU->AsString());
    }

    QryNmProar->Close();
    QryNmProar->Params().ParamByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company);
    QryNmProar->Params().ParamByName(QStringLiteral("COD_RESP")).setAsFloat(QryWfNhtarCOD_RESP->AsFloat());
    QryNmProar->Open();
    if (!QryNmProar->IsEmpty()) {
        QryNmProar->Last();
        values.proa = QryNmProarRMT_PROA->AsInteger();
    }

    int legalDays = 0;
    QryTemporal->Close();
    QryTemporal->SQL().Clear();
    QryTemporal->SQL().Add(QStringLiteral("SELECT * FROM NM_MRETI"));
    QryTemporal->SQL().Add(QStringLiteral(" WHERE COD_EMPR = :pCOD_EMPR"));
    QryTemporal->SQL().Add(QStringLiteral("   AND COD_RETI = :pCOD_RETI"));
    QryTemporal->Params().ParamByName(QStringLiteral("pCOD_EMPR")).setAsInteger(company);
    QryTemporal->Params().ParamByName(QStringLiteral("pCOD_RETI")).setAsString(QryNmTeretCOD_RETI->AsString());
    QryTemporal->Open();
    if (!QryTemporal->IsEmpty())
        legalDays = QryTemporal->FieldByName(QStringLiteral("DIA_LEGA"))->AsInteger();

    // A null deed date is day 0, 30 December 1899.
    const TDateTime deed = std::trunc(DateTimeToDayCount(QryNmTeretFEC_ESCR->AsDateTime()));
    values.deedDate = dateOf(deed);
    values.expiryDate = dateOf(legalDays + deed);
    return values;
}

void TDtmZelvano::insertWithdrawal(const TApprovalValues &values)
{
    const QVariantList statement = BuildStatementArray(kWithdrawalInsert, {
        {QStringLiteral("P_ACT_USUA"), insertText(FrmZelvano->CodiUsua())},
        {QStringLiteral("P_CAS_CONT"), qint32(QryNmTeretCAS_CONT->AsInteger())},
        {QStringLiteral("P_COD_EMPR"), qint32(companyCode())},
        {QStringLiteral("P_COD_EMPL"), QryNmTeretCOD_EMPL->AsFloat()},
        {QStringLiteral("P_NRO_CONT"), insertText(QryNmTeretNRO_CONT->AsString())},
        {QStringLiteral("P_NRO_CONS"), values.consecutive},
        {QStringLiteral("P_TIP_RETI"), insertText(QryNmTeretTIP_RETI->AsString())},
        {QStringLiteral("P_FEC_LEGA"), QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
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
    executeStatement(statement, QStringLiteral("Error al insertar en NM_RETCE. "));
}

void TDtmZelvano::decideRequest(const QString &state)
{
    QryNmTeret->Edit();
    QryNmTeretACT_USUA->setAsString(FrmZelvano->CodiUsua());
    QryNmTeretACT_HORA->setAsDateTime(QDateTime::currentDateTime());
    QryNmTeretACT_ESTA->setAsString(QStringLiteral("M"));
    QryNmTeretEST_SOLI->setAsString(state);
    QryNmTeretFEC_FINA->setAsDateTime(QDateTime::currentDateTime());
    QryNmTeret->Post();
    FrmZelvano->BitBtnAprobar->setEnabled(false);
    FrmZelvano->BitBtnRechazar->setEnabled(false);
}

void TDtmZelvano::insertTask(int decision)
{
    const QVariantList statement = BuildStatementArray(kTaskInsert, {
        {QStringLiteral("P_ACT_USUA"), insertText(FrmZelvano->CodiUsua())},
        {QStringLiteral("P_ACT_HORA"), QDateTime::currentDateTime()},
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
        {QStringLiteral("P_FEC_REGI"), QDateTime::currentDateTime()},
        {QStringLiteral("P_COD_ESTA"), qint32(decision)},
    });
    executeStatement(statement, QStringLiteral("Error al insertar en WF_NHTAR. "));
}

void TDtmZelvano::Procesar(const QString &pStEstado)
{
    // What the approver typed (the rejection reason) is stored first and
    // stays stored whatever happens to the decision.
    if (QryNmTeret->State() == dsEdit)
        QryNmTeret->Post();

    const bool approve = pStEstado == QLatin1String("A");
    const bool reject = !approve && pStEstado == QLatin1String("R");
    const bool approvePending = approve && QryNmTeretEST_SOLI->AsString() == QLatin1String("P");
    const int decision = approve ? 2 : reject ? 3 : 1;

    // Every lookup runs before the request is edited: editing recalculates
    // the request's fields, which reuses QryTemporal. A consecutive number
    // drawn here stays used if the decision fails.
    std::optional<TApprovalValues> approval;
    if (approvePending)
        approval = approvalValues();

    const bool changesRequest = approvePending || reject;
    SClientDataSet::TRecordValues requestBefore;
    bool aprobarBefore = false;
    bool rechazarBefore = false;
    if (changesRequest) {
        requestBefore = QryNmTeret->CurrentRecordValues();
        aprobarBefore = FrmZelvano->BitBtnAprobar->isEnabled();
        rechazarBefore = FrmZelvano->BitBtnRechazar->isEnabled();
    }

    try {
        // The request update is an optimistic post: a request that another
        // approver decided meanwhile is not found, and nothing is kept.
        TServerTransaction transaction(appServer());
        if (approval)
            insertWithdrawal(*approval);
        if (changesRequest)
            decideRequest(approve ? QStringLiteral("A") : QStringLiteral("R"));
        insertTask(decision);
        transaction.commit();
    } catch (...) {
        // The transaction has been cancelled by now: the row shows what the
        // database holds again.
        if (changesRequest) {
            QryNmTeret->RestoreCurrentRecord(requestBefore);
            FrmZelvano->BitBtnAprobar->setEnabled(aprobarBefore);
            FrmZelvano->BitBtnRechazar->setEnabled(rechazarBefore);
        }
        throw;
    }
}

void TDtmZelvano::ArmarCorreo(const QString &pStTipMail)
{
    QryGnInfno->Close();
    QryGnInfno->Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(companyCode());
    QryGnInfno->Params().ParamByName(QStringLiteral("P_COD_PROG")).setAsString(kProgramCode);
    QryGnInfno->Params().ParamByName(QStringLiteral("P_TIP_MAIL")).setAsString(pStTipMail);
    QryGnInfno->Open();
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
