// The SMTP client against a real server on loopback (aiosmtpd, started by the
// smtp fixture): each transport, certificate and login check, the connection
// errors, and what the server received, read back from its records. After
// every test the server's records show the test's connections closed, after
// QUIT where the session was still sound.

#include "ESmtpError.h"
#include "MailDecode.h"
#include "TMailMessage.h"
#include "TSmtpClient.h"
#include "TTlsHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <future>
#include <memory>
#include <thread>

namespace {

// Drives TSmtpClient through real sessions and judges them from both ends: by what the client
// returns or throws, and by the JSON records the test server writes. client() gives each session
// its own greeting name and keeps it in m_tags; connectionsOf() and messagesOf() pick out the
// records with that name. init() clears the tags, and cleanup() waits for the sessions' records to
// close and compares their QUIT flag with m_expect. Cases such as silence or an address outside
// loopback run against small socket servers opened in the test itself.
quint16 envPort(const char *name)
{
    return quint16(qEnvironmentVariableIntValue(name));
}

// Reads the folder afresh at each call, so that polling sees records as the server adds or changes
// them. The files come in name order, and one that cannot be opened is left out; one whose text is
// not complete JSON yields an empty object, which matches no greeting name.
QList<QJsonObject> readRecords(const QString &folder)
{
    QList<QJsonObject> records;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            records += QJsonDocument::fromJson(file.readAll()).object();
    }
    return records;
}

} // namespace

class tst_TSmtpClient : public QObject
{
    Q_OBJECT

private:
    // What cleanup() should find for the sessions of the current test. init() puts it back to the
    // default, so a test that breaks its session sets quit to false for itself alone.
    struct Expect
    {
        bool quit = true;       // the session ended with QUIT
    };

    // A client for the test server with this test's own greeting name, by
    // which the server's records are told apart from other tests'.
    std::unique_ptr<TSmtpClient> client(quint16 port, TTlsHandler *tls = nullptr,
                                        const QString &host = QStringLiteral("localhost"))
    {
        auto c = std::make_unique<TSmtpClient>();
        c->SetHost(host);
        c->SetPort(port);
        // Only a plain pointer is handed over: the tests keep the handler as a local declared
        // before the client, so it is destroyed after it.
        c->SetIOHandler(tls);
        c->SetConnectTimeout(5000);
        c->SetReadTimeout(10000);
        // Process id and counter keep the name apart from those of other clients and processes:
        // the third client of process 812 greets as t812-3.zelvano.test.
        const QString tag = QStringLiteral("t%1-%2.zelvano.test").arg(QCoreApplication::applicationPid()).arg(++m_counter);
        c->SetHeloName(tag);
        m_tags += tag;
        return c;
    }

    // A handler told to trust the test authority, so that the test server's certificates can pass
    // while the checking stays on.
    std::unique_ptr<TTlsHandler> trustingHandler()
    {
        auto tls = std::make_unique<TTlsHandler>();
        tls->AddCaCertificates(m_ca);
        return tls;
    }

    // The name is known to the server only once EHLO or HELO has arrived. A session that fails
    // before that, such as a refused implicit TLS handshake, is not found here and gives an empty
    // list.
    QList<QJsonObject> connectionsOf(const QString &tag)
    {
        QList<QJsonObject> mine;
        for (const QJsonObject &c : readRecords(m_output + QStringLiteral("/connections")))
            if (c.value(u"helo").toString() == tag)
                mine += c;
        return mine;
    }

    QList<QJsonObject> messagesOf(const QString &tag)
    {
        QList<QJsonObject> mine;
        for (const QJsonObject &m : readRecords(m_output + QStringLiteral("/messages")))
            if (m.value(u"helo").toString() == tag)
                mine += m;
        return mine;
    }

