#pragma once

// The definitions of the request data module's data sets, as data: each data
// set's name, provider, options, parameters and persistent fields, in the
// order the module creates them. The module builds every data set from these
// tables, and they are the one place its fields are declared.

#include "DZelvano.h"
#include "TField.h"
#include "TFieldType.h"

#include <QStringView>
#include <span>

namespace ZelvanoDataSets {

using D = TDtmZelvano;

// One persistent field. Rows are filled by position, so the member order here is the order of the
// values in each row. The trailing members have defaults, which lets a row stop at the last value
// it has to state; a new member belongs at the end, or the values of existing rows shift.
struct TFieldDefinition
{
    // A pointer to member holds no object: it needs a module instance, as in module.*field. Two
    // rows with the same pointer would aim at the same member.
    TField *D::*field;
    QStringView name;
    TFieldType type;
    // Nonzero for ftString and ftFixedChar, 0 for the other types: NRO_CONT is an ftString of 12,
    // CAS_CONT an ftInteger with 0, and the memo MOT_RECH also has 0.
    int size;
    bool required;
    QStringView label = {};
    // fkCalculated marks a field that the provider's rows do not carry and that is worked out on
    // the client for each record; fkData is a column the provider returns.
    TFieldKind kind = fkData;
    // The COD_RESP rows set it, and must write out fkData first, because a positional row cannot
    // skip a member.
    QStringView displayFormat = {};
    // VAL_MONT alone sets it; its row passes {} for displayFormat to reach this last place.
    bool currency = false;
};

// The type stands first here, the reverse of a field row. No value is kept: the code that opens
// the data set assigns it by name beforehand, as TNoticeStore::Reclamar does with P_TOK_RECL.
struct TParamDefinition
{
    TFieldType type;
    QStringView name;
};

// One data set with everything needed to build it. The spans refer to their arrays without copying
// them, so a row may only name arrays with static storage; {} gives an empty span.
struct TDataSetDefinition
{
    SClientDataSet *D::*dataSet;
    QStringView name;
    // The provider's name does not follow from the data set's: QryGnUsuar reads from DtsPGnUsuari
    // and QryBiemple from DtsPBiEmple, so neither can be derived from the other.
    QStringView provider;
    // Whether the data set keeps its persistent fields (the scratch data set
    // reads whatever columns its text returns).
    bool storeDefs;
    // Independent of storeDefs: QryTemporal has this one set and storeDefs clear, while
    // QryWfHistorial has them the other way round.
    bool auditFields;
    std::span<const TParamDefinition> params;
    // Empty where the columns are read by name with FieldByName, as TNoticeStore does with both
    // outbox data sets.
    std::span<const TFieldDefinition> fields;
};

inline constexpr TParamDefinition kCompanyParams[] = {{ftSmallint, u"P_COD_EMPR"}};
inline constexpr TParamDefinition kBiempleParams[] = {{ftSmallint, u"P_COD_EMPR"}, {ftFloat, u"P_COD_EMPL"}};
inline constexpr TParamDefinition kGnUsuarParams[] = {{ftString, u"P_COD_USUA"}};
inline constexpr TParamDefinition kWfNhtarParams[] = {{ftInteger, u"P_CAS_CONT"}};
inline constexpr TParamDefinition kNmEntidParams[] = {{ftSmallint, u"P_COD_EMPR"}, {ftSmallint, u"P_COD_ENTI"}};
inline constexpr TParamDefinition kNmMretiParams[] = {{ftSmallint, u"P_COD_EMPR"}, {ftString, u"P_COD_RETI"}};
inline constexpr TParamDefinition kGnInfnoParams[] = {
    {ftSmallint, u"P_COD_EMPR"}, {ftString, u"P_COD_PROG"}, {ftString, u"P_TIP_MAIL"}};
// These two carry their column names as parameter names, without "P_".
inline constexpr TParamDefinition kNmPlacaParams[] = {{ftSmallint, u"COD_EMPR"}};
inline constexpr TParamDefinition kNmProarParams[] = {{ftSmallint, u"COD_EMPR"}, {ftFloat, u"COD_RESP"}};
inline constexpr TParamDefinition kNmAvpenParams[] = {{ftString, u"P_TOK_RECL"}};
// The days that bound the summary's ranges of days waiting, as text (DZelvanoResumen.cpp).
inline constexpr TParamDefinition kWaitingParams[] = {
    {ftString, u"P_FEC_DIAS2"}, {ftString, u"P_FEC_DIAS5"}, {ftString, u"P_FEC_DIAS10"}, {ftString, u"P_FEC_DIAS20"}};

// The fkCalculated rows close the table, and none of them is required, because a lookup may leave
// them without a value. Their sizes have to hold the looked-up texts: DtfCodInte has the 10
// characters of COD_INTE, and DtfNomMotReti the 60 of NOM_RETI.
inline constexpr TFieldDefinition kNmTeretFields[] = {
    {&D::QryNmTeretACT_USUA, u"ACT_USUA", ftString, 8, true, u"Usuario"},
    {&D::QryNmTeretACT_HORA, u"ACT_HORA", ftDateTime, 0, true, u"Fecha"},
    {&D::QryNmTeretACT_ESTA, u"ACT_ESTA", ftFixedChar, 1, true, u"Estado"},
    {&D::QryNmTeretCAS_CONT, u"CAS_CONT", ftInteger, 0, true, u"Caso"},
    {&D::QryNmTeretCOD_EMPR, u"COD_EMPR", ftSmallint, 0, true, u"Empresa"},
    {&D::QryNmTeretCOD_RESP, u"COD_RESP", ftFloat, 0, true, u"Responsable", fkData, u" 000"},
    {&D::QryNmTeretRMT_TIPO, u"RMT_TIPO", ftInteger, 0, true, u"Tipología"},
    {&D::QryNmTeretEST_SOLI, u"EST_SOLI", ftFixedChar, 1, true, u"Estado Solicitud"},
    {&D::QryNmTeretCOD_EMPL, u"COD_EMPL", ftFloat, 0, true, u"Identificación"},
    {&D::QryNmTeretNRO_CONT, u"NRO_CONT", ftString, 12, true, u"Contrato"},
    {&D::QryNmTeretCOD_ENTI, u"COD_ENTI", ftSmallint, 0, false, u"Entidad"},
    {&D::QryNmTeretTIP_RETI, u"TIP_RETI", ftFixedChar, 1, false, u"Tipo Retiro"},
    {&D::QryNmTeretCOD_RETI, u"COD_RETI", ftString, 12, false, u"Código Retiro"},
    {&D::QryNmTeretFEC_DOCU, u"FEC_DOCU", ftDateTime, 0, false, u"Fecha Documento"},
    {&D::QryNmTeretFEC_LEGA, u"FEC_LEGA", ftDateTime, 0, false, u"Fecha Legalización"},
    {&D::QryNmTeretFEC_VENC, u"FEC_VENC", ftDateTime, 0, false, u"Fecha Vencimiento"},
    {&D::QryNmTeretVAL_MONT, u"VAL_MONT", ftFloat, 0, false, u"Valor Monto", fkData, {}, true},
    {&D::QryNmTeretNOM_BEPA, u"NOM_BEPA", ftString, 100, false, u"Nombre Beneficiario"},
    {&D::QryNmTeretIDE_BEPA, u"IDE_BEPA", ftString, 30, false, u"Identificación Beneficiario"},
    {&D::QryNmTeretNOM_FUNA, u"NOM_FUNA", ftString, 100, false, u"Nombre Funcionario Aprobador"},
    {&D::QryNmTeretCAR_FUNA, u"CAR_FUNA", ftString, 100, false, u"Cargo Funcionario Aprobador"},
    {&D::QryNmTeretDIR_INMU, u"DIR_INMU", ftString, 100, false, u"Matrícula Inmobiliaria"},
    {&D::QryNmTeretDES_CRIP, u"DES_CRIP", ftString, 250, false, u"Observaciones"},
    {&D::QryNmTeretMOT_RECH, u"MOT_RECH", ftMemo, 0, false, u"Motivo de Rechazo"},
    {&D::QryNmTeretFEC_INIC, u"FEC_INIC", ftDateTime, 0, true, u"Fecha Inicial"},
    {&D::QryNmTeretFEC_FINA, u"FEC_FINA", ftDateTime, 0, false, u"Fecha Final"},
    {&D::QryNmTeretATE_LOCA, u"ATE_LOCA", ftString, 100, false, u"Centro Atención Local"},
    {&D::QryNmTeretNOM_EMPL, u"NOM_EMPL", ftString, 25, false, u"Nombre Responsable"},
    {&D::QryNmTeretAPE_EMPL, u"APE_EMPL", ftString, 25, false, u"Apellido Responsable"},
    {&D::QryNmTeretFEC_ESCR, u"FEC_ESCR", ftDateTime, 0, false, u"Fecha Escrituración"},
    {&D::QryNmTeretDtfCodInte, u"DtfCodInte", ftString, 10, false, u"Código Interno", fkCalculated},
    {&D::QryNmTeretDtfNomEmpl, u"DtfNomEmpl", ftString, 100, false, u"Nombre Empleado", fkCalculated},
    {&D::QryNmTeretDtfNomMotReti, u"DtfNomMotReti", ftString, 60, false, u"Descripción Motivo Retiro", fkCalculated},
    {&D::QryNmTeretDtfEntidad, u"DtfEntidad", ftString, 100, false, u"Nombre Entidad", fkCalculated},
    {&D::QryNmTeretDtfNroRadicado, u"DtfNroRadicado", ftString, 60, false, u"Nro Radicado", fkCalculated},
    {&D::QryNmTeretDtfIndCont, u"DtfIndCont", ftString, 1, false, u"Contigencia", fkCalculated},
};

// Both names have the sizes of the request's own NOM_EMPL and APE_EMPL. Joined with a space they
// need up to 25 + 1 + 25 = 51 characters, the size of NOM_RESP in the history.
inline constexpr TFieldDefinition kBiempleFields[] = {
    {&D::QryBiempleNOM_EMPL, u"NOM_EMPL", ftString, 25, false},
    {&D::QryBiempleAPE_EMPL, u"APE_EMPL", ftString, 25, false},
    {&D::QryBiempleCOD_INTE, u"COD_INTE", ftString, 10, false},
};

// Only COD_EMPR and TIP_SERV are required; the other columns may be null, the audit ones included,
// so a reader has to allow for that.
inline constexpr TFieldDefinition kGnWebseFields[] = {
    {&D::QryGnWebseACT_USUA, u"ACT_USUA", ftString, 8, false},
    {&D::QryGnWebseACT_HORA, u"ACT_HORA", ftDateTime, 0, false},
    {&D::QryGnWebseACT_ESTA, u"ACT_ESTA", ftFixedChar, 1, false},
    {&D::QryGnWebseCOD_EMPR, u"COD_EMPR", ftSmallint, 0, true},
    {&D::QryGnWebseTIP_SERV, u"TIP_SERV", ftFixedChar, 1, true},
    {&D::QryGnWebseWES_WSDL, u"WES_WSDL", ftString, 100, false},
    {&D::QryGnWebseWES_URLU, u"WES_URLU", ftString, 100, false},
    {&D::QryGnWebseWES_SERV, u"WES_SERV", ftString, 100, false},
    {&D::QryGnWebseWES_PEUR, u"WES_PEUR", ftString, 100, false},
    {&D::QryGnWebseBDE_SERV, u"BDE_SERV", ftString, 50, false},
    {&D::QryGnWebseBDE_NOBD, u"BDE_NOBD", ftString, 20, false},
    {&D::QryGnWebseBDE_USER, u"BDE_USER", ftString, 20, false},
    {&D::QryGnWebseBDE_PASS, u"BDE_PASS", ftString, 20, false},
    {&D::QryGnWebseBDE_MOTO, u"BDE_MOTO", ftFixedChar, 1, false},
    {&D::QryGnWebseCAS_CONT, u"CAS_CONT", ftInteger, 0, false},
    {&D::QryGnWebseEMP_CODA, u"EMP_CODA", ftString, 32, false},
    {&D::QryGnWebseMAN_CONT, u"MAN_CONT", ftFixedChar, 1, false},
    {&D::QryGnWebseMAN_PROX, u"MAN_PROX", ftFixedChar, 1, false},
    {&D::QryGnWebseRUT_CONT, u"RUT_CONT", ftString, 255, false},
    {&D::QryGnWebseDIR_PROX, u"DIR_PROX", ftString, 255, false},
};

inline constexpr TFieldDefinition kGnUsuarFields[] = {
    {&D::QryGnUsuarCOD_EMPL, u"COD_EMPL", ftFloat, 0, false},
    {&D::QryGnUsuarUSU_WIND, u"USU_WIND", ftString, 30, false},
};

inline constexpr TFieldDefinition kWfNhtarFields[] = {
    {&D::QryWfNhtarCAS_CONT, u"CAS_CONT", ftInteger, 0, true},
    {&D::QryWfNhtarCOD_RESP, u"COD_RESP", ftFloat, 0, true},
    {&D::QryWfNhtarCOD_FLUJ, u"COD_FLUJ", ftSmallint, 0, true},
};

inline constexpr TFieldDefinition kNmEntidFields[] = {
    {&D::QryNmEntidNOM_ENTI, u"NOM_ENTI", ftString, 40, false},
};

// As long as DtfNomMotReti in the request's table; if one grows, the other has to grow with it.
inline constexpr TFieldDefinition kNmMretiFields[] = {
    {&D::QryNmMretiNOM_RETI, u"NOM_RETI", ftString, 60, false},
};

// The subject is limited to 255 characters while the body is a memo without a declared size. Both
// may be null, unlike the columns that identify the template.
inline constexpr TFieldDefinition kGnInfnoFields[] = {
    {&D::QryGnInfnoCOD_EMPR, u"COD_EMPR", ftSmallint, 0, true},
    {&D::QryGnInfnoCOD_PROG, u"COD_PROG", ftString, 8, true},
    {&D::QryGnInfnoASU_NTOM, u"ASU_NTOM", ftString, 255, false},
    {&D::QryGnInfnoCUE_RPOM, u"CUE_RPOM", ftMemo, 0, false},
    {&D::QryGnInfnoCOR_EMPL, u"COR_EMPL", ftFixedChar, 1, false},
    {&D::QryGnInfnoTIP_MAIL, u"TIP_MAIL", ftString, 2, true},
};

// Both are 100 characters long, as are NOM_FUNA and CAR_FUNA in the request.
inline constexpr TFieldDefinition kNmPlacaFields[] = {
    {&D::QryNmPlacaNOM_FUAU, u"NOM_FUAU", ftString, 100, false},
    {&D::QryNmPlacaCAR_FUAU, u"CAR_FUAU", ftString, 100, false},
};

inline constexpr TFieldDefinition kNmProarFields[] = {
    {&D::QryNmProarRMT_PROA, u"RMT_PROA", ftInteger, 0, true},
    {&D::QryNmProarINI_PRTI, u"INI_PRTI", ftString, 30, true},
};
// The history's columns as the approver reads them: the state in words and
// the responsible's name, which the server puts together.
inline constexpr TFieldDefinition kWfHistorialFields[] = {
    {&D::QryWfHistorialFEC_REGI, u"FEC_REGI", ftDateTime, 0, true, u"Fecha"},
    {&D::QryWfHistorialCOD_RESP, u"COD_RESP", ftFloat, 0, true, u"Responsable", fkData, u" 000"},
    {&D::QryWfHistorialNOM_RESP, u"NOM_RESP", ftString, 51, false, u"Nombre Responsable"},
    {&D::QryWfHistorialDES_ESTA, u"DES_ESTA", ftString, 9, false, u"Estado"},
    {&D::QryWfHistorialMOT_RECH, u"MOT_RECH", ftMemo, 0, false, u"Motivo"},
    {&D::QryWfHistorialACT_USUA, u"ACT_USUA", ftString, 8, true, u"Usuario"},
};

// The provider that lists the requests with what their calculated fields
// look up, beside each request: QryNmTeret reads through it, in place of its
// own, from a server that offers it.
inline constexpr QStringView kRequestLookupsProvider = u"DtsPNmTeretCalc";

inline constexpr TDataSetDefinition kDataSets[] = {
    {&D::QryNmTeret, u"QryNmTeret", u"DtsPNmTeret", true, true, {}, kNmTeretFields},
    {&D::QryBiemple, u"QryBiemple", u"DtsPBiEmple", true, true, kBiempleParams, kBiempleFields},
    {&D::QryGnWebse, u"QryGnWebse", u"DtsPGnWebse", true, true, kCompanyParams, kGnWebseFields},
    {&D::QryGnUsuar, u"QryGnUsuar", u"DtsPGnUsuari", true, true, kGnUsuarParams, kGnUsuarFields},
    {&D::QryWfNhtar, u"QryWfNhtar", u"DtsPWfNhtar", true, true, kWfNhtarParams, kWfNhtarFields},
    {&D::QryNmEntid, u"QryNmEntid", u"DtsPNmEntid", true, true, kNmEntidParams, kNmEntidFields},
    // The scratch data set: each use sends its own text and reads its columns by name.
    {&D::QryTemporal, u"QryTemporal", u"DtsPTemporal", false, true, {}, {}},
    {&D::QryNmMreti, u"QryNmMreti", u"DtsPNmMreti", true, true, kNmMretiParams, kNmMretiFields},
    {&D::QryGnInfno, u"QryGnInfno", u"DtsPGnInfno", true, true, kGnInfnoParams, kGnInfnoFields},
    {&D::QryNmPlaca, u"QryNmPlaca", u"DtsPNmPlaca", false, false, kNmPlacaParams, kNmPlacaFields},
    {&D::QryNmProar, u"QryNmProar", u"DtsPNmProar", false, false, kNmProarParams, kNmProarFields},
    // The outbox of notices that could not be sent (TNoticeStore): read by
    // column name, as each use needs them.
    {&D::QryNmAvpen, u"QryNmAvpen", u"DtsPNmAvpen", false, false, kNmAvpenParams, {}},
    {&D::QryNmAvpenPend, u"QryNmAvpenPend", u"DtsPNmAvpenPend", false, false, {}, {}},
    // Read only: the history is opened for the case alone, as the workflow task is.
    {&D::QryWfHistorial, u"QryWfHistorial", u"DtsPWfHistorial", true, false, kWfNhtarParams, kWfHistorialFields},
    // The summary's figures, counted by the server: read by column name.
    {&D::QryNmTeretEstados, u"QryNmTeretEstados", u"DtsPNmTeretEstados", false, false, {}, {}},
    {&D::QryNmTeretEspera, u"QryNmTeretEspera", u"DtsPNmTeretEspera", false, false, kWaitingParams, {}},
    {&D::QryNmTeretAntigua, u"QryNmTeretAntigua", u"DtsPNmTeretAntigua", false, false, {}, {}},
};

} // namespace ZelvanoDataSets
