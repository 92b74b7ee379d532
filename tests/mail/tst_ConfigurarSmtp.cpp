// The connection of one notice: the failures of its set-up with their
// messages, how Textos.ini's TLS and Exchange keys shape the client, and the
// sender's mailbox read from GN_USUAR and the company's NOM_MAIL variable.
// Against the real application server and the run's SMTP server.

#include "DCorreos.h"
#include "DZelvano.h"
#include "Exception.h"
#include "MailServiceFixture.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TMailMessage.h"
#include "TSmtpClient.h"
#include "TTlsHandler.h"

#include <QTcpServer>
#include <QtTest>

namespace {

using Keys = QList<QPair<QString, QString>>;

// The text ends in a bare carriage return with no line feed, and most checks compare whole
// messages, so even that one character counts.
const QString kPrefix = QStringLiteral("Error Conectando al SMTP :\r");

} // namespace

class tst_ConfigurarSmtp : public QObject
{
    Q_OBJECT

private:
    struct Objects
    {
        std::unique_ptr<TSmtpClient> smtp;
        std::unique_ptr<TMailMessage> message;
        std::unique_ptr<TTlsHandler> ssl;
        ~Objects()
        {
            // The pointer is null if the set-up threw before creating the client. Several tests
            // have already disconnected by this point, so Disconnect() must accept a second call.
            if (smtp)
                smtp->Disconnect();
        }
    };

    // Textos.ini for the plain listener of the test server.
    QString plainIni(const QString &exchange = QStringLiteral("N"))
    {
        return MailServiceFixture::mailSection({{"SERVIDOR", m_env.host()},
                                           {"PORT", m_env.port("PLAIN")},
                                           {"USEASSL", "N"},
                                           {"USEAEXCHANGE", exchange}});
    }

    // The login waits for the sending: a message through the configured
    // client shows what the server then answers.
    void sendThrough(Objects &o)
    {
        o.message->SetFromAddress(m_env.smtpUser());
        o.message->SetRecipientsText(QStringLiteral("ana@velbor.test"));
        o.message->SetBodyText(QStringLiteral("Prueba"));
        o.smtp->Send(*o.message);
    }

    MailServiceFixture m_env;
    // Tells cleanup() how the sessions of the current row should have ended. A test that expects
    // otherwise must change it before its first check, because a failed check returns at once and
    // cleanup() still runs.
    bool m_quitExpected = true;

private slots:
    // Runs before any _data function, so the rows can already ask the fixture for values, as
    // failures_data() does with closedPort().
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void init()
    {
        // Without this, a row that expects no QUIT would pass its false on to the next row or
        // test.
        m_quitExpected = true;
        m_env.reset();
    }
    // By now the test function has returned and its local Objects are destroyed, so even a test
    // that stopped at a failed check has disconnected its client.
    void cleanup() { m_env.verifyClosed(m_quitExpected); }

