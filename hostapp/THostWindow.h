#pragma once

// The demo host's main window: it loads the module through its load export,
// embeds the window whose handle the load returns in its central area,
// forwards its own resizes through CambiarTamano and unloads the module
// before it goes. Everything it observes goes to the report function.

#include "TModuleLibrary.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QLabel;

class THostWindow : public QMainWindow
{
    Q_OBJECT
public:
    using TReport = std::function<void(const QString &line)>;

    THostWindow(TModuleLibrary &module, TLoadTexts parameters, TReport report);
    ~THostWindow() override;

    // True when the module's window is embedded.
    bool Load();
    void Unload();
    bool Loaded() const { return m_loaded; }

    // The central area, where the module's window lives.
    QWidget *Area() const { return m_area; }
    // The embedded module window; null when none is.
    QWidget *Embedded() const { return m_embedded; }

    void ReportIdentity();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void forwardSize();

    TModuleLibrary &m_module;
    TLoadTexts m_parameters;
    TReport m_report;
    QWidget *m_area = nullptr;
    QLabel *m_statusUser = nullptr;
    QPointer<QWidget> m_embedded;
    bool m_loaded = false;
};
