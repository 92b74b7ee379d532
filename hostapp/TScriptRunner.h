#pragma once

// The demo host's scripted mode: one action per line, run in order without a
// person, each observation printed. Blank lines and lines starting with "#"
// are skipped; arguments are separated by blanks and may be quoted with
// double quotes. An action that cannot do what it was asked ends the script.
// Lines are read as they come, so the script may be a pipe that another
// program writes while the host runs.
//
// Every action is one row of the table built in the constructor: its name,
// how many arguments it takes, a usage line and what it does. Besides the
// host's own sequence (load, resize, unload, ...) it drives the module's
// window as a user would: select a request by case number, move with the
// navigator, filter by example, switch grid and detail, open the request's
// document or its preview, type the rejection reason, press Aprobar or Rechazar, answer the
// confirmation (optionally pictured) and the credential dialog, and take a
// screenshot; or by keys alone: move the focus to a control by name and
// send keys to the focused control ("focus:", "key:" lines); and it
// reads what the approver would see: the message boxes and errors ("message:",
// "confirm:", "error:" lines as they happen), the mail log, the state of
// the decision buttons, the module's notices that could not be sent
// ("outbox", "resend": one line per notice), the current request's
// history and the summary of the company's requests. Texts that span lines
// are printed on one, with CR and LF written as \r and \n. Passwords are
// never printed. An error that an action runs into (a database gone away)
// goes to the application's exception display, as in the window, and the
// script goes on.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TCredentialResponder;
class THostWindow;
class TfrmFormaMaestro;
class QAbstractItemModel;
class QWidget;
struct TDialogRequest;

class TScriptRunner
{
public:
    using TReport = std::function<void(const QString &line)>;

    // While the runner exists, shell calls of the module are printed
    // ("shell: ...") instead of starting programs, and the runner answers
    // the module's dialogs and reports the errors the application shows.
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
        // The arguments are secrets: the script's echo masks them.
        bool secret;
        // Returns false when the action failed (after reporting why).
        std::function<bool(const QStringList &args)> run;
    };

    const TAction *find(const QString &name) const;
    bool screenshot(const QString &path);
    bool preview(const QString &path);
    // The embedded module window as the framework's master form; reports
    // and returns null when none is embedded.
    TfrmFormaMaestro *form(const QString &action);
    bool select(const QString &caseNumber);
    bool navigate(const QString &move);
    bool filter(const QStringList &criteria);
    bool clickButton(const QString &action, const QString &name);
    bool decide(const QString &action, const QString &button);
    // The window the keys go to: a modal one while it shows, else the host's.
    QWidget *keyboardWindow() const;
    bool focus(const QString &name);
    // Key events, one key after another, posted to the focused control
    // and run through the event loop as a person's typing is.
    bool pressKeys(const QStringList &names);
    static void settleKeys();
    bool typeReason(const QString &text);
    bool answer(const QString &choice, const QString &screenshot);
    void printMailLog();
    bool readNotices(const QString &action, const QString &item);
    bool printHistory();
    bool printSummary(const QString &path);
    void printTable(const QString &prefix, const QAbstractItemModel &model);
    int answerDialog(const TDialogRequest &request);
    void reportRecord(const QString &action);
    void printGlobals();
    static void settle();

    THostWindow &m_host;
    TReport m_report;
    QList<TAction> m_actions;
    std::unique_ptr<TCredentialResponder> m_credentials;
    // The answer of the next confirmation; a confirmation with none gets No.
    std::optional<int> m_nextAnswer;
    // Where the next confirmation's box is pictured; empty: nowhere.
    QString m_answerScreenshot;
    bool m_quit = false;
    // Reads the next plain message box of a notices action instead of printing it.
    std::function<void(const QString &text)> m_noticeReader;
};
