/*
 * Runs a data module's destroy handler and turns a dialog's Qt result into a modal result.
 */
#include "TComponent.h"

#include <QPointer>

TDataModule::TDataModule(QObject *parent) : QObject(parent) {}

TDataModule::~TDataModule()
{
    // Runs before QObject's destructor deletes the children, so the handler can still use them; a
    // derived class's own members are already gone.
    if (OnDestroy)
        OnDestroy(this);
}

TForm::TForm(QWidget *parent) : TFormEvents<QWidget>(parent) {}

TForm::~TForm() = default;

quintptr TForm::Handle()
{
    return quintptr(winId());
}

TDialogForm::TDialogForm(QWidget *parent) : TFormEvents<QDialog>(parent) {}

TDialogForm::~TDialogForm() = default;

int TDialogForm::ShowModal()
{
    // Becomes null if the form is deleted during its modal loop, so the result is worked out
    // without touching a dead object.
    QPointer<TDialogForm> self(this);
    const int result = exec();
    return self && result == QDialog::Accepted ? int(mrOk) : int(mrCancel);
}
