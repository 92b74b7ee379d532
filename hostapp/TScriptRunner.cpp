#include "TScriptRunner.h"

#include "HostGlobals.h"
#include "TApplication.h"
#include "SClientDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "TShell.h"
#include "TVNavegador.h"
#include "TVSDBQbe.h"
#include "TextConvert.h"
#include "TCredentialResponder.h"
#include "THostWindow.h"
#include "FixedPaths.h"
#include "WinPath.h"
#include "Dialogs.h"
#include "TComponent.h"
#include "TfrmFormaMaestro.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFile>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QAbstractItemView>
#include <QTableView>
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QToolButton>
#include <QWidget>

namespace {

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A text that spans lines, on one line: CR and LF written as \r and \n.
QString oneLine(QString text)
{
    return text.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
}

// On failure value becomes 0, so the result has to be tested and not the number.
bool toInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

TScriptRunner::TScriptRunner(THostWindow &host, TReport report)
    : m_host(host), m_report(std::move(report))
{
    m_actions = {
        {QStringLiteral("load"), 0, 0, QStringLiteral("load"), false,
         [this](const QStringList &) { return m_host.Load(); }},
        {QStringLiteral("resize"), 2, 2, QStringLiteral("resize WIDTH HEIGHT"), false,
         [this](const QStringList &args) {
             int width = 0, height = 0;
             if (!toInt(args[0], width) || !toInt(args[1], height) || width <= 0 || height <= 0) {
                 m_report(QStringLiteral("resize: the size must be two positive integers"));
                 return false;
             }
             m_host.resize(width, height);
             settle();
             QWidget *module = m_host.Embedded();
             m_report(QStringLiteral("resize: host %1, area %2, module window %3")
                          .arg(sizeText(m_host.size()), sizeText(m_host.Area()->size()),
                               module ? sizeText(module->size()) : QStringLiteral("none")));
             return true;
         }},
        {QStringLiteral("globals"), 0, 0, QStringLiteral("globals"), false,
         [this](const QStringList &) { printGlobals(); return true; }},
        {QStringLiteral("identity"), 0, 0, QStringLiteral("identity"), false,
         [this](const QStringList &) { m_host.ReportIdentity(); return true; }},
        {QStringLiteral("screenshot"), 1, 1, QStringLiteral("screenshot FILE.png"), false,
         [this](const QStringList &args) { return screenshot(args[0]); }},
        {QStringLiteral("select"), 1, 1, QStringLiteral("select CASE_NUMBER"), false,
         [this](const QStringList &args) { return select(args[0]); }},
        {QStringLiteral("navigate"), 1, 1, QStringLiteral("navigate first|prior|next|last"), false,
         [this](const QStringList &args) { return navigate(args[0]); }},
        {QStringLiteral("filter"), 0, 16, QStringLiteral("filter [FIELD=VALUE ...] (none: clear the filter)"), false,
         [this](const QStringList &args) { return filter(args); }},
        {QStringLiteral("view"), 1, 1, QStringLiteral("view grid|detail"), false,
         [this](const QStringList &args) {
             TfrmFormaMaestro *f = form(QStringLiteral("view"));
             if (!f)
                 return false;
             if (args[0] != QLatin1String("grid") && args[0] != QLatin1String("detail")) {
                 m_report(QStringLiteral("view: grid or detail"));
                 return false;
             }
             f->ShowGrid(args[0] == QLatin1String("grid"));
             m_report(QStringLiteral("view: %1").arg(f->GridVisible() ? QStringLiteral("grid") : QStringLiteral("detail")));
             return true;
         }},
        {QStringLiteral("document"), 0, 0, QStringLiteral("document"), false,
         [this](const QStringList &) { return clickButton(QStringLiteral("document"), QStringLiteral("SpdBttnDocumentos")); }},
        {QStringLiteral("preview"), 0, 1,
         QStringLiteral("preview [SCREENSHOT.png] (the form with the preview beside it)"), false,
         [this](const QStringList &args) { return preview(args.value(0)); }},
        {QStringLiteral("reason"), 1, 1, QStringLiteral("reason TEXT (\"\": empty the memo)"), false,
         [this](const QStringList &args) { return typeReason(args[0]); }},
        {QStringLiteral("answer"), 1, 2,
         QStringLiteral("answer yes|no [DIALOG_SCREENSHOT.png] (the next confirmation)"), false,
         [this](const QStringList &args) { return answer(args[0], args.value(1)); }},
        {QStringLiteral("password"), 1, 2, QStringLiteral("password TEXT [DIALOG_SCREENSHOT.png] (the next credential dialog)"), true,
         [this](const QStringList &args) {
             m_credentials->PreparePassword(args[0], args.value(1));
             m_report(QStringLiteral("password: prepared for the next credential dialog"));
             return true;
         }},
        {QStringLiteral("cancel-credentials"), 0, 0, QStringLiteral("cancel-credentials (the next credential dialog)"), false,
         [this](const QStringList &) {
             m_credentials->PrepareCancel();
             m_report(QStringLiteral("cancel-credentials: prepared for the next credential dialog"));
             return true;
         }},
        {QStringLiteral("focus"), 1, 1, QStringLiteral("focus NAME (the control of that object name)"), false,
         [this](const QStringList &args) { return focus(args[0]); }},
        {QStringLiteral("key"), 1, 16,
         QStringLiteral("key KEYS... (to the focused control, one after another: Return, Alt+R, Shift+Tab, Escape, ...)"),
         false, [this](const QStringList &args) { return pressKeys(args); }},
        {QStringLiteral("approve"), 0, 0, QStringLiteral("approve"), false,
         [this](const QStringList &) { return decide(QStringLiteral("approve"), QStringLiteral("BitBtnAprobar")); }},
        {QStringLiteral("reject"), 0, 0, QStringLiteral("reject"), false,
         [this](const QStringList &) { return decide(QStringLiteral("reject"), QStringLiteral("BitBtnRechazar")); }},
        {QStringLiteral("state"), 0, 0, QStringLiteral("state"), false,
         [this](const QStringList &) {
             if (!form(QStringLiteral("state")))
                 return false;
             reportRecord(QStringLiteral("state"));
             return true;
         }},
        {QStringLiteral("maillog"), 0, 0, QStringLiteral("maillog"), false,
         [this](const QStringList &) { printMailLog(); return true; }},
        {QStringLiteral("outbox"), 0, 0, QStringLiteral("outbox (the notices still to be sent)"), false,
         [this](const QStringList &) { return readNotices(QStringLiteral("outbox"), QStringLiteral("MniAvisosPendientes")); }},
        {QStringLiteral("resend"), 0, 0, QStringLiteral("resend (the pending notices again)"), false,
         [this](const QStringList &) { return readNotices(QStringLiteral("resend"), QStringLiteral("MniReenviarAvisos")); }},
        {QStringLiteral("history"), 0, 0, QStringLiteral("history (the current request's, through the menu)"), false,
         [this](const QStringList &) { return printHistory(); }},
        {QStringLiteral("export"), 1, 1, QStringLiteral("export FILE.csv|FILE.pdf (the list as the grid shows it)"), false,
         [this](const QStringList &args) {
             TfrmFormaMaestro *f = form(QStringLiteral("export"));
             if (!f)
                 return false;
             const std::optional<int> rows = f->ExportList(args[0]);
             m_report(rows ? QStringLiteral("export: %1, %2 rows written").arg(args[0]).arg(*rows)
                           : QStringLiteral("export: %1 cancelled, nothing written").arg(args[0]));
             return true;
         }},
        {QStringLiteral("summary"), 0, 1,
         QStringLiteral("summary [SCREENSHOT.png] (the company's requests at a glance, through the menu)"), false,
         [this](const QStringList &args) { return printSummary(args.value(0)); }},
        {QStringLiteral("unload"), 0, 0, QStringLiteral("unload"), false,
         [this](const QStringList &) { m_host.Unload(); return true; }},
        {QStringLiteral("quit"), 0, 0, QStringLiteral("quit"), false,
         [this](const QStringList &) { m_quit = true; return true; }},
    };
    TShell::SetRecorder([this](const TShellCall &call) {
        m_report(QStringLiteral("shell: %1 \"%2\" [%3] -> %4 %5")
                     .arg(call.operation, call.file, call.parameters.join(QStringLiteral(", ")), call.program,
                          call.arguments.join(u' ')));
    });
    SetDialogResponder([this](const TDialogRequest &request) { return answerDialog(request); });
    Application().OnException = [this](const QString &message) {
        m_report(QStringLiteral("error: ") + oneLine(message));
    };
    m_credentials = std::make_unique<TCredentialResponder>(m_report);
}

TScriptRunner::~TScriptRunner()
{
    // Undone in the reverse order of the constructor. The responder goes first, which removes its
    // event filter and wipes a password that was not used.
    m_credentials.reset();
    Application().OnException = {};
    SetDialogResponder({});
    TShell::SetRecorder({});
}

// The result points into m_actions, so the table must not change while an action runs.
const TScriptRunner::TAction *TScriptRunner::find(const QString &name) const
{
    for (const TAction &action : m_actions)
        if (action.name == name)
            return &action;
    return nullptr;
}

// Splits at blanks and tabs outside quotes. Quotes are dropped and may start inside a word: filter
// NAME="A B" gives the two words filter and NAME=A B. There is no way to write a quote itself.
QStringList TScriptRunner::Split(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            // A quote starts a word even when nothing is inside, so "" arrives as an empty
            // argument; reason needs that to empty the memo.
            inWord = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it. A quote left open runs to the end of the line and is
    // accepted.
    if (inWord)
        words << word;
    return words;
}

// Returns 0 at the end of the script or after quit, 1 when an action fails, and 2 when the script
// cannot be read, names an unknown action or gives a wrong number of arguments.
int TScriptRunner::Run(const QString &scriptPath)
{
    // Unbuffered, a line is read as soon as it has come through a pipe; a
    // buffered read would wait for a whole block.
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_report(QStringLiteral("script: cannot read %1: %2").arg(scriptPath, file.errorString()));
        return 2;
    }
    int number = 0;
    // Tested before the next read, so lines after quit are not even fetched from a pipe.
    while (!m_quit) {
        const QByteArray line = file.readLine();
        // Empty only at the end: a blank line still holds its line end.
        if (line.isEmpty())
            break;
        // Blank and comment lines count too, so the number in a message is the line's place in the
        // script.
        ++number;
        const QString trimmed = QString::fromUtf8(line).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // The line is not empty and starts with no blank, so there is at least one word for
        // first().
        const QStringList words = Split(trimmed);
        const TAction *action = find(words.first());
        const int argc = int(words.size()) - 1;
        if (!action) {
            m_report(QStringLiteral("script:%1: unknown action %2").arg(number).arg(words.first()));
            return 2;
        }
        // The usage is printed instead of the line, which keeps a mistyped password line out of
        // the report.
        if (argc < action->minArgs || argc > action->maxArgs) {
            m_report(QStringLiteral("script:%1: usage: %2").arg(number).arg(action->usage));
            return 2;
        }
        // For a secret action the stars replace the whole argument list: "password abc shot.png"
        // is echoed as "> password ********", without the file name.
        m_report(QStringLiteral("> ")
                 + (action->secret && argc > 0 ? action->name + QStringLiteral(" ********") : trimmed));
        // Starts as true so that an action left by an exception does not count as failed: the
        // error is shown and the script goes on. Only a returned false stops it.
        bool ok = true;
        // What a user's action runs into is shown as the host shows it,
        // and the user goes on with the next action.
        TApplication::Guarded([&] { ok = action->run(words.mid(1)); });
        // The effects of the action reach the widgets before the next line looks at them.
        settle();
        if (!ok) {
            m_report(QStringLiteral("script:%1: %2 failed").arg(number).arg(action->name));
            return 1;
        }
    }
    return 0;
}

