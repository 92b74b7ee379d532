#include "TComponent.h"

#include <QCloseEvent>
#include <QEventLoop>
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
    if (m_inModal && m_modalResult == mrNone)
        m_modalResult = mrCancel;
    event->accept();
}

void TForm::setModalResult(int result)
{
    m_modalResult = result;
    if (m_inModal && result != mrNone)
        hide();
}

int TForm::ShowModal()
{
    m_modalResult = mrNone;
    m_inModal = true;
    const Qt::WindowModality previous = windowModality();
    setWindowModality(Qt::ApplicationModal);
    QPointer<TForm> self(this);
    QEventLoop loop;
    show();
    // The loop ends when a modal result hides the form (or the form goes away).
    while (self && isVisible() && m_modalResult == mrNone)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (!self)
        return mrCancel;
    m_inModal = false;
    hide();
    setWindowModality(previous);
    return m_modalResult == mrNone ? int(mrCancel) : m_modalResult;
}
