#include "TScriptRunner.h"

#include "HostGlobals.h"
#include "TApplication.h"
#include "TextConvert.h"
#include "THostWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

namespace {

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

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
        {QStringLiteral("load"), 0, 0, QStringLiteral("load"),
         [this](const QStringList &) { return m_host.Load(); }},
        {QStringLiteral("resize"), 2, 2, QStringLiteral("resize WIDTH HEIGHT"),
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
        {QStringLiteral("globals"), 0, 0, QStringLiteral("globals"),
         [this](const QStringList &) { printGlobals(); return true; }},
        {QStringLiteral("identity"), 0, 0, QStringLiteral("identity"),
         [this](const QStringList &) { m_host.ReportIdentity(); return true; }},
        {QStringLiteral("screenshot"), 1, 1, QStringLiteral("screenshot FILE.png"),
         [this](const QStringList &args) { return screenshot(args[0]); }},
        {QStringLiteral("unload"), 0, 0, QStringLiteral("unload"),
         [this](const QStringList &) { m_host.Unload(); return true; }},
        {QStringLiteral("quit"), 0, 0, QStringLiteral("quit"),
         [this](const QStringList &) { m_quit = true; return true; }},
    };
}

const TScriptRunner::TAction *TScriptRunner::find(const QString &name) const
{
    for (const TAction &action : m_actions)
        if (action.name == name)
            return &action;
    return nullptr;
}

QStringList TScriptRunner::Split(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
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
    if (inWord)
        words << word;
    return words;
}

int TScriptRunner::Run(const QString &scriptPath)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_report(QStringLiteral("script: cannot read %1: %2").arg(scriptPath, file.errorString()));
        return 2;
    }
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd() && !m_quit) {
        const QString line = in.readLine();
        ++number;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const QStringList words = Split(trimmed);
        const TAction *action = find(words.first());
        const int argc = int(words.size()) - 1;
        if (!action) {
            m_report(QStringLiteral("script:%1: unknown action %2").arg(number).arg(words.first()));
            return 2;
        }
        if (argc < action->minArgs || argc > action->maxArgs) {
            m_report(QStringLiteral("script:%1: usage: %2").arg(number).arg(action->usage));
            return 2;
        }
        m_report(QStringLiteral("> ") + trimmed);
        const bool ok = action->run(words.mid(1));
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
    line("gStNombProg", fromWideText(g.gStNombProg.data()));
    line("gStCodiUsua", g.gStCodiUsua);
    m_report(QStringLiteral("globals: Application.Tag = %1").arg(Application().Tag));
}

// Lets resize and show events and deferred deletions reach their widgets.
void TScriptRunner::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