bool TScriptRunner::screenshot(const QString &path)
{
    // Takes the module's window alone, without the host's menu and status bar.
    QWidget *module = m_host.Embedded();
    if (!module) {
        m_report(QStringLiteral("screenshot: no module window is embedded"));
        return false;
    }
    const QPixmap image = module->grab();
    if (!image.save(path, "PNG")) {
        m_report(QStringLiteral("screenshot: cannot write %1").arg(path));
        return false;
    }
    m_report(QStringLiteral("screenshot: %1 %2").arg(path, sizeText(image.size())));
    return true;
}

// Opens the module's preview (its menu item) unless it is open, and reads
// what it shows from the window's properties.
bool TScriptRunner::preview(const QString &path)
{
    TfrmFormaMaestro *f = form(QStringLiteral("preview"));
    if (!f)
        return false;
    auto *command = f->findChild<QAction *>(QStringLiteral("MniVistaPrevia"));
    if (!command || !command->isEnabled()) {
        m_report(QStringLiteral("preview: the module offers no preview"));
        return false;
    }
    // A checked item means that the preview is open already; another trigger would toggle it off.
    if (!command->isChecked())
        command->trigger();
    settle();
    QWidget *window = f->findChild<QWidget *>(QStringLiteral("FrmVistaPrevia"));
    // The window may exist and be hidden, so finding it is not enough.
    if (!window || !window->isVisible()) {
        m_report(QStringLiteral("preview: no preview window is open"));
        return false;
    }
    const QString kind = window->property("kind").toString();
    // A notice has a text in place of a document, so file, page and zoom are left out for it.
    if (kind == QLatin1String("notice"))
        m_report(QStringLiteral("preview: notice \"%1\"").arg(oneLine(window->property("notice").toString())));
    else
        m_report(QStringLiteral("preview: %1 %2, page %3 of %4, zoom %5%")
                     .arg(kind, window->property("fileName").toString())
                     .arg(window->property("page").toInt())
                     .arg(window->property("pageCount").toInt())
                     .arg(window->property("zoom").toInt()));
    // Without a file name the text report above is the whole result.
    if (path.isEmpty())
        return true;
    // The module's window and the preview, side by side as the approver sees them.
    const QPixmap module = f->grab();
    const QPixmap beside = window->grab();
    // As wide as both and as high as the taller: 898x655 beside 500x700 makes 1398x700.
    QPixmap image(module.width() + beside.width(), std::max(module.height(), beside.height()));
    // A new pixmap has undefined contents; the fill covers the strip under the shorter picture.
    image.fill(f->palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, module);
    painter.drawPixmap(module.width(), 0, beside);
    // The painter has to let go of the image before it is saved.
    painter.end();
    if (!image.save(path, "PNG")) {
        m_report(QStringLiteral("preview: cannot write %1").arg(path));
        return false;
    }
    m_report(QStringLiteral("preview: screenshot %1 %2").arg(path, sizeText(image.size())));
    return true;
}

