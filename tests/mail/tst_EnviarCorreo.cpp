// The approval and rejection notices end to end: through the real
// application server for the mailbox and the addresses, to the run's SMTP
// server, whose records are read back and compared. Every session a test
// opens is closed again, after QUIT, whatever the outcome.

#include "DCorreos.h"
#include "DZelvano.h"
#include "Exception.h"
#include "MailDecode.h"
#include "MailServiceFixture.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TTlsHandler.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Sends approval and rejection notices through TDtmCorreo and judges them by the error text
// returned and by what the SMTP server recorded. Before each data row, init resets the shared
// fixture, stores a sender and writes the mail settings. The row may then change an address, a
// password or the settings, and has to do so before it sends, because the send is what reads them.
// Afterwards connections() tells how many sessions were opened and messages() what was accepted,
// so a refused notice shows as one session with no message.
const QString kSenderName = QStringLiteral("Gestión Humana – Nómina Velbor");
// Long enough to need splitting: as UTF-8 it is 50 bytes, which either header encoding turns into
// 80 characters with its delimiters, over the limit of 75 for one encoded word. Decoding must
// therefore join at least two words without a gap.
const QString kSubject = QStringLiteral("Aprobación retiro de cesantías – caso Nº 1001");
// The line holding a single dot would end the message in SMTP unless the sender doubles it, so the
// text after it arrives only if that is done. The en dash lies outside Latin-1, so a Latin-1 body
// would lose it.
const QString kBody = QStringLiteral("Señor José Luis Muñoz Rincón:\r\n\r\n"
                                     "Su solicitud de retiro de cesantías fue aprobada por el área de Gestión Humana.\r\n"
                                     ".\r\n"
                                     "Valor: $ 2.500.000 – año 2024, ¿dudas? ¡Escríbanos!\r\n");
const QString kRejectSubject = QStringLiteral("Rechazo retiro de cesantías – caso Nº 1002");
const QString kRejectBody = QStringLiteral("Señor José Luis Muñoz Rincón:\r\n\r\n"
                                           "Su solicitud fue rechazada: el certificado del fondo no está vigente.\r\n"
                                           "Atentamente, Gestión Humana\r\n");

const QString kJose = QStringLiteral("jose.munoz@correo.example");
const QString kAndres = QStringLiteral("andres.gomez@velbor.example");

// A null or blank address, a missing employee row and an employee of another company all give this
// same text. The number appears as plain digits, and the break is a lone carriage return, so
// comparisons must keep it exactly.
QString missing(const QString &number)
{
    return QStringLiteral("La cédula: ") + number
           + QStringLiteral(" no tiene parametrizado el campo Mail Box en el Maestro de Empleado.\rRevise por favor.");
}

// Expected only from the rejection, which checks the form of each address; the approval rows send
// such addresses on.
QString invalid(const QString &number)
{
    return QStringLiteral("La cédula: ") + number
           + QStringLiteral(" no tiene parametrizada una dirección de correo válida en el campo Mail Box en el "
                            "Maestro de Empleado.\rRevise por favor.");
}

} // namespace

class tst_EnviarCorreo : public QObject
{
    Q_OBJECT

private:
    void useListener(const QString &listener, const QString &useSsl = QStringLiteral("N"))
    {
        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", useSsl == u"S" ? QStringLiteral("localhost") : m_env.host()},
                                                   {"PORT", m_env.port(listener)},
                                                   {"USEASSL", useSsl},
                                                   {"USEAEXCHANGE", "N"}}));
    }

    // Runs the notice; the error's message, or empty when it was sent.
    QString send(bool withCopy, qint16 company, double employee, double responsible = 0)
    {
        try {
            if (withCopy)
                m_env.mail().EnviarCorreoConCopia(MailServiceFixture::senderCode(), kRejectSubject, kRejectBody,
                                                 company, employee, responsible);
            else
                m_env.mail().EnviarCorreo(MailServiceFixture::senderCode(), kSubject, kBody, company, employee);
        } catch (const Exception &e) {
            return e.Message();
        }
        return {};
    }

    MailServiceFixture m_env;

