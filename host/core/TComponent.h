#pragma once

// The base classes of the class library that the module derives from: the
// data module (a non-visual container of data sets), the form and the form
// shown modally. Their event handlers are bound by name when the object is
// built, as the resources of the class library bind them, and run through
// these event slots.

#include "VelborCoreExport.h"

#include <QCloseEvent>
#include <QDialog>
#include <QObject>
#include <QShowEvent>
#include <QWidget>
#include <functional>

using TNotifyEvent = std::function<void(QObject *Sender)>;

enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

class VELBORCORE_EXPORT TDataModule : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule(QObject *parent = nullptr);
    ~TDataModule() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
};

// The handlers a form shares with the form shown modally, over the widget
// class each is: the creation handler (run by TApplication::CreateForm), the
// show handler for each show the program asks for (not the window system's
// restore), and the close handler before the widget's own closing.
template <class Widget>
class TFormEvents : public Widget
{
public:
    using Widget::Widget;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // Hides the form after its close handler has run.
    void Close() { this->close(); }

protected:
    void showEvent(QShowEvent *event) override
    {
        Widget::showEvent(event);
        if (OnShow && !event->spontaneous())
            OnShow(this);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (OnClose)
            OnClose(this);
        Widget::closeEvent(event);
    }
};

class VELBORCORE_EXPORT TForm : public TFormEvents<QWidget>
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // The native window of the form, created on first use.
    quintptr Handle();
};

// A form shown modally, on QDialog's own modal loop: accept() closes it with
// OK, reject() (its cancel button, Escape, the window's close) with Cancel.
class VELBORCORE_EXPORT TDialogForm : public TFormEvents<QDialog>
{
    Q_OBJECT
public:
    explicit TDialogForm(QWidget *parent = nullptr);
    ~TDialogForm() override;

    // Shows the form modally and returns the modal result that closed it:
    // mrOk when it was accepted, mrCancel otherwise (also when it went away).
    int ShowModal();
};