void TScriptRunner::printGlobals()
{
    const THostGlobals &g = Globals();
    const auto line = [this](const char *name, const QString &value) {
        m_report(QStringLiteral("globals: %1 = \"%2\"").arg(QLatin1String(name), value));
    };
    line("gStProtocolo", g.gStProtocolo);
    line("gStAliasCnx", g.gStAliasCnx);
    line("gStParSrv", g.gStParSrv);
    line("gStParUsu", g.gStParUsu);
    // The password is never shown, not even its length.
    line("gStParPas", g.gStParPas.isEmpty() ? QString() : QStringLiteral("********"));
    line("gStParEmp", g.gStParEmp);
    line("gStParHpv", g.gStParHpv);
    QStringList items;
    // The list may be null, which prints as []. Items are quoted so that empty ones and blanks can
    // be seen.
    if (g.gSlParams)
        for (const QString &item : *g.gSlParams)
            items << QLatin1Char('"') + item + QLatin1Char('"');
    m_report(QStringLiteral("globals: gSlParams = [%1]").arg(items.join(QStringLiteral(", "))));
    line("gStServerGUID", g.gStServerGUID);
    line("gStServerName", g.gStServerName);
    line("gStServerGUIDNet", g.gStServerGUIDNet);
    line("gStServerNameNet", g.gStServerNameNet);
    line("gStPublicKeyToken", g.gStPublicKeyToken);
    line("gStVersionCliente", g.gStVersionCliente);
    line("gStFechaCliente", g.gStFechaCliente);
    // Held as a buffer of wide characters and not as a QString, hence the conversion.
    line("gStNombProg", fromWideText(g.gStNombProg.data()));
    line("gStCodiUsua", g.gStCodiUsua);
    m_report(QStringLiteral("globals: Application.Tag = %1").arg(Application().Tag));
}

