#pragma once

// The request data module: every remote data set the module reads, among them
// the request data set the approval form shows, and the handlers that keep
// the request's derived values up to date and tell whether the current
// request may be decided. The decision itself and the composition of its
// notice also live here.
//
// The data sets reach the application server through the approval form's
// connection, which the form hands over when it is built, together with the
// approver's user code; until then none of them can open. The module knows
// nothing of the form: the form follows decisionAllowed.

#include "TComponent.h"

#include <QLatin1StringView>
#include <QString>
#include <functional>
#include <initializer_list>

class IAppServer;
class SClientDataSet;
class SDCOMConnection;
class TField;
class TfrxPDFExport;
class QDate;
struct TRequestSummary;
namespace ZelvanoDataSets {
struct TDataSetDefinition;
}

class TDtmZelvano : public TDataModule
{
    Q_OBJECT
public:
    explicit TDtmZelvano(QObject *parent = nullptr);
    ~TDtmZelvano() override;

    // Points every data set, and the decision's own calls, at the
    // application server behind connection.
    void setRemoteServer(SDCOMConnection *connection);
    // The approver's user code, which a decision writes as its author.
    void setUserCode(const QString &userCode);

    // Reads the user's row (QryGnUsuar): the approver's employee code and
    // Windows user.
    void openUser(const QString &userCode);
    // Reads the web-service settings of the host's current company, unless
    // they are open for it already: read at creation, and again once the
    // host has changed its company since.
    void openWebServiceSettings();
    // The current company's key of requests' documents in the document
    // service: its web-service URL, or its route where it has none.
    QString documentKey();
    // The Windows user of the user read by openUser; empty when it has none.
    bool hasWindowsUser() const;
    QString windowsUser() const;
    // Whether the user read by openUser is the current request's workflow
    // responsible; never when either code is missing.
    bool approverIsResponsible() const;

    void DataModuleCreate(QObject *Sender);
    void QryNmTeretBeforeOpen(SClientDataSet *DataSet);
    void QryNmTeretAfterScroll(SClientDataSet *DataSet);
    void QryNmTeretCalcFields(SClientDataSet *DataSet);

    // Records the approver's decision on the current request: "A" approves a
    // pending request (withdrawal row and request update), "R" rejects it;
    // every call adds the workflow row of the decision. A pending edit of the
    // request is stored first and stays stored. The decision's own writes go
    // in one server transaction: on any failure none of them is kept, the
    // request row and whether a decision is allowed are back as they were,
    // and the failure propagates.
    void Procesar(const QString &pStEstado);
    // Composes the notice of type pStTipMail ("AP", "RZ") for the current
    // request into gStAsunto and gStMensaje. When the template cannot be read
    // both keep their previous texts.
    void ArmarCorreo(const QString &pStTipMail);
    // Reads the summary of the host's current company's requests as of
    // today (the day the days waiting are counted to); raises what the
    // server raises.
    TRequestSummary readSummary(const QDate &today);

    // The notice composed by ArmarCorreo.
    QString gStAsunto;
    QString gStMensaje;

    SClientDataSet *QryNmTeret;
    TField *QryNmTeretACT_USUA;
    TField *QryNmTeretACT_HORA;
    TField *QryNmTeretACT_ESTA;
    TField *QryNmTeretCAS_CONT;
    TField *QryNmTeretCOD_EMPR;
    TField *QryNmTeretCOD_RESP;
    TField *QryNmTeretRMT_TIPO;
    TField *QryNmTeretEST_SOLI;
    TField *QryNmTeretCOD_EMPL;
    TField *QryNmTeretNRO_CONT;
    TField *QryNmTeretCOD_ENTI;
    TField *QryNmTeretTIP_RETI;
    TField *QryNmTeretCOD_RETI;
    TField *QryNmTeretFEC_DOCU;
    TField *QryNmTeretFEC_LEGA;
    TField *QryNmTeretFEC_VENC;
    TField *QryNmTeretVAL_MONT;
    TField *QryNmTeretNOM_BEPA;
    TField *QryNmTeretIDE_BEPA;
    TField *QryNmTeretNOM_FUNA;
    TField *QryNmTeretCAR_FUNA;
    TField *QryNmTeretDIR_INMU;
    TField *QryNmTeretDES_CRIP;
    TField *QryNmTeretMOT_RECH;
    TField *QryNmTeretFEC_INIC;
    TField *QryNmTeretFEC_FINA;
    TField *QryNmTeretATE_LOCA;
    TField *QryNmTeretNOM_EMPL;
    TField *QryNmTeretAPE_EMPL;
    TField *QryNmTeretFEC_ESCR;
    TField *QryNmTeretDtfCodInte;
    TField *QryNmTeretDtfNomEmpl;
    TField *QryNmTeretDtfNomMotReti;
    TField *QryNmTeretDtfEntidad;
    TField *QryNmTeretDtfNroRadicado;
    TField *QryNmTeretDtfIndCont;