    QString m_host;
    QString m_ca;
    QString m_user;
    QString m_password;
    QString m_output;
    int m_counter = 0;
    QStringList m_tags;
    Expect m_expect;

private slots:
    void initTestCase()
    {
        m_host = qEnvironmentVariable("ZELVANO_SMTP_HOST");
        m_ca = qEnvironmentVariable("ZELVANO_SMTP_TEST_CA");
        m_user = qEnvironmentVariable("ZELVANO_SMTP_USER");
        m_password = qEnvironmentVariable("ZELVANO_SMTP_PASSWORD");
        m_output = qEnvironmentVariable("ZELVANO_SMTP_OUTPUT");
        QVERIFY2(!m_output.isEmpty() && QFileInfo::exists(m_ca), "run through ctest: the smtp fixture sets the server up");
        // A value inherited from the shell could make handlers trust the test authority, and the
        // rows that expect an unknown one would then connect.
        qunsetenv(TTlsHandler::CaFileVariable());
    }

    void init()
    {
        m_tags.clear();
        m_expect = Expect();
    }

    // The server closes its side a moment after ours: wait for its records.
    void cleanup()
    {
        for (const QString &tag : std::as_const(m_tags)) {
            QList<QJsonObject> conns;
            // The macro evaluates the whole expression again at each try, so the records are read
            // anew before closed is tested; the comma keeps both in one expression. A record
            // without closed counts as open. With no record at all, all_of is true and nothing is
            // waited for, which suits clients that never got as far as EHLO.
            QTRY_VERIFY_WITH_TIMEOUT(
                (conns = connectionsOf(tag),
                 std::all_of(conns.cbegin(), conns.cend(), [](const QJsonObject &c) { return c.value(u"closed").toBool(); })),
                5000);
            for (const QJsonObject &c : std::as_const(conns))
                QVERIFY2(c.value(u"quit").toBool() == m_expect.quit,
                         qPrintable(tag + QStringLiteral(": QUIT ") + (m_expect.quit ? "expected" : "not expected")));
        }
    }

    void send_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("useTls");
        QTest::addColumn<int>("tlsMode");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("mechanism");