// Lets resize and show events and deferred deletions reach their widgets.
void TScriptRunner::settle()
{
    // The first pass delivers what is queued and may cause deferred deletions. processEvents() can
    // leave those waiting, so they are sent explicitly, and the last pass handles what the
    // deletions queued in turn.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The common gate of the actions that work on the module's data. It reports the reason under the
// action's name and returns null, so callers just return false without a message of their own.
TfrmFormaMaestro *TScriptRunner::form(const QString &action)
{
    auto *f = qobject_cast<TfrmFormaMaestro *>(m_host.Embedded());
    if (!f || !f->dtsFrm->DataSet() || !f->dtsFrm->DataSet()->Active()) {
        m_report(QStringLiteral("%1: no module window with open data is embedded").arg(action));
        return nullptr;
    }
    return f;
}

void TScriptRunner::reportRecord(const QString &action)
{
    TfrmFormaMaestro *f = qobject_cast<TfrmFormaMaestro *>(m_host.Embedded());
    SClientDataSet *dataSet = f->dtsFrm->DataSet();
    QStringList facts{QStringLiteral("record ") + f->RecordPosition()};
    for (const char *name : {"CAS_CONT", "EST_SOLI"})
        if (const TField *field = dataSet->FindField(QLatin1String(name)); field && !dataSet->IsEmpty())
            facts << QStringLiteral("%1 %2").arg(QLatin1String(name), field->DisplayText().trimmed());
    for (const char *name : {"BitBtnAprobar", "BitBtnRechazar"})
        if (const auto *button = f->findChild<QAbstractButton *>(QLatin1String(name)))
            facts << QStringLiteral("%1 %2").arg(QLatin1String(name),
                                                 button->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    m_report(action + QStringLiteral(": ") + facts.join(QStringLiteral(", ")));
}

bool TScriptRunner::select(const QString &caseNumber)
{
    TfrmFormaMaestro *f = form(QStringLiteral("select"));
    if (!f)
        return false;
    SClientDataSet *dataSet = f->dtsFrm->DataSet();
    const TField *caseField = dataSet->FindField(QStringLiteral("CAS_CONT"));
    bool ok = false;
    const int wanted = caseNumber.toInt(&ok);
    if (!caseField || !ok) {
        m_report(QStringLiteral("select: the case number must be an integer"));
        return false;
    }
    // The list is read only as far as the case, as an approver scrolling to it reads it.
    for (int recNo = 1; recNo <= dataSet->FetchedCount() || dataSet->FetchMore(); ++recNo) {
        if (dataSet->Value(recNo, caseField).toInt() == wanted) {
            dataSet->setRecNo(recNo);
            reportRecord(QStringLiteral("select"));
            return true;
        }
    }
    m_report(QStringLiteral("select: no request %1 in the list").arg(wanted));
    return false;
}

bool TScriptRunner::navigate(const QString &move)
{
    TfrmFormaMaestro *f = form(QStringLiteral("navigate"));
    if (!f)
        return false;
    const QList<QPair<QString, TNavigateBtn>> moves{{QStringLiteral("first"), nbFirst},
                                                   {QStringLiteral("prior"), nbPrior},
                                                   {QStringLiteral("next"), nbNext},
                                                   {QStringLiteral("last"), nbLast}};
    for (const auto &[name, button] : moves) {
        if (name != move)
            continue;
        // click() does nothing on a disabled button, so without this test the action would report
        // success for a move that did not happen.
        if (!f->VNvgdrFrm->Button(button)->isVisible() || !f->VNvgdrFrm->Button(button)->isEnabled()) {
            m_report(QStringLiteral("navigate: the %1 button is not available").arg(move));
            return false;
        }
        // Goes through the navigator's button and not the data set, so whatever the module ties to
        // the click happens as well.
        f->VNvgdrFrm->Button(button)->click();
        reportRecord(QStringLiteral("navigate"));
        return true;
    }
    // Reached when the word matched none of the four names.
    m_report(QStringLiteral("navigate: first, prior, next or last"));
    return false;
}

bool TScriptRunner::filter(const QStringList &criteria)
{
    TfrmFormaMaestro *f = form(QStringLiteral("filter"));
    if (!f)
        return false;
    try {
        if (criteria.isEmpty()) {
            f->DBQbe1->Clear();
        } else {
            const QMap<QString, QString> previous = f->DBQbe1->Criteria();
            for (auto it = previous.begin(); it != previous.end(); ++it)
                f->DBQbe1->SetCriterion(it.key(), QString());
            for (const QString &criterion : criteria) {
                const qsizetype equals = criterion.indexOf(u'=');
                if (equals <= 0) {
                    m_report(QStringLiteral("filter: each criterion is FIELD=VALUE"));
                    return false;
                }
                f->DBQbe1->SetCriterion(criterion.left(equals), criterion.mid(equals + 1));
            }
            f->DBQbe1->Apply();
        }
    } catch (const std::exception &e) {
        m_report(QStringLiteral("filter: ") + exceptionMessage(e));
        return false;
    }
    reportRecord(QStringLiteral("filter"));
    return true;
}

bool TScriptRunner::clickButton(const QString &action, const QString &name)
{
    TfrmFormaMaestro *f = form(action);
    if (!f)
        return false;
    auto *button = f->findChild<QAbstractButton *>(name);
    // Tested for the same reason as in navigate(): a click on a disabled button would pass
    // unnoticed.
    if (!button || !button->isEnabled()) {
        m_report(QStringLiteral("%1: %2 is not available").arg(action, name));
        return false;
    }
    // Reported first: what the click shows comes while it runs.
    m_report(QStringLiteral("%1: %2 clicked").arg(action, name));
    // Returns after the module's handler has finished, with any dialogs it ran modally.
    button->click();
    return true;
}

bool TScriptRunner::decide(const QString &action, const QString &button)
{
    // By the time this returns, a credential dialog has come and gone and has used up its plan. A
    // plan still there afterwards means that no dialog asked for it.
    if (!clickButton(action, button))
        return false;
    // Prepared for this decision only: a later one must not find it.
    if (m_credentials->Prepared()) {
        m_report(QStringLiteral("credentials: not asked; what was prepared is dropped"));
        m_credentials->Forget();
    }
    reportRecord(action);
    return true;
}

QWidget *TScriptRunner::keyboardWindow() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return m_host.window();
}

bool TScriptRunner::focus(const QString &name)
{
    QWidget *window = keyboardWindow();
    QStringList names;
    // In tab order: the list of names reads as Tab goes.
    for (QWidget *widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled()
            || !(widget->focusPolicy() & Qt::TabFocus) || widget->objectName().isEmpty()
            || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (widget->objectName() == name) {
            widget->setFocus(Qt::OtherFocusReason);
            settle();
            m_report(QStringLiteral("focus: ") + name);
            return true;
        }
        names << widget->objectName();
    }
    m_report(QStringLiteral("focus: no control %1 can take the focus; these can: %2")
                 .arg(name, names.join(QStringLiteral(", "))));
    return false;
}

namespace {

// The text a keyboard gives with the key: none with Ctrl, Alt or Meta.
QString keyText(QKeyCombination key)
{
    if (key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        break;
    }
    if (key.key() < Qt::Key_Space || key.key() > Qt::Key_ydiaeresis)
        return {};
    const QChar c(int(key.key()));
    return QString(key.keyboardModifiers() & Qt::ShiftModifier ? c : c.toLower());
}

} // namespace

bool TScriptRunner::pressKeys(const QStringList &names)
{
    QList<QKeyCombination> keys;
    for (const QString &name : names) {
        const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
            m_report(QStringLiteral("key: %1 is not a key (Return, Alt+R, Shift+Tab, Escape, ...)").arg(name));
            return false;
        }
        QKeyCombination key = sequence[0];
        // As the platform gives it.
        if (key.key() == Qt::Key_Tab && (key.keyboardModifiers() & Qt::ShiftModifier))
            key = QKeyCombination(key.keyboardModifiers(), Qt::Key_Backtab);
        keys << key;
    }
    // A person types into the window in front of them, which is then the
    // active one, whose shortcuts work (not a window beside it, such as the
    // document preview, that was active before).
    if (QWidget *window = keyboardWindow(); !window->isActiveWindow()) {
        window->activateWindow();
        settle();
    }
    for (const QKeyCombination key : std::as_const(keys)) {
        // Each key goes where the focus is when it comes: a window the
        // previous key opened takes the next.
        QWidget *target = keyboardWindow()->focusWidget();
        if (!target) {
            m_report(QStringLiteral("key: no control has the focus"));
            return false;
        }
        const QString text = keyText(key);
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text));
        settleKeys();
    }
    const QWidget *focused = keyboardWindow()->focusWidget();
    m_report(QStringLiteral("key: %1 -> %2").arg(names.join(u' '), focused ? focused->objectName() : QStringLiteral("(nothing)")));
    return true;
}

