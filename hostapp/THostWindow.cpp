/*
 * Hosts the module's form in the central area and keeps it at the area's size. Load() calls the
 * load export, finds the widget behind the returned handle and moves it into the area; from then
 * on the area's resizes reach the module through forwardSize(). m_loaded says that the export has
 * run, m_embedded that its form still exists: being a QPointer, it turns null when the form is
 * deleted.
 */
#include "THostWindow.h"

#include "HostGlobals.h"
#include "TApplication.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStatusBar>

namespace {

// The central area tells its owner of every resize.
class TModuleArea : public QWidget
{
public:
    explicit TModuleArea(std::function<void()> resized) : m_resized(std::move(resized))
    {
        setObjectName(QStringLiteral("ModuleArea"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_resized();
    }

private:
    std::function<void()> m_resized;
};

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

// The library is held by reference and must outlive the window, whose destructor still unloads
// through it.
THostWindow::THostWindow(TModuleLibrary &module, TLoadTexts parameters, TReport report)
    : m_module(module), m_parameters(std::move(parameters)), m_report(std::move(report))
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Velbor - zelvano-host"));
    m_area = new TModuleArea([this] { forwardSize(); });
    setCentralWidget(m_area);

    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Módulo"));
    menu->addAction(QStringLiteral("&Cargar"), this, [this] { Load(); });
    menu->addAction(QStringLiteral("&Descargar"), this, [this] { Unload(); });
    menu->addAction(QStringLiteral("&Identidad"), this, [this] { ReportIdentity(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Salir"), this, [this] { close(); });

    m_statusUser = new QLabel(this);
    m_statusUser->setText(QStringLiteral("Usuario %1   Empresa %2")
                              .arg(Globals().gStCodiUsua).arg(Application().Tag));
    statusBar()->addPermanentWidget(m_statusUser);
    // The bars' heights are added so that 898 by 655 is left for the central area.
    resize(898, 655 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

THostWindow::~THostWindow()
{
    // The module's objects go before this window's children do.
    Unload();
}

bool THostWindow::Load()
{
    if (m_loaded) {
        m_report(QStringLiteral("load: the module is already loaded"));
        return m_embedded;
    }
    const uintptr_t handle = m_module.LoadW(0, m_parameters);
    // Set before the handle is looked at: a load that gave no window has still run and needs its
    // unload.
    m_loaded = true;
    if (!handle) {
        m_report(QStringLiteral("load: no window (handle 0)"));
        return false;
    }
    QWidget *form = QWidget::find(WId(handle));
    if (!form) {
        m_report(QStringLiteral("load: handle 0x%1 names no window of this process").arg(handle, 0, 16));
        return false;
    }
    // Same process: the module's top-level window becomes a plain child of the
    // area (its native window goes), sized by the host through CambiarTamano
    // rather than by a layout.
    form->setAttribute(Qt::WA_NativeWindow, false);
    // Reparenting hides a widget, hence the show() below.
    form->setParent(m_area);
    form->move(0, 0);
    form->show();
    m_embedded = form;
    setWindowTitle(form->windowTitle());
    // Resizes before this point were not forwarded, so the module is told the present size now.
    forwardSize();
    m_report(QStringLiteral("load: handle 0x%1, embedded %2 \"%3\" %4")
                 .arg(handle, 0, 16)
                 .arg(QLatin1String(form->metaObject()->className()), form->windowTitle(),
                      sizeText(form->size())));
    return true;
}

void THostWindow::Unload()
{
    // Makes a second call harmless: closing the window unloads, and so does the destructor.
    if (!m_loaded)
        return;
    m_module.Unload();
    m_loaded = false;
    setWindowTitle(QStringLiteral("Velbor - zelvano-host"));
    // Null here means that the unload deleted the form.
    m_report(m_embedded ? QStringLiteral("unload: the module window is still there")
                        : QStringLiteral("unload: the module window is released"));
}

void THostWindow::ReportIdentity()
{
    for (const auto &[name, value] : m_module.Identity())
        m_report(QStringLiteral("identity: %1 = %2").arg(name, value));
}

void THostWindow::closeEvent(QCloseEvent *event)
{
    Unload();
    QMainWindow::closeEvent(event);
}

void THostWindow::forwardSize()
{
    // The area also resizes before a load and after an unload, when there is no form to size.
    if (m_loaded && m_embedded)
        m_module.CambiarTamano(m_area->width(), m_area->height());
}
