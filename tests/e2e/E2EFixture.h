#pragma once

// What an end-to-end test of the approver's work runs in: the module's three
// objects created as the load creates them, on a fresh database (SQLite, or
// the run's PostgreSQL server with ZELVANO_DATA_DATABASE=postgres) behind the
// real application server; drive C: in a temporary folder with the
// integration folder, the mail log's folder and a Textos.ini that points at
// the run's SMTP server (plain listener); the run's document service over
// HTTP, whose store the fixture fills and inspects and whose request log it
// reads; and PAM through pam_wrapper. The approver's answers to the dialogs
// and the credential dialog are scripted per test; what the host would have
// shown is recorded.

#include "ServerFixture.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <memory>

class SDCOMConnection;
class QWidget;
class TApplication;
class TZelvanoServer;
struct TDialogRequest;
struct TDocumentKey;

class E2EFixture
{
public:
    // One step of the approver in the credential dialog: what to type (a
    // null text leaves the box as it is) and how to end the step.
    // Enter and Escape are pressed in the password box, or in the user name
    // box for the "EnUsuario" ones.
    enum class TButton {
        Accept, Enter, EnterOnUser, EnterOnCancel, Cancel, Escape, EscapeOnUser, CloseWindow
    };
    struct TCredentialStep
    {
        QString password;
        TButton button = TButton::Accept;
        QString user;
    };

    E2EFixture();
    ~E2EFixture();

    // Once per test program.
    void start();
    void finish();
    // Before each test: the database as seeded, with the Windows user jperez
    // (the PAM set-up's) for AGOMEZ and HZUNIGA, the responsibles of
    // companies 1 and 2, every user's mailbox set to the SMTP
    // server's login and the company's documents in the document service;
    // then the module as the load creates it, for the user and the company.
    void setUp(const QString &user = QStringLiteral("AGOMEZ"), int company = 1);
    // ServerFixture::addCompanySharingNumbers, then the list read again.
    void addCompanySharingNumbers();
    // The host's current company (the application's tag) becomes company,
    // with its documents in the document service unless told to keep its
    // own settings; the module is not told. The fixture's documents are that
    // company's from now on.
    void switchCompany(int company, bool documentsInService = true);
    void tearDown();

    // Textos.ini's CORREO section for the SMTP server on this port (the
    // run's plain listener when empty), with these further "KEY=value" lines.
    void writeTextos(const QString &port = QString(), const QString &moreLines = QString());
    // "KEY=value" lines of the DOCUMENTOS section of the Textos.ini that the
    // next setUp writes (the module reads them as it is created).
    void addDocumentSettings(const QString &lines) { m_documentSettings += lines; }

    // --- the approver's actions
    // F5 from inside the form, as the approver refreshes the list.
    void refresh();
    void select(int caseNumber);
    // Places the request's document in the service (unless told not to) and
    // opens it with the document button.
    void view(int caseNumber, const QString &name = QStringLiteral("soporte.pdf"), bool place = true);
    // The request's document in the service, in place of any earlier one and
    // of its filings; null bytes: none. The current request stays.
    void placeDocument(int caseNumber, const QString &name, const QByteArray &bytes);
    void typeReason(const QString &text);
    // Ctrl+H from inside the form, as the approver opens the history.
    void openHistory();
    void clickApprove();
    void clickReject();
    // An approval with the domain password accepted at the credential dialog,
    // or a rejection with this reason typed first.
    void decide(bool approve, const QString &reason);
    // The answer to the next confirmations (Yes until told otherwise).
    void answerConfirmation(int modalResult) { m_confirmationAnswer = modalResult; }
    // The steps the approver takes at the credential dialog's next showings;
    // when they run out the dialog is cancelled.
    void scriptCredentials(const QList<TCredentialStep> &steps) { m_steps = steps; }
    // What the approver also does, once, while the next confirmation is
    // asked, or while the credential dialog next shows (before its step).
    void duringNextConfirmation(std::function<void()> action) { m_duringConfirmation = std::move(action); }
    void duringNextCredentials(std::function<void()> action) { m_duringCredentials = std::move(action); }

    // --- what the approver saw
    QStringList errors;          // through the host's exception handling
    QStringList messages;        // plain message boxes
    QStringList confirmations;   // confirmation dialogs (Yes/No), their texts
    int credentialShows = 0;
    QStringList credentialUsers;   // the user name box at each showing
    QStringList credentialPasswords;   // the password box at each showing
    bool passwordFocused = false;      // at the last showing
    QStringList shellFiles;        // what the shell was asked to open

    // --- the state left
    void exec(const QString &sql, const QVariantList &values = {});
    QList<QVariantMap> rows(const QString &sql);
    QVariantMap row(const QString &sql);
    // The mail log's bytes; null when it does not exist.
    QByteArray mailLog() const;
    QString mailLogPath() const;
    QString integrationFolder() const;
    QString localDocument(const QString &name) const;
    bool uploaded(int employee, int caseNumber) const;
    QByteArray integrated(int employee, int caseNumber) const;
    // The SMTP server's and the document service's records since setUp.
    QList<QJsonObject> mails() const;
    QList<QJsonObject> serviceRequests(const QString &operation = QString()) const;
    // The history window's rows as the approver reads them, newest first:
    // state, user, responsible and name, reason.
    static QStringList historyRows();
    // Progress windows still in existence.
    int progressWindows() const;

    TZelvanoServer &formServer();
    // A connection of its own, as another approver's module has.
    std::unique_ptr<SDCOMConnection> connect() const;
    // An error raised by the form's application server at its first
    // operation whose description starts with detail.
    void failAt(const QString &operation, const QString &detail, const QString &message);

    static QByteArray documentBytes(int caseNumber);
    // Types text into a widget key by key, as a keyboard with every character
    // of it would (QTest::keyClicks knows ASCII only).
    static void typeText(QWidget *widget, const QString &text);

private:
    int confirm(const TDialogRequest &request);
    TDocumentKey keyOf(int employee, int caseNumber) const;
    void nextCredentialStep();

    ServerFixture m_server;
    std::unique_ptr<SDCOMConnection> m_reader;
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<QTemporaryDir> m_drive;
    QString m_url;
    int m_company = 1;
    int m_firstMail = 0;
    qint64 m_requestLogStart = 0;
    int m_confirmationAnswer = 0;
    QList<TCredentialStep> m_steps;
    QString m_documentSettings;
    std::function<void()> m_duringConfirmation;
    std::function<void()> m_duringCredentials;
};
