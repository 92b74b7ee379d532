#pragma once

// TFrmZelvano, the approval form: the module's main window, whose handle the
// load returns to the host. It derives from the framework's master form and
// binds it to the request data set of DtmZelvano.

#include "TfrmFormaMaestro.h"

class QPushButton;

class TFrmZelvano : public TfrmFormaMaestro
{
    Q_OBJECT
public:
    explicit TFrmZelvano(QWidget *parent = nullptr);
    ~TFrmZelvano() override;

    // Creation handler; runs the master form's own after its first steps.
    void FormCreate(QObject *Sender);

    // The decision buttons; the data module enables them for a pending request.
    QPushButton *BitBtnAprobar = nullptr;
    QPushButton *BitBtnRechazar = nullptr;
};

// The module's approval form; null until created and after it is freed.
extern TFrmZelvano *FrmZelvano;