    SClientDataSet *QryBiemple;
    TField *QryBiempleNOM_EMPL;
    TField *QryBiempleAPE_EMPL;
    TField *QryBiempleCOD_INTE;

    SClientDataSet *QryGnWebse;
    TField *QryGnWebseACT_USUA;
    TField *QryGnWebseACT_HORA;
    TField *QryGnWebseACT_ESTA;
    TField *QryGnWebseCOD_EMPR;
    TField *QryGnWebseTIP_SERV;
    TField *QryGnWebseWES_WSDL;
    TField *QryGnWebseWES_URLU;
    TField *QryGnWebseWES_SERV;
    TField *QryGnWebseWES_PEUR;
    TField *QryGnWebseBDE_SERV;
    TField *QryGnWebseBDE_NOBD;
    TField *QryGnWebseBDE_USER;
    TField *QryGnWebseBDE_PASS;
    TField *QryGnWebseBDE_MOTO;
    TField *QryGnWebseCAS_CONT;
    TField *QryGnWebseEMP_CODA;
    TField *QryGnWebseMAN_CONT;
    TField *QryGnWebseMAN_PROX;
    TField *QryGnWebseRUT_CONT;
    TField *QryGnWebseDIR_PROX;

    SClientDataSet *QryGnUsuar;
    TField *QryGnUsuarCOD_EMPL;
    TField *QryGnUsuarUSU_WIND;

    SClientDataSet *QryWfNhtar;
    TField *QryWfNhtarCAS_CONT;
    TField *QryWfNhtarCOD_RESP;
    TField *QryWfNhtarCOD_FLUJ;

    SClientDataSet *QryNmEntid;
    TField *QryNmEntidNOM_ENTI;

    SClientDataSet *QryTemporal;

    SClientDataSet *QryNmMreti;
    TField *QryNmMretiNOM_RETI;

    SClientDataSet *QryGnInfno;
    TField *QryGnInfnoCOD_EMPR;
    TField *QryGnInfnoCOD_PROG;
    TField *QryGnInfnoASU_NTOM;
    TField *QryGnInfnoCUE_RPOM;
    TField *QryGnInfnoCOR_EMPL;
    TField *QryGnInfnoTIP_MAIL;

    SClientDataSet *QryNmPlaca;
    TField *QryNmPlacaNOM_FUAU;
    TField *QryNmPlacaCAR_FUAU;

    SClientDataSet *QryNmProar;
    TField *QryNmProarRMT_PROA;
    TField *QryNmProarINI_PRTI;

    // The outbox of notices that could not be sent: the ones a resend took,
    // and the ones still pending.
    SClientDataSet *QryNmAvpen;
    SClientDataSet *QryNmAvpenPend;

    // The workflow rows of one case, newest first: the request's history.
    SClientDataSet *QryWfHistorial;
    TField *QryWfHistorialFEC_REGI;
    TField *QryWfHistorialCOD_RESP;
    TField *QryWfHistorialNOM_RESP;
    TField *QryWfHistorialDES_ESTA;
    TField *QryWfHistorialMOT_RECH;
    TField *QryWfHistorialACT_USUA;

    // The summary of the company's requests, one statement each: the
    // requests by state, the pending ones by days waiting and type, the
    // oldest pending one (DZelvanoResumen.cpp).
    SClientDataSet *QryNmTeretEstados;
    SClientDataSet *QryNmTeretEspera;
    SClientDataSet *QryNmTeretAntigua;

    TfrxPDFExport *frxPDFExport1;

    // The application server behind the connection the form handed over.
    IAppServer &appServer() const;

signals:
    // Whether the current request may be decided now: it is pending and no
    // decision has changed it. Told on every scroll and every decision.
    void decisionAllowed(bool allowed);

private:
    struct TApprovalValues;

    class TLookupRow;

    void setDecisionAllowed(bool allowed);
    TLookupRow lookUp(const SClientDataSet &lookup, QLatin1StringView tag,
                      std::initializer_list<const TField *> keys, const std::function<void()> &run) const;
    SClientDataSet *newDataSet(const ZelvanoDataSets::TDataSetDefinition &definition);
    TApprovalValues approvalValues();
    void insertWithdrawal(const TApprovalValues &values);
    void decideRequest(const QString &state);
    void insertTask(int decision);

    SDCOMConnection *m_connection = nullptr;
    QString m_requestProvider;   // QryNmTeret's own, for a server without kRequestLookupsProvider
    QString m_userCode;
    bool m_decisionAllowed = false;   // as last told
};

// The module's data module; null until created and after it is freed.
extern TDtmZelvano *DtmZelvano;
