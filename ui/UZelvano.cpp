#include "UZelvano.h"

#include "DZelvano.h"
#include "HostGlobals.h"
#include "SDCOMConnection.h"
#include "TestPoint.h"
#include "TextConvert.h"

#include <QPushButton>
#include <QScrollArea>

TFrmZelvano *FrmZelvano = nullptr;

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
    Globals().gStNombProg = toWideString(QStringLiteral("VZelvano"));
    TfrmFormaMaestro::FormCreate(Sender);
    // Where the first data sets open, the step that fails when the
    // application server cannot be reached.
    TestPoint("TFrmZelvano.FormCreate");
}
