#pragma once

// The framework's progress window for a process over employees: a message,
// the employee being processed, a progress bar and the last error. The
// process runs on the user-interface thread without returning to the event
// loop, so each operation repaints the window at once.
//
// A process that may be stopped starts with StartCancellable: the window
// then shows a "Cancelar" button and is modal, and each operation also lets
// the window take the events that came meanwhile, so that a click on the
// button (or Escape) reaches it while no other window takes input; the
// process asks Cancelled() between its steps.

#include "VelborFormsExport.h"

#include "TComponent.h"

#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

class VELBORFORMS_EXPORT TFrmInfoP50 : public TForm
{
    Q_OBJECT
public:
    explicit TFrmInfoP50(QWidget *parent = nullptr);
    ~TFrmInfoP50() override;

    // count: the employees the process will go through; show: show the window now.
    void Inicializar(int count, bool show);
    void MensajeDelProceso(const QString &text);
    void EmpleadoActual(long double number, const QString &name);
    // The current employee is done: the bar moves one step.
    void EmpleadoActualTerminado();
    void UltimoError(const QString &message);
    // The process is over: the bar is full and the window hides.
    void Finalizar();
    // As Inicializar(count, true), with the "Cancelar" button offered.
    void StartCancellable(int count);
    // The user asked to stop the process since it started.
    bool Cancelled() const { return m_cancelled; }

    // What the window shows.
    QString Mensaje() const;
    QString Empleado() const;
    int Position() const;
    int Total() const;
    QString Error() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    QLabel *m_message = nullptr;
    QLabel *m_employee = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_cancelled = false;
    QPointer<QWidget> m_previousActive;
};
