#include "UUsuario.h"

#include "TestPoint.h"

TFrmUsuario *FrmUsuario = nullptr;

TFrmUsuario::TFrmUsuario(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FrmUsuario"));
    TestPoint("TFrmUsuario.Create");
}

TFrmUsuario::~TFrmUsuario() = default;