    // Every failure carries the connection prefix; the three objects are the
    // caller's even then, and no connection is left open.
    void failures_data()
    {
        QTest::addColumn<QString>("ini");     // null: no Textos.ini
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sql");     // run first when not empty
        QTest::addColumn<QString>("message"); // after the prefix; exact unless it ends in "…"
        QTest::addColumn<bool>("quit");       // a session reached the server and ended with QUIT

        const QString host = qEnvironmentVariable("ZELVANO_SMTP_HOST");
        const QString plain = qEnvironmentVariable("ZELVANO_SMTP_PORT_PLAIN");
        const QString starttls = qEnvironmentVariable("ZELVANO_SMTP_PORT_STARTTLS");
        const QString noServer = QStringLiteral("No se encontró el Servidor de Correos, Verificar Textos.ini");
        const QString noMailbox = QStringLiteral("El Usuario %1 no tiene asignados los datos de Mail Box.");
        const auto ini = [](const Keys &keys) { return MailServiceFixture::mailSection(keys); };

        QTest::newRow("no file") << QString() << "AGOMEZ" << "" << noServer << true;
        QTest::newRow("no section") << "[OTRO]\r\nSERVIDOR=" + host + "\r\nPORT=" + plain + "\r\n" << "AGOMEZ" << ""
                                    << noServer << true;
        QTest::newRow("server absent") << ini({{"PORT", plain}}) << "AGOMEZ" << "" << noServer << true;
        QTest::newRow("server empty") << ini({{"SERVIDOR", ""}, {"PORT", plain}}) << "AGOMEZ" << "" << noServer
                                      << true;
        QTest::newRow("server blanks") << ini({{"SERVIDOR", "\"  \t \""}, {"PORT", plain}}) << "AGOMEZ" << ""
                                       << noServer << true;
        QTest::newRow("server checked before mailbox") << ini({{"PORT", plain}}) << "ADMIN" << "" << noServer
                                                       << true;
        QTest::newRow("mailbox empty") << plainIni() << "ADMIN" << "" << noMailbox.arg("ADMIN") << true;
        QTest::newRow("user code kept as received") << plainIni() << "admin" << "" << noMailbox.arg("admin")
                                                    << true;
        QTest::newRow("unknown user") << plainIni() << "NADIE" << "" << noMailbox.arg("NADIE") << true;
        QTest::newRow("mailbox of blanks")
            << plainIni() << "BLANCOS"
            << "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, USU_MBOX, PAS_MBOX, COD_EMPR)"
               " VALUES ('BLANCOS', 'Blancos', '   ', '\t', 1)"
            << noMailbox.arg("BLANCOS") << true;
        QTest::newRow("port absent: 0, not 25")
            << ini({{"SERVIDOR", host}}) << "AGOMEZ" << ""
            << "No se pudo conectar a " + host + ":0: el puerto 0 no es válido." << true;
        QTest::newRow("port not a number")
            << ini({{"SERVIDOR", host}, {"PORT", plain + "x"}}) << "AGOMEZ" << ""
            << "No se pudo conectar a " + host + ":0: el puerto 0 no es válido." << true;
        QTest::newRow("closed port") << ini({{"SERVIDOR", host}, {"PORT", m_env.closedPort()}}) << "AGOMEZ" << ""
                                     << "No se pudo conectar a " + host + ":…" << true;
        QTest::newRow("TLS asked, server without STARTTLS: no plain fall-back")
            << ini({{"SERVIDOR", host}, {"PORT", plain}, {"USEASSL", "S"}}) << "AGOMEZ" << ""
            << "El servidor SMTP " + host + " no ofrece STARTTLS…" << true;
        const QString badTimeout = QStringLiteral("El valor TIMEOUT=%1 de Textos.ini no es válido: indique los segundos "
                                                  "de espera del servidor de correos, un número entero de 1 a 3600.");
        for (const char *value : {"0", "-5", "abc", "1.5", "3601"})
            QTest::newRow(qPrintable(QStringLiteral("TIMEOUT=%1").arg(value)))
                << ini({{"SERVIDOR", host}, {"PORT", plain}, {"TIMEOUT", value}}) << "AGOMEZ" << ""
                << badTimeout.arg(value) << true;
        QTest::newRow("certificate of an unknown authority")
            << ini({{"SERVIDOR", "localhost"}, {"PORT", starttls}, {"USEASSL", "S"}}) << "AGOMEZ" << ""
            << "No se pudo establecer la conexión segura (TLS) con localhost…" << false;
    }

    void failures()
    {
        QFETCH(QString, ini);
        QFETCH(QString, user);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QFETCH(bool, quit);
        m_quitExpected = quit;

        if (!ini.isNull())
            m_env.writeIni(ini);
        if (!sql.isEmpty())
            m_env.exec(sql);

        Objects o;
        try {
            m_env.mail().ConfigurarSmtp(user, o.smtp, o.message, o.ssl);
            QFAIL("ConfigurarSmtp did not fail");
        } catch (const Exception &e) {
            if (message.endsWith(u'…')) {
                QVERIFY2(e.Message().startsWith(kPrefix), qPrintable(e.Message()));
                QVERIFY2(e.Message().contains(message.chopped(1)), qPrintable(e.Message()));
            } else {
                QCOMPARE(e.Message(), kPrefix + message);
            }
            QVERIFY2(!e.Message().contains(QLatin1String("Buzon.2024")), "the password is in the message");
        }
        QVERIFY(o.smtp && o.message && o.ssl);
        QVERIFY(!o.smtp->Connected());
    }