        const int automatic = int(TSmtpTlsMode::Auto);
        // Login without encryption goes through here because the host is localhost; off loopback
        // the client refuses it, see noCredentialsInPlainTextOffLoopback().
        QTest::newRow("plain, login on loopback") << "PLAIN" << false << automatic << true << "PLAIN";
        QTest::newRow("plain, no login") << "PLAIN" << false << automatic << false << "";
        QTest::newRow("starttls") << "STARTTLS" << true << automatic << true << "PLAIN";
        QTest::newRow("starttls as offered") << "STARTTLS" << true << int(TSmtpTlsMode::IfOffered) << true << "PLAIN";
        QTest::newRow("implicit tls") << "TLS" << true << int(TSmtpTlsMode::Implicit) << true << "PLAIN";
        QTest::newRow("starttls, login only") << "LOGINONLY" << true << automatic << true << "LOGIN";
        // HELO brings no list of extensions and so no AUTH. The user name is set but no mechanism
        // is expected, and the message still has to be delivered.
        QTest::newRow("helo fallback") << "HELOONLY" << false << automatic << true << "";
    }

    void send()
    {
        QFETCH(QString, listener);
        QFETCH(bool, useTls);
        QFETCH(int, tlsMode);
        QFETCH(bool, login);
        QFETCH(QString, mechanism);

        const auto tls = trustingHandler();
        auto smtp = client(envPort(qPrintable("ZELVANO_SMTP_PORT_" + listener)), useTls ? tls.get() : nullptr);
        smtp->SetTlsMode(TSmtpTlsMode(tlsMode));
        if (login) {
            smtp->SetUsername(m_user);
            smtp->SetPassword(m_password);
        }
        smtp->Connect();
        QVERIFY(smtp->Connected());

        const QString subject = QStringLiteral("Aprobación de retiro de cesantías – solicitud Nº 15");
        // A lone dot on a line would end the DATA phase, and a receiver drops a leading dot. Both
        // dotted lines come back intact only if the sending protects them, for example by doubling
        // the first dot so that ..punto travels as ...punto.
        const QString body = QStringLiteral("Señora Ángela Núñez:\r\n\r\nSu solicitud fue aprobada el día de hoy.\r\n"
                                            ".\r\n..punto inicial\r\nÚltima línea con eñe: año\r\n");
        TMailMessage message;
        message.SetSubject(subject);
        message.SetFromAddress(m_user);
        message.SetFromName(QStringLiteral("Gestión Humana – Nómina"));
        message.SetRecipientsText(QStringLiteral("Ángela Núñez <angela.nunez@velbor.test>, otro@velbor.test"));
        message.SetBccText(QStringLiteral("responsable@velbor.test"));
        message.SetBodyText(body);
        smtp->Send(message);
        smtp->Disconnect();
        QVERIFY(!smtp->Connected());

        const QString tag = m_tags.last();
        const QList<QJsonObject> conns = connectionsOf(tag);
        QCOMPARE(conns.size(), 1);
        QCOMPARE(conns[0].value(u"listener").toString(), listener.toLower());
        QCOMPARE(conns[0].value(u"tls").toBool(), useTls);
        QCOMPARE(conns[0].value(u"auth_mechanism").toString(), mechanism);
        QCOMPARE(conns[0].value(u"auth_user").toString(), mechanism.isEmpty() ? QString() : m_user);

        const QList<QJsonObject> received = messagesOf(tag);
        QCOMPARE(received.size(), 1);
        const QJsonObject m = received[0];
        QCOMPARE(m.value(u"mail_from").toString(), m_user);
        // The envelope holds all three recipients as bare addresses, the blind copy last; the
        // message text checked below must not name that one.
        QCOMPARE(m.value(u"rcpt_tos").toVariant().toStringList(),
                 (QStringList{"angela.nunez@velbor.test", "otro@velbor.test", "responsable@velbor.test"}));

        const QByteArray raw = QByteArray::fromBase64(m.value(u"content_base64").toString().toLatin1());
        QVERIFY2(!raw.contains("responsable@velbor.test"), raw.constData());
        const ParsedMail mail = parseMail(raw);
        QCOMPARE(mail.count("Bcc"), 0);
        QCOMPARE(decodeHeader(mail.field("Subject")), subject);
        QCOMPARE(decodeQuotedPrintable(mail.body), body.toUtf8());

        // The same message as Python's e-mail package reads it.
        const QJsonObject decoded = m.value(u"decoded").toObject();
        QVERIFY2(decoded.value(u"error").isUndefined(), qPrintable(decoded.value(u"error").toString()));
        QCOMPARE(decoded.value(u"defects").toArray().size(), 0);
        QCOMPARE(decoded.value(u"subject").toString(), subject);
        QCOMPARE(decoded.value(u"from").toString(), QStringLiteral("Gestión Humana – Nómina <%1>").arg(m_user));
        QCOMPARE(decoded.value(u"to").toString(),
                 QStringLiteral("Ángela Núñez <angela.nunez@velbor.test>, otro@velbor.test"));
        QCOMPARE(decoded.value(u"body").toString(), body);
        QCOMPARE(decoded.value(u"fields").toVariant().toStringList(),
                 (QStringList{"Date", "Message-ID", "From", "To", "Subject", "MIME-Version", "Content-Type",
                              "Content-Transfer-Encoding"}));
    }

    // Long Spanish subjects as Python's e-mail package reads them from the
    // server: each encoded-word within 75 characters and valid text on its
    // own (no character cut between two words), each line within 76, and a
    // word ends only where the next character would not fit on its line.
    void longSubjects_data()
    {
        QTest::addColumn<QString>("subject");

        QTest::newRow("sentence") << QStringLiteral(
            "¿Aprobación del retiro parcial de cesantías? ¡Señor Ñúñez, su solicitud Nº 1001 fue aprobada "
            "por la coordinación de Gestión Humana el día de hoy!");
        // 14 characters of two bytes, 12 times over, give 336 bytes without one blank, so the cuts
        // must fall at character boundaries and cannot wait for a gap between words.
        QTest::newRow("two-byte characters only") << QStringLiteral("ñÑáéíóúÁÉÍÓÚ¿¡").repeated(12);
        QTest::newRow("three-byte punctuation") << QStringLiteral("Año 2024 – “cesantías” … ¿más información? ¡Escríbanos! ")
                                                       .repeated(3);
        // A single accent at the end: since the encoded-words put together must equal the whole
        // subject, the plain text before it has to be encoded too.
        QTest::newRow("one accent at the end") << QStringLiteral(
            "Solicitud de retiro de cesantias numero 1001 del empleado 1032456789 de la empresa Velbor, revision ñ");
    }

    void longSubjects()
    {
        QFETCH(QString, subject);

        auto smtp = client(envPort("ZELVANO_SMTP_PORT_PLAIN"));
        smtp->Connect();
        TMailMessage message;
        message.SetSubject(subject);
        message.SetFromAddress(m_user);
        message.SetRecipientsText(QStringLiteral("ana@velbor.test"));
        message.SetBodyText(QStringLiteral("Hola"));
        smtp->Send(message);
        smtp->Disconnect();

        const QList<QJsonObject> received = messagesOf(m_tags.last());
        QCOMPARE(received.size(), 1);
        const QJsonObject decoded = received[0].value(u"decoded").toObject();
        QVERIFY2(decoded.value(u"error").isUndefined(), qPrintable(decoded.value(u"error").toString()));
        QCOMPARE(decoded.value(u"defects").toArray().size(), 0);
        QCOMPARE(decoded.value(u"subject").toString(), subject);

        // Collects the text of the encoded-words one by one. Comparing it with the subject shows
        // that nothing is lost or doubled at the joints and that no part of the subject stands
        // outside an encoded-word.
        QString alone;
        for (const QJsonValue &w : decoded.value(u"subject_words").toArray()) {
            const QJsonObject word = w.toObject();
            QVERIFY2(word.value(u"length").toInt() <= 75, qPrintable(QString::number(word.value(u"length").toInt())));
            QVERIFY2(word.value(u"text").isString(), "an encoded-word that is no text on its own");
            alone += word.value(u"text").toString();
        }
        QCOMPARE(alone, subject);

        const QJsonArray lines = decoded.value(u"subject_lines").toArray();
        QVERIFY(lines.size() > 1);
        // Base64 writes 3 bytes as 4 characters, so one more character of up to 4 bytes opens at
        // most two new groups. Each line but the last must therefore hold at least 69: 69 + 8 is
        // 77 and does not fit, while 68 + 8 is 76 and would.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int length = lines[i].toInt();
            QVERIFY2(length <= 76, qPrintable(QString::number(length)));
            // The next character, 4 bytes at most, adds at most 8 characters of base64.
            if (i + 1 < lines.size())
                QVERIFY2(length + 8 > 76, qPrintable(QStringLiteral("line %1 holds %2 characters").arg(i).arg(length)));
        }
    }

    void refusedCertificate_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("tlsMode");
        // Whether the server gets to see the greeting name: with STARTTLS, EHLO goes out before
        // the handshake, with implicit TLS it would come after it.
        QTest::addColumn<bool>("starttls");

        QTest::newRow("unknown authority, starttls") << "STARTTLS" << false << "localhost" << int(TSmtpTlsMode::Auto) << true;
        QTest::newRow("unknown authority, implicit") << "TLS" << false << "localhost" << int(TSmtpTlsMode::Implicit) << false;
        // The test authority is trusted here, so the name in the certificate is what is left to
        // refuse.
        QTest::newRow("wrong host name") << "WRONGNAME" << true << "localhost" << int(TSmtpTlsMode::Implicit) << false;
    }

    void refusedCertificate()
    {
        QFETCH(QString, listener);
        QFETCH(bool, trustTestCa);
        QFETCH(QString, host);
        QFETCH(int, tlsMode);
        QFETCH(bool, starttls);

        TTlsHandler tls;
        if (trustTestCa)
            tls.AddCaCertificates(m_ca);
        auto smtp = client(envPort(qPrintable("ZELVANO_SMTP_PORT_" + listener)), &tls, host);
        smtp->SetTlsMode(TSmtpTlsMode(tlsMode));
        smtp->SetUsername(m_user);
        smtp->SetPassword(m_password);
        // Set before Connect so that cleanup() holds the session to it however the test ends.
        // After a failed handshake the client cannot go on talking SMTP, so no QUIT is expected.
        m_expect.quit = false;
        try {
            smtp->Connect();
            QFAIL("the certificate was accepted");
        } catch (const ESmtpError &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("No se pudo establecer la conexión segura (TLS) con ") + host),
                     qPrintable(e.Message()));
            QVERIFY2(!e.Message().contains(m_password), "the password leaked into the message");
        }
        QVERIFY(!smtp->Connected());
        smtp->Disconnect();
        // Over STARTTLS the session got as far as EHLO; nothing was sent in any case.
        QCOMPARE(connectionsOf(m_tags.last()).size(), starttls ? 1 : 0);
        QVERIFY(messagesOf(m_tags.last()).isEmpty());
    }

    void certificateAuthorityFromEnvironment()
    {
        // The variable is set before the handler exists and stays set until Connect has returned,
        // which covers reading it at either moment. It is removed afterwards because the whole
        // process shares the environment, and refusedCertificate() needs the authority to be
        // unknown.
        qputenv(TTlsHandler::CaFileVariable(), m_ca.toLocal8Bit());
        TTlsHandler tls;
        auto smtp = client(envPort("ZELVANO_SMTP_PORT_TLS"), &tls, QStringLiteral("127.0.0.1"));
        smtp->SetTlsMode(TSmtpTlsMode::Implicit);
        smtp->Connect();
        qunsetenv(TTlsHandler::CaFileVariable());
        QVERIFY(smtp->Connected());
        smtp->Disconnect();
    }

    void unreadableCertificateAuthority()
    {
        TTlsHandler tls;
        QVERIFY_THROWS_EXCEPTION(ESmtpError, tls.AddCaCertificates(QStringLiteral("/no/existe/ca.pem")));
        QTemporaryFile notPem;
        QVERIFY(notPem.open());
        notPem.write("esto no es un certificado\n");
        // Closing writes the text out and leaves the file in place, so the handler finds a
        // readable file without a certificate in it; the file goes when notPem does.
        notPem.close();
        QVERIFY_THROWS_EXCEPTION(ESmtpError, tls.AddCaCertificates(notPem.fileName()));
    }

    void login_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("useTls");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");

        const QString right = qEnvironmentVariable("ZELVANO_SMTP_PASSWORD");
        QTest::newRow("plain right") << "STARTTLS" << true << right << true;
        QTest::newRow("plain wrong") << "STARTTLS" << true << "clave-errada" << false;
        QTest::newRow("login right") << "LOGINONLY" << true << right << true;
        QTest::newRow("login wrong") << "LOGINONLY" << true << "clave-errada" << false;
        QTest::newRow("plain text on loopback, wrong") << "PLAIN" << false << "clave-errada" << false;
        // An empty password is still tried: the same 535 reply is expected as for a wrong one, not
        // a silent sending without login.
        QTest::newRow("no password") << "STARTTLS" << true << "" << false;
    }

    // The login waits for the sending: the connection stands whatever the
    // password, and a refusal is the sending's error with the server's reply,
    // nothing delivered and the session still fit for QUIT.
    void login()
    {
        QFETCH(QString, listener);
        QFETCH(bool, useTls);
        QFETCH(QString, password);
        QFETCH(bool, accepted);

        const auto tls = trustingHandler();
        auto smtp = client(envPort(qPrintable("ZELVANO_SMTP_PORT_" + listener)), useTls ? tls.get() : nullptr);
        smtp->SetUsername(m_user);
        smtp->SetPassword(password);
        smtp->Connect();
        QVERIFY(smtp->Connected());
        // Nobody is logged in yet after Connect. value(0) gives an empty object where there is no
        // record, so the lookup needs no size check.
        QCOMPARE(connectionsOf(m_tags.last()).value(0).value(u"auth_user").toString(), QString());

        TMailMessage message;
        message.SetFromAddress(m_user);
        message.SetRecipientsText(QStringLiteral("ana@velbor.test"));
        message.SetBodyText(QStringLiteral("Hola"));
        if (accepted) {
            smtp->Send(message);
            smtp->Send(message);
            smtp->Disconnect();
            QCOMPARE(connectionsOf(m_tags.last()).value(0).value(u"auth_user").toString(), m_user);
            QCOMPARE(messagesOf(m_tags.last()).size(), 2);
            return;
        }
        try {
            smtp->Send(message);
            QFAIL("a wrong password was accepted");
        } catch (const ESmtpError &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("El servidor SMTP rechazó el usuario o la contraseña: 535")),
                     qPrintable(e.Message()));
            QCOMPARE(e.ReplyCode(), 535);
            // Every string contains the empty one, so the row without a password is left out of
            // the leak check.
            QVERIFY(password.isEmpty() || !e.Message().contains(password));
        }
        // A refused login leaves the connection up, so Disconnect can still send the QUIT that
        // cleanup() looks for.
        QVERIFY(smtp->Connected());
        smtp->Disconnect();
        QCOMPARE(connectionsOf(m_tags.last()).value(0).value(u"auth_user").toString(), QString());
        QVERIFY(messagesOf(m_tags.last()).isEmpty());
    }

    // The Exchange setting: no login at all, whatever the user name.
    void noLoginWhenAuthTypeNone()
    {
        const auto tls = trustingHandler();
        auto smtp = client(envPort("ZELVANO_SMTP_PORT_STARTTLS"), tls.get());
        smtp->SetUsername(m_user);
        // The wrong password is the proof: a login attempt would be refused and make Send throw.
        smtp->SetPassword(QStringLiteral("clave-errada"));
        smtp->SetAuthType(TSmtpAuthType::None);
        smtp->Connect();
        QVERIFY(smtp->Connected());
        TMailMessage message;
        message.SetFromAddress(m_user);
        message.SetRecipientsText(QStringLiteral("ana@velbor.test"));
        smtp->Send(message);
        smtp->Disconnect();
        QCOMPARE(connectionsOf(m_tags.last()).value(0).value(u"auth_mechanism").toString(), QString());
        QCOMPARE(messagesOf(m_tags.last()).size(), 1);
    }

    // A plain-text server elsewhere that offers AUTH, scripted on this
    // machine's outside address: not a single AUTH line is sent.
    void noCredentialsInPlainTextOffLoopback()
    {
        QHostAddress outside;
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
                outside = a;
        if (outside.isNull())
            QSKIP("this machine has no address outside the loopback interface");

        // Hands the port from the server thread to the client. listen() picks a free one, and
        // get() below waits until it is known; 0 stands for a failed listen().
        std::promise<quint16> listening;
        QByteArrayList heard;
        std::thread peer([&] {
            QTcpServer listener;
            listening.set_value(listener.listen(outside) ? listener.serverPort() : 0);
            if (!listener.waitForNewConnection(10000))
                return;
            QTcpSocket *s = listener.nextPendingConnection();
            const auto say = [s](const QByteArray &text) {
                s->write(text);
                s->waitForBytesWritten(5000);
            };
            // Waits until a full line is there, up to 5 seconds for each arrival of data, and
            // records it. On silence the entry is whatever has come so far, possibly nothing.
            const auto hear = [&] {
                while (!s->canReadLine() && s->waitForReadyRead(5000)) {
                }
                heard += s->readLine().trimmed();
                return heard.last();
            };
            say("220 peer ESMTP\r\n");
            hear();
            say("250-peer\r\n250 AUTH PLAIN LOGIN\r\n");
            if (hear() == "QUIT")
                say("221 bye\r\n");
            s->waitForDisconnected(5000);
        });
        const quint16 port = listening.get_future().get();

        // Made directly and not by client(): its session goes to the scripted peer, so the test
        // server has no record of it for cleanup() to wait for.
        TSmtpClient smtp;
        smtp.SetHost(outside.toString());
        smtp.SetPort(port);
        smtp.SetHeloName(QStringLiteral("fuera.zelvano.test"));
        smtp.SetUsername(m_user);
        smtp.SetPassword(m_password);
        TMailMessage mail;
        mail.SetFromAddress(m_user);
        mail.SetRecipientsText(QStringLiteral("ana@velbor.test"));
        // Kept for after join(): a check that fails returns at once, and destroying a thread that
        // is still joinable ends the program.
        QString message;
        try {
            smtp.Connect();
            smtp.Send(mail);
        } catch (const ESmtpError &e) {
            message = e.Message();
        }
        smtp.Disconnect();
        peer.join();
        QVERIFY(port != 0);
        QVERIFY2(message.startsWith(QStringLiteral("No se envían credenciales sin cifrar")), qPrintable(message));
        QCOMPARE(heard, (QByteArrayList{"EHLO fuera.zelvano.test", "QUIT"}));
        QVERIFY(!smtp.Connected());
    }

    void startTlsNotOffered_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("ehlo without starttls") << "PLAIN";
        QTest::newRow("helo only") << "HELOONLY";
    }

    void startTlsNotOffered()
    {
        QFETCH(QString, listener);
        const auto tls = trustingHandler();
        auto smtp = client(envPort(qPrintable("ZELVANO_SMTP_PORT_" + listener)), tls.get());
        smtp->SetUsername(m_user);
        smtp->SetPassword(m_password);
        // Connect itself has to fail: a handler in the default mode demands STARTTLS and does not
        // go on in plain text. The default of m_expect stands, so the session must still end with
        // QUIT although the test never calls Disconnect.
        try {
            smtp->Connect();
            QFAIL("connected without TLS");
        } catch (const ESmtpError &e) {
            QVERIFY2(e.Message().contains(QLatin1String("no ofrece STARTTLS")), qPrintable(e.Message()));
        }
        QVERIFY(!smtp->Connected());
        QCOMPARE(connectionsOf(m_tags.last()).value(0).value(u"auth_user").toString(), QString());
    }

    void connectionErrors_data()
    {
        QTest::addColumn<bool>("portZero");
        QTest::newRow("port 0") << true;
        QTest::newRow("closed port") << false;
    }

    void connectionErrors()
    {
        QFETCH(bool, portZero);
        quint16 port = 0;
        if (!portZero) {
            // The system gives the probe a free port, and leaving the block closes it again, so
            // nothing listens there when the client tries.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        const auto trusting = trustingHandler();
        // With and without TLS the same connection error must come, not one about the handshake.
        // The cast gives both list entries one type, which the loop needs to deduce.
        for (TTlsHandler *tls : {static_cast<TTlsHandler *>(nullptr), trusting.get()}) {
            TSmtpClient smtp;
            smtp.SetHost(QStringLiteral("127.0.0.1"));
            smtp.SetPort(port);
            smtp.SetIOHandler(tls);
            try {
                smtp.Connect();
                QFAIL("connected to a closed port");
            } catch (const ESmtpError &e) {
                const QString where = QStringLiteral("No se pudo conectar a 127.0.0.1:%1: ").arg(port);
                QVERIFY2(e.Message().startsWith(where), qPrintable(e.Message()));
            }
            QVERIFY(!smtp.Connected());
            smtp.Disconnect();
        }
    }

    // A server that accepts the connection and never greets.
    void silentServerTimesOut()
    {
        // Nobody accepts from this listener, yet connecting succeeds, because the system completes
        // the connection while it waits in the queue. Only the greeting is missing.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TSmtpClient smtp;
        smtp.SetHost(QStringLiteral("127.0.0.1"));
        smtp.SetPort(silent.serverPort());
        smtp.SetReadTimeout(300);
        try {
            smtp.Connect();
            QFAIL("a silent server was taken for an SMTP server");
        } catch (const ESmtpError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("no respondió")), qPrintable(e.Message()));
        }
        QVERIFY(!smtp.Connected());
    }

    // A server that greets and then stops answering mid-way: the session
    // ends with the time-out, and the next message is refused at once
    // rather than waiting on the same silence again.
    void silenceMidSessionEndsTheSession()
    {
        std::promise<quint16> listening;
        // Holds the peer thread, and with it the open socket, until the client is through. If the
        // thread ended sooner, the client would meet a closed connection instead of silence.
        std::promise<void> done;
        std::thread peer([&] {
            QTcpServer listener;
            listening.set_value(listener.listen(QHostAddress::LocalHost) ? listener.serverPort() : 0);
            if (!listener.waitForNewConnection(10000))
                return;
            QTcpSocket *s = listener.nextPendingConnection();
            s->write("220 peer ESMTP\r\n");
            s->waitForBytesWritten(5000);
            while (!s->canReadLine() && s->waitForReadyRead(5000)) {
            }
            s->readLine();
            // A one-line reply without extensions: neither STARTTLS nor AUTH is offered, and no
            // user name is set, so the first command of Send is the one that stays unanswered.
            s->write("250 peer\r\n");
            s->waitForBytesWritten(5000);
            done.get_future().wait();
        });
        TSmtpClient smtp;
        smtp.SetHost(QStringLiteral("127.0.0.1"));
        smtp.SetPort(listening.get_future().get());
        smtp.SetReadTimeout(300);
        TMailMessage mail;
        mail.SetFromAddress(m_user);
        mail.SetRecipientsText(QStringLiteral("ana@velbor.test"));
        QString first;
        QString second;
        // The checks of the two error texts wait until the thread is joined, and the outer catch
        // releases and joins it when Connect or a later call throws.
        try {
            smtp.Connect();
            QVERIFY(smtp.Connected());
            try {
                smtp.Send(mail);
            } catch (const ESmtpError &e) {
                first = e.Message();
            }
            // Taken before the second Send, which shows that the time-out alone ended the session.
            const bool connected = smtp.Connected();
            try {
                smtp.Send(mail);
            } catch (const ESmtpError &e) {
                second = e.Message();
            }
            smtp.Disconnect();
            done.set_value();
            peer.join();
            QVERIFY(!connected);
        } catch (...) {
            done.set_value();
            peer.join();
            throw;
        }
        QVERIFY2(first.contains(QStringLiteral("no respondió")), qPrintable(first));
        QCOMPARE(second, QStringLiteral("El cliente SMTP no está conectado."));
    }

    void sendNeedsConnectionAndRecipients()
    {
        TMailMessage message;
        message.SetFromAddress(m_user);
        TSmtpClient idle;
        QVERIFY_THROWS_EXCEPTION(ESmtpError, idle.Send(message));

        auto smtp = client(envPort("ZELVANO_SMTP_PORT_PLAIN"));
        smtp->Connect();
        // Now that the client is connected, the missing recipients are what stops the sending. It
        // must do so without harm to the session: still connected, QUIT at the end and no message
        // on record.
        QVERIFY_THROWS_EXCEPTION(ESmtpError, smtp->Send(message));
        QVERIFY(smtp->Connected());
        smtp->Disconnect();
        QVERIFY(messagesOf(m_tags.last()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_TSmtpClient)
#include "tst_TSmtpClient.moc"
