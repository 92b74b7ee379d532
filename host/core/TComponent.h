#pragma once

// The two base classes of the class library that the module derives from: the
// data module (a non-visual container of data sets) and the form. Their event
// handlers are bound by name when the object is built, as the resources of the
// class library bind them, and run through these event slots.

#include "VelborCoreExport.h"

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

    // Shows the form modally and returns the modal result that closed it.
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    // A result other than mrNone ends a modal showing.
    void setModalResult(int result);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int m_modalResult = mrNone;
    bool m_inModal = false;
};
