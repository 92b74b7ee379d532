#pragma once

// The base classes of the class library that the module derives from: the
// data module (a non-visual container of data sets), the form and the form
// shown modally. Their event handlers are bound by name when the object is
// built, as the resources of the class library bind them, and run through
// these event slots.

#include "VelborCoreExport.h"

#include <QDialog>
#include <QObject>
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

class VELBORCORE_EXPORT TForm : public QWidget
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // The native window of the form, created on first use.
    quintptr Handle();

    // Hides the form after its close handler has run.
    void Close();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// A form shown modally, on QDialog's own modal loop: accept() closes it with
// OK, reject() (its cancel button, Escape, the window's close) with Cancel.
class VELBORCORE_EXPORT TDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDialogForm(QWidget *parent = nullptr);
    ~TDialogForm() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // Hides the form after its close handler has run.
    void Close();

    // Shows the form modally and returns the modal result that closed it:
    // mrOk when it was accepted, mrCancel otherwise (also when it went away).
    int ShowModal();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
