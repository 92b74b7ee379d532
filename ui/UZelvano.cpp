#include "UZelvano.h"

#include "DZelvano.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TDataSource.h"
#include "TParam.h"
#include "TParams.h"
#include "TVSDBQbe.h"
#include "SDCOMConnection.h"
#include "TestPoint.h"
#include "TextConvert.h"

#include <QPushButton>
#include <QScrollArea>

TFrmZelvano *FrmZelvano = nullptr;

namespace {

// The request list as one statement that computes the six derived values on
// the server, kept for the master form.
const QString kBaseQuery = QStringLiteral(
    "  SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,  A.CAS_CONT, A.COD_EMPR, B.COD_RESP,  A.RMT_TIPO, "
    "A.EST_SOLI, A.COD_EMPL,  A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,  A.COD_RETI, A.FEC_DOCU, "
    "A.FEC_LEGA,  A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,  A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,  "
    "A.DIR_INMU, A.DES_CRIP,   A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,  BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL,  "
    "(SELECT CONCAT(CONCAT(BI_EMPLE.NOM_EMPL,' '), BI_EMPLE.APE_EMPL)  FROM BI_EMPLE WHERE "
    "COD_EMPR = A.COD_EMPR AND COD_EMPL = A.COD_EMPL) AS DtfNomEmpl,  (SELECT BI_EMPLE.COD_INTE  "
    "FROM BI_EMPLE WHERE COD_EMPR = A.COD_EMPR AND COD_EMPL = A.COD_EMPL) AS DtfCodInte,  "
    "MR.nom_reti AS DtfNomMotReti,  (SELECT NOM_ENTI FROM NM_ENTID NE WHERE NE.COD_EMPR = "
    "A.COD_EMPR AND NE.COD_ENTI = a.COD_ENTI AND NE.TIP_ENTI = 'AFC' AND NE.COD_SUCU = 0) "
    "as DtfEntidad,  (SELECT LOG_IDFL FROM GN_LOGFI GL  WHERE GL.COD_EMPR = A.COD_EMPR AND "
    "GL.COD_EMPL = A.COD_EMPL AND GL.RMT_REGI = A.CAS_CONT AND GL.COD_PROG = 'VZelvano' ) "
    "as DtfNroRadicado,  (SELECT LOG_USCO FROM GN_LOGFI GL  WHERE GL.COD_EMPR = A.COD_EMPR "
    "AND GL.COD_EMPL = A.COD_EMPL AND GL.RMT_REGI = A.CAS_CONT AND GL.COD_PROG = 'VZelvano' "
    ") as DtfIndCont   FROM NM_TERET A   LEFT JOIN WF_NHTAR B ON A.COD_EMPR = B.COD_EMPR "
    "AND A.CAS_CONT = B.CAS_CONT AND   B.RMT_CONT = 1  LEFT JOIN BI_EMPLE  ON BI_EMPLE.COD_EMPR "
    "= B.COD_EMPR AND BI_EMPLE.COD_EMPL = B.COD_RESP  LEFT JOIN NM_MRETI  MR ON MR.COD_EMPR "
    "= A.COD_EMPR AND MR.COD_RETI = A.COD_RETI ");

} // namespace

TFrmZelvano::TFrmZelvano(QWidget *parent) : TfrmFormaMaestro(parent)
{
    setObjectName(QStringLiteral("FrmZelvano"));
    TestPoint("TFrmZelvano.Create");
    setWindowTitle(QStringLiteral(
        "GESTION ADMON. DE REC. HUMANOS - Nómina - Aprobación Retiro Cesantías Fondo"));
    resize(898, 655);

    DCOMCnction->setServerGUID(QStringLiteral("{5CD47C8C-FB6B-4F58-9498-BC0B13494370}"));
    DCOMCnction->setServerName(QStringLiteral("VZelvano.VZelvanoDmr"));
    // The data module's data sets name this connection as their remote
    // server; the link holds from the moment the form is built.
    if (DtmZelvano)
        DtmZelvano->setRemoteServer(DCOMCnction);

    QWidget *detail = ScBFrm->widget();
    BitBtnAprobar = new QPushButton(QStringLiteral("&Aprobar"), detail);
    BitBtnAprobar->setObjectName(QStringLiteral("BitBtnAprobar"));
    BitBtnAprobar->setToolTip(QStringLiteral("Aceptar proceso"));
    BitBtnAprobar->setGeometry(282, 475, 76, 25);
    BitBtnAprobar->setDefault(true);
    BitBtnAprobar->setEnabled(false);
    BitBtnRechazar = new QPushButton(QStringLiteral("&Rechazar"), detail);
    BitBtnRechazar->setObjectName(QStringLiteral("BitBtnRechazar"));
    BitBtnRechazar->setToolTip(QStringLiteral("Rechazar "));
    BitBtnRechazar->setGeometry(364, 475, 76, 25);
    BitBtnRechazar->setEnabled(false);

    OnCreate = [this](QObject *Sender) { FormCreate(Sender); };
}

TFrmZelvano::~TFrmZelvano() = default;

void TFrmZelvano::FormCreate(QObject *Sender)
{
    DBQbe1->SetDataset(DtmZelvano->QryNmTeret);
    dtsFrm->setDataSet(DtmZelvano->QryNmTeret);
    Globals().gStNombProg = toWideString(QStringLiteral("VZelvano"));
    TfrmFormaMaestro::FormCreate(Sender);
    TestPoint("TFrmZelvano.FormCreate");

    DtmZelvano->QryGnWebse->Close();
    DtmZelvano->QryGnWebse->Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(qint16(Application().Tag));
    DtmZelvano->QryGnWebse->Open();

    DtmZelvano->QryGnUsuar->Close();
    DtmZelvano->QryGnUsuar->Params().ParamByName(QStringLiteral("P_COD_USUA")).setAsString(Globals().gStCodiUsua);
    DtmZelvano->QryGnUsuar->Open();

    gStSqlBase = kBaseQuery;
}