// A key's effects run from the event loop: the key itself, and the click
// that a mnemonic or Enter on a button animates, which comes from a timer.
void TScriptRunner::settleKeys()
{
    settle();
    const auto clicking = [] {
        const QList<QWidget *> widgets = QApplication::allWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [](const QWidget *widget) {
            const auto *button = qobject_cast<const QAbstractButton *>(widget);
            return button && button->isDown();
        });
    };
    while (clicking())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
}

bool TScriptRunner::typeReason(const QString &text)
{
    TfrmFormaMaestro *f = form(QStringLiteral("reason"));
    if (!f)
        return false;
    auto *memo = f->findChild<QPlainTextEdit *>(QStringLiteral("DBMMotRech"));
    // A read-only memo is refused too, because insertPlainText() would change it all the same,
    // which a person at the keyboard could not do.
    if (!memo || !memo->isEnabled() || memo->isReadOnly()) {
        m_report(QStringLiteral("reason: DBMMotRech is not available"));
        return false;
    }
    // As the approver types: the memo's text is replaced keystroke by keystroke
    // through its editor, so that the memo puts the request in edit state.
    memo->setFocus();
    // With everything selected, the insertion replaces the old text; for an empty text the
    // selection is simply removed.
    memo->selectAll();
    if (text.isEmpty())
        memo->textCursor().removeSelectedText();
    else
        memo->insertPlainText(text);
    // Read back from the memo, so the line shows what it holds now and not what was asked for.
    m_report(QStringLiteral("reason: DBMMotRech holds \"%1\"").arg(oneLine(memo->toPlainText())));
    return true;
}

