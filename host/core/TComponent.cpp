#include "TComponent.h"

#include <QCloseEvent>
#include <QPointer>

TDataModule::TDataModule(QObject *parent) : QObject(parent) {}

TDataModule::~TDataModule()
{
    if (OnDestroy)
        OnDestroy(this);
}

TForm::TForm(QWidget *parent) : QWidget(parent) {}

TForm::~TForm() = default;

quintptr TForm::Handle()
{
    return quintptr(winId());
}

void TForm::Close()
{
    close();
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (OnShow && !event->spontaneous())
        OnShow(this);
}

void TForm::closeEvent(QCloseEvent *event)
{
    if (OnClose)
        OnClose(this);
    event->accept();
}

TDialogForm::TDialogForm(QWidget *parent) : QDialog(parent) {}

TDialogForm::~TDialogForm() = default;

void TDialogForm::Close()
{
    close();
}

int TDialogForm::ShowModal()
{
    QPointer<TDialogForm> self(this);
    const int result = exec();
    return self && result == QDialog::Accepted ? int(mrOk) : int(mrCancel);
}

void TDialogForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (OnShow && !event->spontaneous())
        OnShow(this);
}

void TDialogForm::closeEvent(QCloseEvent *event)
{
    if (OnClose)
        OnClose(this);
    QDialog::closeEvent(event);
}
