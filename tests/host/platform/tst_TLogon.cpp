// The domain logon against real PAM: pam_wrapper with pam_matrix, whose
// services and passdb the test set-up writes (tests/services/DocService.cmake).

#include "ActingIdentity.h"
#include "Exception.h"
#include "PamProgram.h"
#include "SecureWipe.h"
#include "TLogon.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <security/pam_appl.h>

// Checks how a domain and user become a PAM name, how the settings are read, and how LogonUser
// reports success or PAM's error code. It then follows the acting identity as logon handles
// impersonate, revert and end. The last tests cover the wiping of secrets and which child
// processes load pam_wrapper. Most logons use the account given in the environment, and the
// outcomes depend on the services and passdb of the test set-up.
class tst_TLogon : public QObject
{
    Q_OBJECT
private slots:
    void pamUser_data();
    void pamUser();
    void settingsFromEnvironment();
    void logon_data();
    void logon();
    void impersonation();
    void secureWipe();
    void pamWrapperOnlyWhereAsked_data();
    void pamWrapperOnlyWhereAsked();

private:
    // impersonation() compares with "jperez" literally, so this variable has to hold that user
    // name.
    QString m_user = qEnvironmentVariable("ZELVANO_TEST_WINDOWS_USER");
    QString m_password = qEnvironmentVariable("ZELVANO_TEST_WINDOWS_PASSWORD");
};

void tst_TLogon::pamUser_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("domain form") << "{domain}\\{user}" << "QUENDARIS\\jperez";
    QTest::newRow("plain user") << "{user}" << "jperez";
    QTest::newRow("principal form") << "{user}@{domain}" << "jperez@QUENDARIS";
    // Just {domain} and {user} are replaced; other text in braces stays as written.
    QTest::newRow("unknown placeholder kept") << "{dom}/{user}" << "{dom}/jperez";
}

void tst_TLogon::pamUser()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    TLogonSettings settings;
    settings.UserFormat = format;
    QCOMPARE(settings.PamUser(QStringLiteral("QUENDARIS"), QStringLiteral("jperez")), expected);
    // A user name is inserted as it is, never expanded again.
    QCOMPARE(settings.PamUser(QStringLiteral("D"), QStringLiteral("{domain}")),
             QString(format).replace(QLatin1String("{domain}"), QLatin1String("D"))
                 .replace(QLatin1String("{user}"), QLatin1String("{domain}")));
}

void tst_TLogon::settingsFromEnvironment()
{
    // Kept because impersonation() logs on without explicit settings and must find the same
    // service afterwards.
    const QByteArray saved = qgetenv("ZELVANO_PAM_SERVICE");
    qunsetenv("ZELVANO_PAM_SERVICE");
    qputenv("ZELVANO_PAM_USER_FORMAT", "{user}");
    // A variable set to nothing counts as not set: the domain below is the default.
    qputenv("ZELVANO_PAM_DOMAIN", "");
    const TLogonSettings settings = TLogonSettings::FromEnvironment();
    QCOMPARE(settings.Service, QStringLiteral("zelvano"));
    QCOMPARE(settings.UserFormat, QStringLiteral("{user}"));
    QCOMPARE(settings.Domain, QStringLiteral("QUENDARIS"));
    // The variable still says "{user}" at this point, so this shows that settings built directly
    // do not read the environment.
    QCOMPARE(TLogonSettings().UserFormat, QStringLiteral("{domain}\\{user}"));
    qunsetenv("ZELVANO_PAM_USER_FORMAT");
    qunsetenv("ZELVANO_PAM_DOMAIN");
    qputenv("ZELVANO_PAM_SERVICE", saved);
}

void tst_TLogon::logon_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // PAM_SUCCESS also selects the branch in logon(): a handle is expected for it, an EOSError for
    // any other code.
    QTest::addColumn<int>("pamResult");
    const QString user = m_user;
    const QString password = m_password;
    QTest::newRow("right password, domain form") << "zelvano" << "{domain}\\{user}" << user << password << PAM_SUCCESS;
    QTest::newRow("right password, plain user") << "zelvano" << "{user}" << user << password << PAM_SUCCESS;
    QTest::newRow("wrong password") << "zelvano" << "{domain}\\{user}" << user << "no-es" << PAM_AUTH_ERR;
    QTest::newRow("empty password") << "zelvano" << "{domain}\\{user}" << user << "" << PAM_AUTH_ERR;
    QTest::newRow("unknown user") << "zelvano" << "{domain}\\{user}" << "nadie" << password << PAM_AUTH_ERR;
    // A known user without access to this service gets a different code from an unknown one.
    QTest::newRow("user of another service") << "zelvano" << "{domain}\\{user}" << "mgomez" << "otra-clave" << PAM_PERM_DENIED;
    // The password is right, but the name becomes user@QUENDARIS, which passdb does not list.
    QTest::newRow("user format not in passdb") << "zelvano" << "{user}@{domain}" << user << password << PAM_AUTH_ERR;
    // A service that cannot read its passdb reports that, so a broken set-up is told apart from a
    // wrong password.
    QTest::newRow("missing passdb") << "zelvano_sinpassdb" << "{user}" << user << password << PAM_AUTHINFO_UNAVAIL;
}