// Keeps one answer for the next confirmation; a second answer line before it replaces the first,
// screenshot name included.
bool TScriptRunner::answer(const QString &choice, const QString &screenshot)
{
    m_answerScreenshot = screenshot;
    if (choice == QLatin1String("yes"))
        m_nextAnswer = mrYes;
    else if (choice == QLatin1String("no"))
        m_nextAnswer = mrNo;
    else {
        m_report(QStringLiteral("answer: yes or no"));
        return false;
    }
    m_report(QStringLiteral("answer: the next confirmation gets %1").arg(choice == QLatin1String("yes") ? QStringLiteral("Yes") : QStringLiteral("No")));
    return true;
}

// The module's menu item whose message box lists notices, one "Caso N: ..."
// line each: printed one line per notice, a resend's as "sent" or
// "not sent: " and the reason.
bool TScriptRunner::readNotices(const QString &action, const QString &item)
{
    TfrmFormaMaestro *f = form(action);
    if (!f)
        return false;
    auto *command = f->findChild<QAction *>(item);
    if (!command || !command->isEnabled()) {
        m_report(QStringLiteral("%1: %2 is not available").arg(action, item));
        return false;
    }
    // Set before the trigger because the message box opens inside it: answerDialog() then hands
    // the box's text to this reader.
    m_noticeReader = [this, action](const QString &text) {
        static const QRegularExpression notice(QStringLiteral("^Caso (\\d+): (.*)$"));
        bool listed = false;
        // For a resend, "Caso 12: enviado." becomes "resend: 12 sent". Lines of another form, such
        // as a heading, are passed over.
        for (const QString &line : text.split(u'\n')) {
            const QRegularExpressionMatch match = notice.match(line);
            if (!match.hasMatch())
                continue;
            listed = true;
            QString what = match.captured(2);
            // On failure the first two words are cut and the rest is kept as the reason: of "a b c
            // d" there remains "c d".
            if (action == QLatin1String("resend"))
                what = what == QLatin1String("enviado.") ? QStringLiteral("sent")
                                                         : QStringLiteral("not sent: ") + what.section(u' ', 2);
            m_report(QStringLiteral("%1: %2 %3").arg(action, match.captured(1), what));
        }
        // A text without any notice line is printed whole, so a message such as an error is not
        // lost.
        if (!listed)
            m_report(action + QStringLiteral(": ") + oneLine(text));
    };
    command->trigger();
    // If no message box came, the reader is still set and would take the text of some later
    // message for notices.
    m_noticeReader = {};
    return true;
}

