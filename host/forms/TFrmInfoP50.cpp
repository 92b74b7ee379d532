#include "TFrmInfoP50.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

TFrmInfoP50::TFrmInfoP50(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FrmInfoP50"));
    setWindowTitle(QStringLiteral("Proceso en curso"));
    setWindowFlag(Qt::Dialog);
    resize(420, 150);

    auto *layout = new QVBoxLayout(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("LblMensaje"));
    m_message->setWordWrap(true);
    m_employee = new QLabel(this);
    m_employee->setObjectName(QStringLiteral("LblEmpleado"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("PrgBarra"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("LblError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(m_message);
    layout->addWidget(m_employee);
    layout->addWidget(m_progress);
    layout->addWidget(m_error);
    m_cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCancelar"));
    m_cancel->setAccessibleName(QStringLiteral("Cancelar"));
    m_cancel->setAccessibleDescription(QStringLiteral("Detiene el proceso en curso"));
    m_cancel->hide();
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
    });
}

TFrmInfoP50::~TFrmInfoP50() = default;

void TFrmInfoP50::Inicializar(int count, bool show)
{
    m_cancelled = false;
    m_cancel->hide();
    setWindowModality(Qt::NonModal);
    m_progress->setRange(0, count > 0 ? count : 1);
    m_progress->setValue(0);
    m_message->clear();
    m_employee->clear();
    m_error->clear();
    if (show) {
        m_previousActive = QApplication::activeWindow();
        this->show();
    }
    refresh();
}

void TFrmInfoP50::MensajeDelProceso(const QString &text)
{
    m_message->setText(text);
    refresh();
}

void TFrmInfoP50::EmpleadoActual(long double number, const QString &name)
{
    // Employee numbers are whole; the fraction, if any, is shown as the host formats it.
    const double value = double(number);
    // The C locale keeps the text free of group separators: 1234 gives "1234" and 12.5 gives
    // "12.5".
    const QString shown = std::floor(value) == value
        ? QLocale::c().toString(value, 'f', 0)
        : QLocale::c().toString(value, 'g', 15);
    m_employee->setText(shown + QStringLiteral(" - ") + name);
    refresh();
}

void TFrmInfoP50::EmpleadoActualTerminado()
{
    // Calls beyond the announced count leave the bar full.
    if (m_progress->value() < m_progress->maximum())
        m_progress->setValue(m_progress->value() + 1);
    refresh();
}

void TFrmInfoP50::UltimoError(const QString &message)
{
    m_error->setText(message);
    refresh();
}

void TFrmInfoP50::Finalizar()
{
    m_progress->setValue(m_progress->maximum());
    m_cancel->hide();
    refresh();
    hide();
    setWindowModality(Qt::NonModal);
    // The window that had the keyboard before takes it back, its shortcuts with it.
    if (m_previousActive)
        m_previousActive->activateWindow();
    m_previousActive = nullptr;
}

void TFrmInfoP50::StartCancellable(int count)
{
    Inicializar(count, false);
    m_previousActive = QApplication::activeWindow();
    // Modality holds from the showing on.
    setWindowModality(Qt::ApplicationModal);
    m_cancel->setEnabled(true);
    m_cancel->show();
    show();
    m_cancel->setFocus(Qt::OtherFocusReason);
    refresh();
}

void TFrmInfoP50::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_cancel->isVisible() && m_cancel->isEnabled()) {
        m_cancel->click();
        return;
    }
    TForm::keyPressEvent(event);
}

QString TFrmInfoP50::Mensaje() const { return m_message->text(); }
QString TFrmInfoP50::Empleado() const { return m_employee->text(); }
int TFrmInfoP50::Position() const { return m_progress->value(); }
int TFrmInfoP50::Total() const { return m_progress->maximum(); }
QString TFrmInfoP50::Error() const { return m_error->text(); }

void TFrmInfoP50::refresh()
{
    if (!isVisible())
        return;
    repaint();
    // Only this window takes input meanwhile: it is modal.
    if (m_cancel->isVisible())
        QApplication::processEvents();
}
