#pragma once

// The framework's progress window for a process over employees: a message,
// the employee being processed, a progress bar and the last error. The
// process runs on the user-interface thread without returning to the event
// loop, so each operation repaints the window at once.

#include "VelborFormsExport.h"

#include "TComponent.h"

#include <QString>

class QLabel;
class QProgressBar;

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

    // What the window shows.
    QString Mensaje() const;
    QString Empleado() const;
    int Position() const;
    int Total() const;
    QString Error() const;

private:
    void refresh();

    QLabel *m_message = nullptr;
    QLabel *m_employee = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
};