// Replies to the module's message boxes without a person. A box that offers no Yes, No or Cancel
// is a plain message: it goes to a waiting notice reader or is printed, and gets OK. The others
// are confirmations and get the prepared answer.
int TScriptRunner::answerDialog(const TDialogRequest &request)
{
    if (!(request.buttons & (mbYes | mbNo | mbCancel)) && m_noticeReader) {
        // The member is emptied before the reader runs, so it serves one message; the moved-out
        // function lives until the call ends.
        std::exchange(m_noticeReader, {})(request.text);
        return mrOk;
    }
    if (!(request.buttons & (mbYes | mbNo | mbCancel))) {
        m_report(QStringLiteral("message: ") + oneLine(request.text));
        return mrOk;
    }
    // Without a prepared answer the reply is No, so a script confirms nothing it did not ask for.
    // The reset makes the answer good for one box.
    const bool yes = m_nextAnswer.value_or(mrNo) == mrYes;
    m_nextAnswer.reset();
    // The box the approver would answer, with its buttons as they read.
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(request);
    QStringList captions;
    // button() gives null for a button the box does not have, so only those on offer are listed.
    // The "&" removed from a caption marks its shortcut key.
    for (QMessageBox::StandardButton standard : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        if (const QAbstractButton *button = box->button(standard))
            captions << QLatin1Char('"') + QString(button->text()).remove(u'&') + QLatin1Char('"');
    m_report(QStringLiteral("confirm: \"%1\" answered %2, buttons %3")
                 .arg(oneLine(request.text), yes ? QStringLiteral("Yes") : QStringLiteral("No"), captions.join(u' ')));
    // Taken out of the member at once, so a later confirmation does not write over the same file.
    if (const QString path = std::exchange(m_answerScreenshot, QString()); !path.isEmpty()) {
        // Shown without exec(): the box is there to be drawn, and the reply comes from the return
        // values below.
        box->show();
        settle();
        if (box->grab().save(path, "PNG"))
            m_report(QStringLiteral("confirm: screenshot %1").arg(path));
        else
            m_report(QStringLiteral("confirm: cannot write %1").arg(path));
        box->hide();
    }
    // The reply has to be one that the box offers: for OK and Cancel, yes gives mrOk and no gives
    // mrCancel.
    if (yes)
        return (request.buttons & mbYes) ? mrYes : mrOk;
    return (request.buttons & mbNo) ? mrNo : mrCancel;
}

// The log is written in the system's encoding with CR LF line ends.
void TScriptRunner::printMailLog()
{
    const QString path = ResolveWindowsPath(kMailLog.toString());
    QFile file(path);
    // No log yet is reported but does not fail the action, which returns true in any case.
    if (!file.open(QIODevice::ReadOnly)) {
        m_report(QStringLiteral("maillog: no file %1").arg(path));
        return;
    }
    QString text = QStringDecoder(QStringDecoder::System).decode(file.readAll());
    if (text.isEmpty()) {
        m_report(QStringLiteral("maillog: empty"));
        return;
    }
    // The last line end is cut off, or split() would add an empty line: "a\r\nb\r\n" must give a
    // and b.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    // Split at the full CR LF pair, so a single CR or LF within an entry stays in it and is
    // printed as an escape.
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        m_report(QStringLiteral("maillog: ") + oneLine(line));
}

// Opens the history as the approver does, through its menu item, and prints
// what its window lists: the case, the column titles, then one row a line.
bool TScriptRunner::printHistory()
{
    TfrmFormaMaestro *f = form(QStringLiteral("history"));
    if (!f)
        return false;
    auto *command = f->findChild<QAction *>(QStringLiteral("MniHistorial"));
    if (!command || !command->isEnabled()) {
        m_report(QStringLiteral("history: the module offers no history"));
        return false;
    }
    command->trigger();
    settle();
    auto *window = f->findChild<QWidget *>(QStringLiteral("FrmHistorial"));
    auto *list = window ? window->findChild<QAbstractItemView *>() : nullptr;
    if (!list || !window->isVisible()) {
        m_report(QStringLiteral("history: no history window shows"));
        return false;
    }
    QAbstractItemModel *model = list->model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    const auto *caseLabel = window->findChild<QLabel *>(QStringLiteral("LblCaso"));
    m_report(QStringLiteral("history: %1, %2 %3")
                 .arg(caseLabel ? caseLabel->text() : QString())
                 .arg(model->rowCount())
                 .arg(model->rowCount() == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
    printTable(QStringLiteral("history: "), *model);
    return true;
}

// The column titles on one line, then one row a line.
void TScriptRunner::printTable(const QString &prefix, const QAbstractItemModel &model)
{
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles << model.headerData(column, Qt::Horizontal).toString();
    m_report(prefix + titles.join(QStringLiteral(" | ")));
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString().trimmed();
        m_report(prefix + oneLine(cells.join(QStringLiteral(" | "))));
    }
}

// Opens the summary as the approver does, through its menu item, and prints
// each of its tables (the chart's figures among them) under its accessible
// name; PATH: a picture of the window.
bool TScriptRunner::printSummary(const QString &path)
{
    TfrmFormaMaestro *f = form(QStringLiteral("summary"));
    if (!f)
        return false;
    auto *command = f->findChild<QAction *>(QStringLiteral("MniResumen"));
    if (!command || !command->isEnabled()) {
        m_report(QStringLiteral("summary: the module offers no summary"));
        return false;
    }
    command->trigger();
    settle();
    auto *window = f->findChild<QWidget *>(QStringLiteral("FrmResumen"));
    if (!window || !window->isVisible()) {
        m_report(QStringLiteral("summary: no summary window shows"));
        return false;
    }
    for (const QTableView *table : window->findChildren<QTableView *>()) {
        m_report(QStringLiteral("summary: ") + table->accessibleName());
        printTable(QStringLiteral("summary:   "), *table->model());
    }
    if (path.isEmpty())
        return true;
    const QPixmap image = window->grab();
    if (!image.save(path, "PNG")) {
        m_report(QStringLiteral("summary: cannot write %1").arg(path));
        return false;
    }
    m_report(QStringLiteral("summary: screenshot %1 %2").arg(path, sizeText(image.size())));
    return true;
}