void tst_TLogon::logon()
{
    QFETCH(QString, service);
    QFETCH(QString, format);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, pamResult);
    TLogonSettings settings;
    settings.Service = service;
    settings.UserFormat = format;
    if (pamResult == PAM_SUCCESS) {
        const auto logon = TLogon::LogonUser(user, QStringLiteral("QUENDARIS"), password, settings);
        QCOMPARE(logon->User(), user);
        QCOMPARE(logon->Domain(), QStringLiteral("QUENDARIS"));
        // The handle keeps the name as PAM got it, beside the plain user and domain.
        QCOMPARE(logon->PamUser(), settings.PamUser(QStringLiteral("QUENDARIS"), user));
        return;
    }
    try {
        TLogon::LogonUser(user, QStringLiteral("QUENDARIS"), password, settings);
        // Reached when nothing was thrown; QFAIL records the failure and returns.
        QFAIL("the logon should have failed");
    } catch (const EOSError &e) {
        // PAM's result arrives unchanged as the error code, and the message is PAM's own text for
        // it.
        QCOMPARE(e.ErrorCode(), pamResult);
        QCOMPARE(e.Message(), QString::fromLocal8Bit(pam_strerror(nullptr, pamResult)));
        // Every string contains the empty one, so the check makes sense for a real password only.
        if (!password.isEmpty())
            QVERIFY(!e.Message().contains(password));
    }
}

void tst_TLogon::impersonation()
{
    // Without the platform's impersonation a logon impersonates and changes nothing.
    QVERIFY(TLogon::LogonUser(m_user, QStringLiteral("QUENDARIS"), m_password)->Impersonate());

    // From here to the end of the test an impersonation has an effect that Current() can show.
    const TActingIdentity acting;
    QVERIFY(acting.Current().isEmpty());
    {
        const auto first = TLogon::LogonUser(m_user, QStringLiteral("QUENDARIS"), m_password);
        // Logging on alone does not change the acting identity; that takes Impersonate().
        QVERIFY(acting.Current().isEmpty());
        QVERIFY(first->Impersonate());
        QCOMPARE(acting.Current(), QStringLiteral("QUENDARIS\\jperez"));
        {
            // The other format gives the second logon the name "jperez" against
            // "QUENDARIS\jperez", so the test can tell which of the two is acting for the same
            // user.
            TLogonSettings plain;
            plain.UserFormat = QStringLiteral("{user}");
            const auto second = TLogon::LogonUser(m_user, QStringLiteral("QUENDARIS"), m_password, plain);
            QVERIFY(second->Impersonate());
            QCOMPARE(acting.Current(), QStringLiteral("jperez"));
            first->RevertToSelf(); // not the acting identity: changes nothing
            QCOMPARE(acting.Current(), QStringLiteral("jperez"));
        }
        // The acting identity ends with its handle; nothing falls back to an older one.
        QVERIFY(acting.Current().isEmpty());
        // Left acting on purpose: the scope ends without RevertToSelf(), so the last check shows
        // that destroying the handle is enough.
        QVERIFY(first->Impersonate());
    }
    QVERIFY(acting.Current().isEmpty());
}

void tst_TLogon::secureWipe()
{
    QString shared = QStringLiteral("compartida");
    // Both strings share one buffer until one of them is changed, so wiping it in place would also
    // destroy this one.
    const QString other = shared;
    SecureWipe(shared);
    QVERIFY(shared.isEmpty());
    QCOMPARE(other, QStringLiteral("compartida")); // another holder's copy is untouched

    // Built from a plain character array, these bytes have a buffer of their own, which is the
    // case without another holder.
    QByteArray bytes("clave");
    SecureWipe(bytes);
    QVERIFY(bytes.isEmpty());
}

// The logons above ran under pam_wrapper; a program the test starts loads it
// only when started to check credentials (the document service): each process
// that loads it holds one of the few config folders pam_wrapper has for the
// whole machine while it lives. cat shows what it loaded in its own mappings.
void tst_TLogon::pamWrapperOnlyWhereAsked_data()
{
    QTest::addColumn<bool>("underPam");
    QTest::newRow("any program") << false;
    QTest::newRow("a program that checks credentials") << true;
}

void tst_TLogon::pamWrapperOnlyWhereAsked()
{
    QFETCH(bool, underPam);
    QFile own(QStringLiteral("/proc/self/maps"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    // Without this the row for any program would pass even if pam_wrapper were not in use at all.
    QVERIFY2(own.readAll().contains("libpam_wrapper"), "the test does not run under pam_wrapper");

    QProcess program;
    // Has to come before start(), since the environment a process gets is fixed when it starts.
    if (underPam)
        RunUnderPamWrapper(program);
    program.start(QStringLiteral("cat"), {QStringLiteral("/proc/self/maps")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray maps = program.readAllStandardOutput();
    // Shows that cat really listed its mappings; empty output would otherwise satisfy the row that
    // expects no pam_wrapper.
    QVERIFY(maps.contains("libc"));
    QCOMPARE(maps.contains("libpam_wrapper"), underPam);
}

QTEST_GUILESS_MAIN(tst_TLogon)
#include "tst_TLogon.moc"
