#pragma once

// The demo host's scripted mode: one action per line, run in order without a
// person, each observation printed. Blank lines and lines starting with "#"
// are skipped; arguments are separated by blanks and may be quoted with
// double quotes. An action that cannot do what it was asked ends the script.
//
// Every action is one row of the table built in the constructor: its name,
// how many arguments it takes, a usage line and what it does. Besides the
// host's own sequence (load, resize, unload, ...) it drives the module's
// window as a user would: select a request by case number, move with the
// navigator, filter by example, switch grid and detail, open the request's
// document, and take a screenshot.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class THostWindow;
class TfrmFormaMaestro;

class TScriptRunner
{
public:
    using TReport = std::function<void(const QString &line)>;

    // Shell calls of the module are printed ("shell: ...") instead of
    // starting programs while the runner exists.
    TScriptRunner(THostWindow &host, TReport report);
    ~TScriptRunner();

    // Returns the exit status: 0 when every action ran (or "quit" came), 1
    // when an action failed, 2 for a script that cannot be read or parsed.
    int Run(const QString &scriptPath);

    // Splits a script line into words; quotes group blanks into one word.
    static QStringList Split(const QString &line);

private:
    struct TAction
    {
        QString name;
        int minArgs;
        int maxArgs;
        QString usage;
        // Returns false when the action failed (after reporting why).
        std::function<bool(const QStringList &args)> run;
    };

    const TAction *find(const QString &name) const;
    bool screenshot(const QString &path);
    // The embedded module window as the framework's master form; reports
    // and returns null when none is embedded.
    TfrmFormaMaestro *form(const QString &action);
    bool select(const QString &caseNumber);
    bool navigate(const QString &move);
    bool filter(const QStringList &criteria);
    bool clickButton(const QString &action, const QString &name);
    void reportRecord(const QString &action);
    void printGlobals();
    static void settle();

    THostWindow &m_host;
    TReport m_report;
    QList<TAction> m_actions;
    bool m_quit = false;
};
