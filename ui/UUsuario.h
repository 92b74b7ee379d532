#pragma once

// TFrmUsuario, the Windows credential dialog: hidden from load to unload
// until an approval asks for the approver's domain password.

#include "TComponent.h"

class TFrmUsuario : public TForm
{
    Q_OBJECT
public:
    explicit TFrmUsuario(QWidget *parent = nullptr);
    ~TFrmUsuario() override;
};

// The module's credential dialog; null until created and after it is freed.
extern TFrmUsuario *FrmUsuario;