    // The login belongs to the sending: a mailbox the server would refuse
    // (AGOMEZ's) still configures and connects, and no login is tried yet.
    void connectsBeforeLogin()
    {
        m_env.writeIni(plainIni());
        Objects o;
        QVERIFY(m_env.mail().ConfigurarSmtp(QStringLiteral("AGOMEZ"), o.smtp, o.message, o.ssl));
        QVERIFY(o.smtp->Connected());
        QCOMPARE(o.smtp->Username(), QStringLiteral("aprobaciones@velbor.example"));
        QVERIFY(o.smtp->Capabilities().filter(QStringLiteral("AUTH")).size() > 0);
        o.smtp->Disconnect();
        const QList<QJsonObject> sessions = m_env.connections();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].value(u"auth_user").toString(), QString());
    }

    // TIMEOUT bounds the connection and every reply, in seconds; without it
    // the client keeps its own 30 s and 60 s.
    void timeout_data()
    {
        // Null leaves the key out and "" writes it without a value. Both must keep the client's
        // own limits, whereas "0" is an error in failures_data().
        QTest::addColumn<QString>("value");   // null: key absent
        QTest::addColumn<int>("connectMs");
        QTest::addColumn<int>("readMs");

        QTest::newRow("absent") << QString() << 30000 << 60000;
        QTest::newRow("empty") << "" << 30000 << 60000;
        // One setting feeds both limits, converted from seconds to milliseconds: 5 becomes 5000
        // for connecting and 5000 for each reply.
        QTest::newRow("5 s") << "5" << 5000 << 5000;
        QTest::newRow("upper bound") << "3600" << 3600000 << 3600000;
    }

    void timeout()
    {
        QFETCH(QString, value);
        QFETCH(int, connectMs);
        QFETCH(int, readMs);

        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", m_env.host()}, {"PORT", m_env.port("PLAIN")},
                                                   {"TIMEOUT", value}}));
        Objects o;
        QVERIFY(m_env.mail().ConfigurarSmtp(QStringLiteral("AGOMEZ"), o.smtp, o.message, o.ssl));
        QCOMPARE(o.smtp->ConnectTimeout(), connectMs);
        QCOMPARE(o.smtp->ReadTimeout(), readMs);
    }

    // A server that accepts the connection and never answers: the set-up
    // ends after TIMEOUT with the connection prefix, and the next notice's
    // set-up, to a server that answers, goes through at once.
    void silentServer()
    {
        QTcpServer silent;   // the system accepts; nothing here ever reads or writes
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", m_env.host()},
                                                   {"PORT", QString::number(silent.serverPort())},
                                                   {"TIMEOUT", "1"}}));
        {
            Objects o;
            try {
                m_env.mail().ConfigurarSmtp(QStringLiteral("AGOMEZ"), o.smtp, o.message, o.ssl);
                QFAIL("a silent server was taken for an SMTP server");
            } catch (const Exception &e) {
                QCOMPARE(e.Message(), kPrefix + QStringLiteral("El servidor SMTP no respondió en 1 s."));
            }
            QVERIFY(!o.smtp->Connected());
        }

        m_env.writeIni(plainIni());
        Objects o;
        QVERIFY(m_env.mail().ConfigurarSmtp(QStringLiteral("AGOMEZ"), o.smtp, o.message, o.ssl));
        QVERIFY(o.smtp->Connected());
        o.smtp->Disconnect();
        QCOMPARE(m_env.connections().size(), 1);
    }

    // A failure of the data-access layer gets the prefix like the others.
    void databaseError()
    {
        m_env.writeIni(plainIni());
        DtmZelvano->QryTemporal->setRemoteServer(nullptr);
        QString detached;
        try {
            DtmZelvano->QryTemporal->Open();
        } catch (const EDatabaseError &e) {
            detached = e.Message();
        }
        QVERIFY(!detached.isEmpty());

        Objects o;
        try {
            m_env.mail().ConfigurarSmtp(QStringLiteral("AGOMEZ"), o.smtp, o.message, o.ssl);
            QFAIL("ConfigurarSmtp did not fail");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), kPrefix + detached);
        }
        QVERIFY(!o.smtp->Connected());
    }

    // Only "S" asks for TLS; anything else takes it only when the server
    // offers STARTTLS, and so stays on plain TCP on the plain listener.
    void useSsl_data()
    {
        QTest::addColumn<QString>("value");
        // Also chooses the listener and host name in useSsl(): STARTTLS on localhost when true,
        // the plain listener when false.
        QTest::addColumn<bool>("tls");

        QTest::newRow("S") << "S" << true;
        QTest::newRow("lower-case s") << "s" << false;
        QTest::newRow("N") << "N" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("SI") << "SI" << false;
    }

    void useSsl()
    {
        QFETCH(QString, value);
        QFETCH(bool, tls);

        m_env.addSender(QStringLiteral("Buzón de pruebas"));
        qputenv(TTlsHandler::CaFileVariable(), m_env.testCa().toUtf8());
        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", tls ? QStringLiteral("localhost") : m_env.host()},
                                                   {"PORT", m_env.port(tls ? "STARTTLS" : "PLAIN")},
                                                   {"USEASSL", value}}));
        Objects o;
        QVERIFY(m_env.mail().ConfigurarSmtp(MailServiceFixture::senderCode(), o.smtp, o.message, o.ssl));
        QVERIFY(o.smtp->Connected());
        QCOMPARE(o.smtp->IOHandler(), o.ssl.get());
        QCOMPARE(o.smtp->TlsMode(), tls ? TSmtpTlsMode::Auto : TSmtpTlsMode::IfOffered);
        sendThrough(o);
        o.smtp->Disconnect();

        const QList<QJsonObject> sessions = m_env.connections();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].value(u"tls").toBool(), tls);
        QCOMPARE(sessions[0].value(u"auth_user").toString(), m_env.smtpUser());
    }

    // USEASSL=N off loopback: the login goes in clear only to the server that
    // SINCIFRAR names; a server that offers STARTTLS gets it over TLS first,
    // with its certificate verified and no plain fall-back when that fails.
    void plainTextLogin_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QString>("sinCifrar");    // null: key absent; "@": the server's own address
        // The two error columns tell the phases apart: a connectError comes from the set-up and
        // carries the prefix, a sendError comes from Send() and does not.
        QTest::addColumn<QString>("connectError"); // after the prefix, the start of it; empty: connects
        QTest::addColumn<QString>("sendError");    // empty: sent
        QTest::addColumn<bool>("tls");

        const QString refused = QStringLiteral("No se envían credenciales sin cifrar al servidor SMTP %1; se requiere "
                                               "conexión segura (TLS), salvo que un administrador nombre ese "
                                               "servidor en SINCIFRAR de la sección CORREO de "
                                               "C:\\VELBOR\\Version\\Textos.ini.")
                                    .arg(qEnvironmentVariable("ZELVANO_SMTP_REMOTE_HOST"));
        QTest::newRow("plain, no setting: refused") << "REMOTEPLAIN" << QString() << "" << refused << false;
        QTest::newRow("plain, setting empty: refused") << "REMOTEPLAIN" << "" << "" << refused << false;
        QTest::newRow("plain, another server named: refused")
            << "REMOTEPLAIN" << "otro.velbor.test" << "" << refused << false;
        QTest::newRow("plain, this server named: sent") << "REMOTEPLAIN" << "@" << "" << "" << false;
        QTest::newRow("STARTTLS offered: TLS before the login") << "REMOTESTARTTLS" << QString() << "" << "" << true;
        QTest::newRow("STARTTLS offered, server named: TLS all the same")
            << "REMOTESTARTTLS" << "@" << "" << "" << true;
        // Naming the server in SINCIFRAR allows a login in clear only where TLS is not offered; it
        // does not excuse a failed handshake. The tls value of this row is not compared.
        QTest::newRow("STARTTLS with an untrusted certificate: no plain fall-back")
            << "REMOTEUNTRUSTED" << "@" << "No se pudo establecer la conexión segura (TLS) con "
            << "" << true;
    }

    void plainTextLogin()
    {
        QFETCH(QString, listener);
        QFETCH(QString, sinCifrar);
        QFETCH(QString, connectError);
        QFETCH(QString, sendError);
        QFETCH(bool, tls);
        const QString remote = qEnvironmentVariable("ZELVANO_SMTP_REMOTE_HOST");
        if (remote.isEmpty())
            QSKIP("This machine has no global IPv4 address, so the test server cannot listen off loopback.");
        m_quitExpected = connectError.isEmpty();

        m_env.addSender(QStringLiteral("Buzón de pruebas"));
        qputenv(TTlsHandler::CaFileVariable(), m_env.testCa().toUtf8());
        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", remote},
                                                   {"PORT", m_env.port(listener)},
                                                   {"USEASSL", "N"},
                                                   {"USEAEXCHANGE", "N"},
                                                   {"SINCIFRAR", sinCifrar == u"@" ? remote : sinCifrar}}));
        Objects o;
        QString error;
        try {
            m_env.mail().ConfigurarSmtp(MailServiceFixture::senderCode(), o.smtp, o.message, o.ssl);
            sendThrough(o);
        } catch (const Exception &e) {
            error = e.Message();
        }
        if (!connectError.isEmpty())
            QVERIFY2(error.startsWith(kPrefix + connectError + remote), qPrintable(error));
        else
            QCOMPARE(error, sendError);
        o.smtp->Disconnect();

        const QList<QJsonObject> sessions = m_env.connections();
        QCOMPARE(sessions.size(), 1);
        const bool sent = connectError.isEmpty() && sendError.isEmpty();
        QCOMPARE(sessions[0].value(u"auth_user").toString(), sent ? m_env.smtpUser() : QString());
        QCOMPARE(sessions[0].value(u"auth_tls").toBool(), sent && tls);
        QCOMPARE(m_env.messages().size(), sent ? 1 : 0);
        if (connectError.isEmpty())
            QCOMPARE(sessions[0].value(u"tls").toBool(), tls);
    }

    // Exchange flag 0 ("S" or empty) sends no login; 1 logs in with the
    // mailbox, when the notice is sent.
    void useExchange_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("login");

        // Only an upper-case "S" or a key present without a value turns the login off. A missing
        // key does not, so null and "" must stay distinct all the way into the file.
        QTest::newRow("S") << "S" << false;
        QTest::newRow("present and empty") << "" << false;
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("N") << "N" << true;
        QTest::newRow("lower-case s") << "s" << true;
        QTest::newRow("other text") << "EXCHANGE" << true;
    }

    void useExchange()
    {
        QFETCH(QString, value);
        QFETCH(bool, login);

        m_env.addSender(QStringLiteral("Buzón de pruebas"));
        m_env.writeIni(plainIni(value));
        Objects o;
        QVERIFY(m_env.mail().ConfigurarSmtp(MailServiceFixture::senderCode(), o.smtp, o.message, o.ssl));
        QCOMPARE(o.smtp->AuthType(), login ? TSmtpAuthType::Default : TSmtpAuthType::None);
        QCOMPARE(o.smtp->Username(), m_env.smtpUser());
        QCOMPARE(o.smtp->Host(), m_env.host());
        QCOMPARE(QString::number(o.smtp->Port()), m_env.port("PLAIN"));
        QCOMPARE(m_env.connections().value(0).value(u"auth_user").toString(), QString());
        sendThrough(o);
        o.smtp->Disconnect();

        const QList<QJsonObject> sessions = m_env.connections();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].value(u"auth_user").toString(), login ? m_env.smtpUser() : QString());
    }

    // An account without password still configures the login name and
    // connects, also to a server that offers AUTH (the sending then reports
    // what the server says); a password without account passes the check and
    // logs in as nobody.
    void partialMailbox_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("listener");

        QTest::newRow("account, no password") << "buzon.prueba@zelvano.test" << QString() << "HELOONLY";
        QTest::newRow("account, no password, server offers AUTH") << "buzon.prueba@zelvano.test" << QString()
                                                                  << "PLAIN";
        QTest::newRow("password, no account") << QString() << "solo-clave" << "PLAIN";
    }

    void partialMailbox()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, listener);

        m_env.exec(QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, USU_MBOX, PAS_MBOX, COD_EMPR)"
                                  " VALUES ('PARCIAL', 'Parcial', :A, :B, 1)"),
                   {account.isNull() ? QVariant() : QVariant(account), password.isNull() ? QVariant() : QVariant(password)});
        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", m_env.host()}, {"PORT", m_env.port(listener)}}));
        Objects o;
        QVERIFY(m_env.mail().ConfigurarSmtp(QStringLiteral("Parcial"), o.smtp, o.message, o.ssl));
        QVERIFY(o.smtp->Connected());
        QCOMPARE(o.smtp->Username(), account.isNull() ? QString() : account);
        o.smtp->Disconnect();
        const QList<QJsonObject> sessions = m_env.connections();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].value(u"auth_user").toString(), QString());
    }

    // Display name, account and password, each trimmed; NOM_MAIL of the
    // application's company replaces the name unless it is null.
    void leerMailBox_data()
    {
        QTest::addColumn<QString>("user");
        // The company comes from the application, not from the user's record: AGOMEZ is read below
        // under companies 1, 2 and 3, and only company 1 supplies a NOM_MAIL.
        QTest::addColumn<int>("company");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("result");

        const QString agomez = QStringLiteral("Andrés Felipe Gómez Peña");
        const QString account = QStringLiteral("aprobaciones@velbor.example");
        const QString password = QStringLiteral("Buzon.2024");
        const QString nomMail = QStringLiteral("Gestión Humana Velbor");
        const QString setNomMail = QStringLiteral("UPDATE NM_VARIG SET NOM_VARI = %1 WHERE COD_EMPR = 1 AND COD_VARI = 'NOM_MAIL'");

        QTest::newRow("NOM_MAIL set") << "AGOMEZ" << 1 << "" << nomMail << account << password << true;
        QTest::newRow("user code in another case") << "aGomez" << 1 << "" << nomMail << account << password << true;
        QTest::newRow("NOM_MAIL null") << "AGOMEZ" << 1 << setNomMail.arg("NULL") << agomez << account << password
                                       << true;
        // Blank is not null: the three spaces still replace the user's name and are then trimmed,
        // which leaves an empty display name.
        QTest::newRow("NOM_MAIL blank") << "AGOMEZ" << 1 << setNomMail.arg("'   '") << "" << account << password
                                        << true;
        QTest::newRow("NOM_MAIL trimmed") << "AGOMEZ" << 1 << setNomMail.arg("'  Nómina Velbor \t'")
                                          << "Nómina Velbor" << account << password << true;
        QTest::newRow("company without NOM_MAIL") << "AGOMEZ" << 3 << "" << agomez << account << password << true;
        // The variable is added for company 3 while the application runs as company 2, so it must
        // be ignored and the user's own name kept.
        QTest::newRow("NOM_MAIL of another company")
            << "AGOMEZ" << 2 << "INSERT INTO NM_VARIG (COD_EMPR, COD_VARI, NOM_VARI) VALUES (3, 'NOM_MAIL', 'Ñuble')"
            << agomez << account << password << true;
        QTest::newRow("account without password") << "HZUNIGA" << 2 << "" << "Hernán Zúñiga Cárdenas"
                                                  << "hernan.zuniga@norte.example" << "" << true;
        // The name is filled in even though the result is false: the result depends on account and
        // password, not on the name.
        QTest::newRow("no mailbox") << "ADMIN" << 3 << "" << "Administrador del sistema" << "" << "" << false;
        QTest::newRow("unknown user") << "NADIE" << 3 << "" << "" << "" << "" << false;
        // The company's name is applied even when the user does not exist.
        QTest::newRow("unknown user, NOM_MAIL set") << "NADIE" << 1 << "" << nomMail << "" << "" << false;
        // Trimming takes blanks, tabs and line ends from both ends only; the spaces inside the
        // password must survive.
        QTest::newRow("control characters trimmed")
            << "TRIM" << 3
            << "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, USU_MBOX, PAS_MBOX, COD_EMPR) VALUES"
               " ('TRIM', ' \tAna Ríos\r\n', '  ana@velbor.example\t', '\tclave con blancos ', 3)"
            << "Ana Ríos" << "ana@velbor.example" << "clave con blancos" << true;
    }

    void leerMailBox()
    {
        QFETCH(QString, user);
        QFETCH(int, company);
        QFETCH(QString, sql);
        QFETCH(QString, name);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, result);

        if (!sql.isEmpty())
            m_env.exec(sql);
        Application().Tag = company;
        QString n = QStringLiteral("x"), a = QStringLiteral("x"), p = QStringLiteral("x");
        QCOMPARE(m_env.mail().LeerMailBox(user, n, a, p), result);
        QCOMPARE(n, name);
        QCOMPARE(a, account);
        QCOMPARE(p, password);
        QVERIFY(!DtmZelvano->QryTemporal->Active());
    }
};

// Supplies main() with the Qt application object and runs the slots. The moc include after it is
// needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ConfigurarSmtp)
#include "tst_ConfigurarSmtp.moc"