private slots:
    // Runs before the data functions too, which lets unreachable_data ask the fixture for a closed
    // port while it builds its rows.
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void init()
    {
        // The reset comes first because the sender, its name and the settings are laid on top of
        // it. It also lets each row count sessions and messages from zero.
        m_env.reset();
        m_env.addSender(QStringLiteral("Buzón de pruebas"));
        // A display name with accents and an en dash forces the From header to be encoded;
        // acceptance compares it after decoding.
        m_env.exec(QStringLiteral("UPDATE NM_VARIG SET NOM_VARI = :N WHERE COD_EMPR = 1 AND COD_VARI = 'NOM_MAIL'"),
                   {kSenderName});
        useListener(QStringLiteral("PLAIN"));
    }
    // Qt runs this after each data row, even when a failed comparison has already returned from
    // the test function.
    void cleanup() { m_env.verifyClosed(true); }

    // The two notices as the decision sends them, over STARTTLS with the
    // run's authority and over plain TCP, read back from the server.
    void acceptance_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QString>("useSsl");

        QTest::newRow("starttls") << "STARTTLS" << "S";
        QTest::newRow("plain") << "PLAIN" << "N";
    }

    void acceptance()
    {
        QFETCH(QString, listener);
        QFETCH(QString, useSsl);
        const bool tls = useSsl == u"S";
        if (tls)
            qputenv(TTlsHandler::CaFileVariable(), m_env.testCa().toUtf8());
        useListener(listener, useSsl);

        m_env.mail().EnviarCorreo(MailServiceFixture::senderCode(), kSubject, kBody, 1, 1032456789);
        m_env.mail().EnviarCorreoConCopia(MailServiceFixture::senderCode(), kRejectSubject, kRejectBody, 1,
                                         1032456789, 79845123);

        const QList<QJsonObject> sessions = m_env.connections();
        QCOMPARE(sessions.size(), 2);
        for (const QJsonObject &s : sessions) {
            QCOMPARE(s.value(u"listener").toString(), listener.toLower());
            QCOMPARE(s.value(u"tls").toBool(), tls);
            QCOMPARE(s.value(u"auth_user").toString(), m_env.smtpUser());
        }

        const QList<QJsonObject> received = m_env.messages();
        QCOMPARE(received.size(), 2);
        const struct
        {
            QString subject;
            QString body;
            QStringList envelope;
        } expected[] = {{kSubject, kBody, {kJose}}, {kRejectSubject, kRejectBody, {kJose, kAndres}}};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject &m = received[i];
            QCOMPARE(m.value(u"mail_from").toString(), m_env.smtpUser());
            QCOMPARE(MailServiceFixture::recipientsOf(m), expected[i].envelope);

            const QByteArray raw = QByteArray::fromBase64(m.value(u"content_base64").toString().toLatin1());
            QVERIFY2(!raw.contains(kAndres.toLatin1()), "the blind copy is in the header");
            const ParsedMail mail = parseMail(raw);
            QCOMPARE(mail.count("Bcc"), 0);
            QCOMPARE(decodeHeader(mail.field("Subject")), expected[i].subject);
            QCOMPARE(decodeQuotedPrintable(mail.body), expected[i].body.toUtf8());

            const QJsonObject decoded = m.value(u"decoded").toObject();
            QVERIFY2(decoded.value(u"error").isUndefined(), qPrintable(decoded.value(u"error").toString()));
            QCOMPARE(decoded.value(u"defects").toArray().size(), 0);
            QCOMPARE(decoded.value(u"subject").toString(), expected[i].subject);
            QCOMPARE(decoded.value(u"from").toString(), kSenderName + QStringLiteral(" <%1>").arg(m_env.smtpUser()));
            QCOMPARE(decoded.value(u"to").toString(), kJose);
        }
    }

    // The approval goes to whatever BOX_MAIL holds once it is not blank;
    // an error leaves nothing sent and the session closed after it opened.
    void approval_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<double>("employee");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("recipients");   // the To field as written
        QTest::addColumn<QStringList>("envelope");     // as the server read the RCPT commands
        QTest::addColumn<QString>("error");

        // The placeholder takes a whole SQL literal, so each row supplies its own quotes, unlike
        // the template in rejection_data.
        const QString setAddress = QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = %1 WHERE COD_EMPR = 1 AND COD_EMPL = 1032456789");
        const QStringList none;
        QTest::newRow("valid") << 1 << 1032456789.0 << "" << QStringList{kJose} << QStringList{kJose} << "";
        // The server reads the parenthesised part as a comment.
        QTest::newRow("no at sign, still handed to the server")
            << 1 << 1020304050.0 << "" << QStringList{"angela.castano(en)correo"}
            << QStringList{"\"angela.castano correo\""} << "";
        // One stored value with a comma becomes two envelope recipients. The rejection refuses the
        // same employee's address as invalid.
        const QStringList sofia{"sofia.baez@correo.example", "s.baez@velbor.example"};
        QTest::newRow("comma list: two To recipients") << 1 << 1098765432.0 << "" << sofia << sofia << "";
        QTest::newRow("surrounding blanks trimmed")
            << 1 << 1032456789.0 << setAddress.arg("' \t jose.munoz@correo.example \r\n'") << QStringList{kJose}
            << QStringList{kJose} << "";
        // 80123456 has an address in company 2 and none in company 1, as the next row shows, so a
        // lookup by number alone would fail one of the two.
        const QStringList camilo{"camilo.ordonez@norte.example"};
        QTest::newRow("same number in the other company") << 2 << 80123456.0 << "" << camilo << camilo << "";
        QTest::newRow("no address") << 1 << 80123456.0 << "" << none << none << missing("80123456");
        QTest::newRow("blank address") << 1 << 1032456789.0 << setAddress.arg("'  \t '") << none << none
                                       << missing("1032456789");
        QTest::newRow("employee of another company") << 1 << 71234567.0 << "" << none << none << missing("71234567");
        QTest::newRow("no employee row") << 1 << 1111222233.0 << "" << none << none << missing("1111222233");
    }

    void approval()
    {
        QFETCH(int, company);
        QFETCH(double, employee);
        QFETCH(QString, sql);
        QFETCH(QStringList, recipients);
        QFETCH(QStringList, envelope);
        QFETCH(QString, error);

        if (!sql.isEmpty())
            m_env.exec(sql);
        QCOMPARE(send(false, qint16(company), employee), error);

        QCOMPARE(m_env.connections().size(), 1);
        const QList<QJsonObject> received = m_env.messages();
        if (!error.isEmpty()) {
            QCOMPARE(received.size(), 0);
            return;
        }
        QCOMPARE(received.size(), 1);
        QCOMPARE(MailServiceFixture::recipientsOf(received[0]), envelope);
        const ParsedMail mail = parseMail(QByteArray::fromBase64(received[0].value(u"content_base64").toString().toLatin1()));
        QCOMPARE(QString::fromLatin1(mail.field("To")), recipients.join(QStringLiteral(", ")));
    }

    // The rejection needs both addresses valid before anything is sent.
    void rejection_data()
    {
        QTest::addColumn<double>("employee");
        QTest::addColumn<double>("responsible");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QString>("error");

        // Chained arg calls fill the lowest placeholder first, so the address must be passed
        // before the number.
        const QString setAddress = QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = '%1' WHERE COD_EMPR = 1 AND COD_EMPL = %2");
        QTest::newRow("valid") << 1032456789.0 << 79845123.0 << "" << QStringList{kJose, kAndres} << "";
        // Lower-casing serves the check only; the envelope must keep the stored capitals.
        QTest::newRow("capitals pass, sent as stored")
            << 1032456789.0 << 79845123.0 << setAddress.arg("JOSE.MUNOZ@CORREO.EXAMPLE").arg(1032456789)
            << QStringList{"JOSE.MUNOZ@CORREO.EXAMPLE", kAndres} << "";
        QTest::newRow("employee without at sign") << 1020304050.0 << 79845123.0 << "" << QStringList()
                                                  << invalid("1020304050");
        QTest::newRow("employee comma list") << 1098765432.0 << 79845123.0 << "" << QStringList()
                                             << invalid("1098765432");
        QTest::newRow("employee without address") << 80123456.0 << 79845123.0 << "" << QStringList()
                                                  << missing("80123456");
        // The employee's address is good in this row and the two after it, so they prove that a
        // fault in the second address also stops the message to the first.
        QTest::newRow("responsible without employee row") << 1032456789.0 << 99999999.0 << "" << QStringList()
                                                          << missing("99999999");
        QTest::newRow("responsible of another company") << 1032456789.0 << 71234567.0 << "" << QStringList()
                                                        << missing("71234567");
        QTest::newRow("responsible address invalid")
            << 1032456789.0 << 79845123.0 << setAddress.arg("andres.gomez@velbor").arg(79845123) << QStringList()
            << invalid("79845123");
    }

    void rejection()
    {
        QFETCH(double, employee);
        QFETCH(double, responsible);
        QFETCH(QString, sql);
        QFETCH(QStringList, recipients);
        QFETCH(QString, error);

        if (!sql.isEmpty())
            m_env.exec(sql);
        QCOMPARE(send(true, 1, employee, responsible), error);

        QCOMPARE(m_env.connections().size(), 1);
        const QList<QJsonObject> received = m_env.messages();
        QCOMPARE(received.size(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty())
            QCOMPARE(MailServiceFixture::recipientsOf(received[0]), recipients);
    }

    // The login happens when sending, after the addresses were looked up: a
    // mailbox the server refuses is reported with the server's reply and no
    // connection prefix, nothing is sent, and the session ends with QUIT.
    void loginRefused_data()
    {
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("password");   // null: none stored

        QTest::newRow("approval, wrong password") << false << "clave-errada";
        QTest::newRow("rejection, wrong password") << true << "clave-errada";
        QTest::newRow("approval, account without password") << false << QString();
    }

    void loginRefused()
    {
        QFETCH(bool, withCopy);
        QFETCH(QString, password);

        // A null QString binds SQL NULL, which keeps "no password stored" distinct from a stored
        // text. The server's answer is expected to be the same for both.
        m_env.exec(QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = :P WHERE COD_USUA = :U"),
                   {password.isNull() ? QVariant() : QVariant(password), MailServiceFixture::senderCode()});
        QCOMPARE(send(withCopy, 1, 1032456789, 79845123),
                 QStringLiteral("El servidor SMTP rechazó el usuario o la contraseña: "
                                "535 5.7.8 Authentication credentials invalid"));
        // The query keeps its last statement, so finding the employee table there shows that the
        // lookup ran before the login was refused.
        QVERIFY(DtmZelvano->QryTemporal->CommandText().contains(QLatin1String("BI_EMPLE")));
        const QList<QJsonObject> sessions = m_env.connections();
        QCOMPARE(sessions.size(), 1);
        // No user is recorded for a login that failed; a null or absent value also reads as empty.
        QCOMPARE(sessions[0].value(u"auth_user").toString(), QString());
        QCOMPARE(m_env.messages().size(), 0);
    }

    // A server that cannot be reached fails with the connection prefix
    // before any address is looked up (this employee has none).
    void unreachable_data()
    {
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("port");

        QTest::newRow("approval, closed port") << false << m_env.closedPort();
        QTest::newRow("rejection, closed port") << true << m_env.closedPort();
        QTest::newRow("approval, no port") << false << QString();
    }

    void unreachable()
    {
        QFETCH(bool, withCopy);
        QFETCH(QString, port);

        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", m_env.host()}, {"PORT", port}}));
        const QString error = send(withCopy, 1, 80123456, 79845123);
        QVERIFY2(error.startsWith(QStringLiteral("Error Conectando al SMTP :\rNo se pudo conectar a ")), qPrintable(error));
        QVERIFY(!DtmZelvano->QryTemporal->CommandText().contains(QLatin1String("BI_EMPLE")));
        QCOMPARE(m_env.connections().size(), 0);
    }
};

QTEST_MAIN(tst_EnviarCorreo)
#include "tst_EnviarCorreo.moc"
