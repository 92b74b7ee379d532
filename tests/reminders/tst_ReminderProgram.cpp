// zelvano-recordatorios as the timer runs it: a process of its own on the
// test's database, mailing through the run's SMTP server. The requests are
// aged by the test: every pending request is made a day old, then these are
// aged (DIAS at its default, 5: more than 5 days is listed):
//   1001  10 days  responsible 79845123 Andrés Felipe Gómez Peña (company 1)
//   1002   6 days  the same
//   1008   5 days  the same, not listed: it has waited 5 days, not more
//   1007  30 days  responsible 52345678 Lucía Martínez Ibáñez (company 1)
//   2001   7 days  responsible 71234567 Hernán Zúñiga Cárdenas (company 2)
//   1003  40 days  approved, not listed

#include "DZelvano.h"
#include "HostGlobals.h"
#include "MailServiceFixture.h"
#include "NaiveDateTime.h"
#include "SmtpServerControl.h"
#include "TApplication.h"
#include "TNoticeOutbox.h"
#include "TNoticeStore.h"
#include "WinPath.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <memory>

namespace {

const QString kAndres = QStringLiteral("andres.gomez@velbor.example");
const QString kLucia = QStringLiteral("lucia.martinez@velbor.example");
const QString kHernan = QStringLiteral("hernan.zuniga@norte.example");
const QString kSubject = QStringLiteral("Solicitudes de retiro de cesantías pendientes de su aprobación");

struct TRunResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A row of the list as the message shows it.
struct TListedRow
{
    QString caseNumber;
    QString employee;
    QString kind;
    QString date;
    QString days;
};

QString day(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString(QStringLiteral("dd/MM/yyyy"));
}

// The rows under the list's heading in a body (its lines end in CR LF on the wire).
QList<QStringList> listedRows(const QString &body)
{
    const QStringList lines = QString(body).remove(u'\r').split(u'\n');
    const qsizetype heading = lines.indexOf(QStringLiteral("Caso | Empleado | Tipo | Fecha | Días de espera"));
    QList<QStringList> rows;
    if (heading < 0)
        return rows;
    for (qsizetype i = heading + 1; i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i)
        rows.append(lines.at(i).split(QStringLiteral(" | ")));
    return rows;
}

} // namespace

class tst_ReminderProgram : public QObject
{
    Q_OBJECT

private:
    QStringList databaseArguments() const
    {
        const THostGlobals &g = Globals();
        if (g.gStProtocolo == u"POSTGRESQL")
            return {QStringLiteral("--pg"), g.gStParSrv, g.gStAliasCnx, g.gStParUsu};
        return {QStringLiteral("--sqlite"), g.gStAliasCnx};
    }

    std::unique_ptr<QProcess> start(const QStringList &extra = {}) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELBOR_DRIVE_C"), DriveRoot(u'C'));
        environment.insert(QStringLiteral("ZELVANO_DB_PASSWORD"), Globals().gStParPas);
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(ZELVANO_RECORDATORIOS), databaseArguments() + extra);
        return process;
    }

    static TRunResult finish(QProcess &process)
    {
        TRunResult result;
        if (!process.waitForFinished(120000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    TRunResult run(const QStringList &extra = {}) const { return finish(*start(extra)); }

    // Section CORREO on the server's plain listener, with TIMEOUT and
    // SERVIDOR as given (a null one: the default, the listener's host).
    void writeSettings(const QString &reminderKeys, const QString &timeout = QString(),
                       const QString &server = QString())
    {
        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", server.isNull() ? m_env.host() : server},
                                                       {"PORT", m_env.port(QStringLiteral("PLAIN"))},
                                                       {"USEAEXCHANGE", "N"},
                                                       {"TIMEOUT", timeout}})
                       + QStringLiteral("\r\n[RECORDATORIOS]\r\n") + reminderKeys);
    }

    void age(int caseNumber, int company, int days)
    {
        m_env.exec(QStringLiteral("UPDATE NM_TERET SET FEC_INIC = :A WHERE COD_EMPR = :B AND CAS_CONT = :C"),
                   {NaiveDateTime(QDate::currentDate().addDays(-days), QTime(9, 30)), company, caseNumber});
    }

    // The messages received since the test began, by their one recipient.
    QHash<QString, QList<QJsonObject>> messagesByRecipient() const
    {
        QHash<QString, QList<QJsonObject>> byRecipient;
        for (const QJsonObject &message : m_env.messages())
            byRecipient[MailServiceFixture::recipientsOf(message).join(u',')].append(message);
        return byRecipient;
    }

    int recordCount(const QString &condition = QStringLiteral("1 = 1")) const
    {
        return int(m_env.rows(QStringLiteral("SELECT COD_RESP FROM NM_RECOR WHERE ") + condition).size());
    }

    static const QList<QStringList> &expectedRows(const QString &recipient)
    {
        static const QHash<QString, QList<QStringList>> rows{
            {kAndres,
             {{"1001", "José Luis Muñoz Rincón", "Parcial", day(10), "10"},
              {"1002", "Ángela María Castaño Peñaloza", "Parcial", day(6), "6"}}},
            {kLucia, {{"1007", "Sofía Báez Núñez", "Parcial", day(30), "30"}}},
            {kHernan, {{"2001", "Piedad Londoño Arango", "Definitivo", day(7), "7"}}},
        };
        return *rows.find(recipient);
    }

    // Each responsible got one message, from the sender's mailbox, with the
    // template's subject and its rows.
    void verifyEachOnce(const QStringList &recipients)
    {
        const auto received = messagesByRecipient();
        QCOMPARE(QStringList(received.keys()).size(), recipients.size());
        for (const QString &recipient : recipients) {
            QVERIFY2(received.contains(recipient), qPrintable(recipient));
            QCOMPARE(received.value(recipient).size(), 1);
            const QJsonObject decoded = received.value(recipient).first().value(u"decoded").toObject();
            QCOMPARE(decoded.value(u"to").toString(), recipient);
            if (recipient != kHernan)
                QCOMPARE(decoded.value(u"subject").toString(), kSubject);
            QCOMPARE(listedRows(decoded.value(u"body").toString()), expectedRows(recipient));
        }
    }

    MailServiceFixture m_env;

private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void init()
    {
        m_env.reset();
        m_env.addSender(QStringLiteral("Recordatorios"));
        m_env.exec(QStringLiteral("UPDATE NM_TERET SET FEC_INIC = :A WHERE EST_SOLI = 'P'"),
                   {NaiveDateTime(QDate::currentDate().addDays(-1))});
        age(1001, 1, 10);
        age(1002, 1, 6);
        age(1008, 1, 5);
        age(1007, 1, 30);
        age(2001, 2, 7);
        age(1003, 1, 40);
        writeSettings(QStringLiteral("USUARIO=%1\r\n").arg(MailServiceFixture::senderCode()));
    }
    void cleanup() { m_env.verifyClosed(true); }

    // Each responsible gets their list once, the body as the template has it;
    // a rerun of the day sends nothing more.
    void sendsEachListOnceADay()
    {
        const TRunResult first = run();
        QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
        verifyEachOnce({kAndres, kLucia, kHernan});
        const QJsonObject andres = messagesByRecipient().value(kAndres).first().value(u"decoded").toObject();
        QVERIFY(andres.value(u"body").toString().remove(u'\r').startsWith(
            QStringLiteral("Apreciado(a) Andrés Felipe Gómez Peña:\n\nTiene 2 solicitud(es)")));
        QCOMPARE(andres.value(u"from").toString().section(u'<', 1).chopped(1), m_env.smtpUser());
        QCOMPARE(recordCount(QStringLiteral("EST_RECO = 'E'")), 3);

        const TRunResult rerun = run();
        QVERIFY2(rerun.exitCode == 0, qPrintable(rerun.out + rerun.err));
        QCOMPARE(rerun.out.count(QStringLiteral("Ya enviado hoy")), 3);
        verifyEachOnce({kAndres, kLucia, kHernan});
    }

    // Two runs at once: each reminder goes out once, from one of them.
    void concurrentRunsSendEachOnce()
    {
        const auto a = start();
        const auto b = start();
        const TRunResult ra = finish(*a);
        const TRunResult rb = finish(*b);
        QVERIFY2(ra.exitCode == 0, qPrintable(ra.out + ra.err));
        QVERIFY2(rb.exitCode == 0, qPrintable(rb.out + rb.err));
        verifyEachOnce({kAndres, kLucia, kHernan});
        QCOMPARE(ra.out.count(QStringLiteral("Enviado a ")) + rb.out.count(QStringLiteral("Enviado a ")), 3);
        QCOMPARE(recordCount(), 3);
    }

    // A responsible without an address, or with one that is no address, is
    // reported and left unrecorded; the others are sent.
    void responsibleWithoutAddress_data()
    {
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<QString>("reported");
        QTest::newRow("none") << QVariant(QMetaType(QMetaType::QString)) << "no tiene parametrizado el campo Mail Box";
        QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << "no tiene parametrizado el campo Mail Box";
        QTest::newRow("no address") << QVariant(QStringLiteral("lucia(en)velbor")) << "dirección de correo válida";
    }
    void responsibleWithoutAddress()
    {
        QFETCH(QVariant, address);
        QFETCH(QString, reported);
        m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = :A WHERE COD_EMPR = 1 AND COD_EMPL = 52345678"),
                   {address});
        const TRunResult result = run();
        QCOMPARE(result.exitCode, 3);
        QVERIFY2(result.err.contains(QStringLiteral("El responsable 52345678 (Lucía Martínez Ibáñez) de la empresa 1 "))
                     && result.err.contains(reported),
                 qPrintable(result.err));
        verifyEachOnce({kAndres, kHernan});
        QCOMPARE(recordCount(QStringLiteral("COD_RESP = 52345678")), 0);
    }

    // The SMTP server down: every reminder is kept in the outbox and recorded
    // as kept, so a rerun of the day does not send it again; the outbox's
    // resend sends it once the server is back.
    void serverDownKeepsThemInTheOutbox()
    {
        QVERIFY(SmtpServerControl::stop());
        const TRunResult down = run();
        const TRunResult rerun = run();
        QVERIFY(m_env.connections().isEmpty());
        QVERIFY(SmtpServerControl::start());
        m_env.forgetRecords();
        QCOMPARE(down.exitCode, 3);
        QVERIFY2(down.err.contains(QStringLiteral("No se pudo conectar al servidor de correos")), qPrintable(down.err));
        QCOMPARE(down.err.count(QStringLiteral("Quedó en los avisos pendientes")), 3);
        QCOMPARE(recordCount(QStringLiteral("EST_RECO = 'G' AND NUM_AVIS IS NOT NULL")), 3);
        QVERIFY2(rerun.exitCode == 0 && rerun.out.count(QStringLiteral("Ya guardado hoy en los avisos pendientes")) == 3,
                 qPrintable(rerun.out + rerun.err));
        const QList<QVariantMap> kept = m_env.rows(QStringLiteral(
            "SELECT COD_EMPR, DIR_PARA, ASU_NTOM FROM NM_AVPEN WHERE TIP_MAIL = 'RP' AND EST_AVIS = 'P' ORDER BY COD_EMPR, DIR_PARA"));
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept.at(0).value(QStringLiteral("DIR_PARA")).toString(), kAndres);
        QCOMPARE(kept.at(0).value(QStringLiteral("ASU_NTOM")).toString(), kSubject);

        // The approver's resend, as the form's menu Avisos runs it, for each company.
        for (const int company : {1, 2}) {
            Application().Tag = company;
            const QList<TResendOutcome> outcomes =
                TNoticeOutbox(m_env.dataModule()).Resend(MailServiceFixture::senderCode());
            for (const TResendOutcome &outcome : outcomes)
                QVERIFY2(outcome.sent, qPrintable(outcome.error));
        }
        Application().Tag = 1;
        verifyEachOnce({kAndres, kLucia, kHernan});
    }

    // A dry run prints the messages and writes and sends nothing.
    void dryRunSendsNothing()
    {
        const TRunResult result = run({QStringLiteral("--simular")});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        QVERIFY(result.out.contains(QStringLiteral("Para: %1 (responsable 79845123 (Andrés Felipe Gómez Peña) "
                                                   "de la empresa 1, 2 solicitudes)").arg(kAndres)));
        QVERIFY(result.out.contains(QStringLiteral("Asunto: ") + kSubject));
        QVERIFY(result.out.contains(QStringLiteral("1001 | José Luis Muñoz Rincón | Parcial | %1 | 10").arg(day(10))));
        QVERIFY(!result.out.contains(QStringLiteral("1008 |")));
        QVERIFY(m_env.messages().isEmpty());
        QCOMPARE(recordCount(), 0);
        QVERIFY(m_env.rows(QStringLiteral("SELECT NUM_AVIS FROM NM_AVPEN")).isEmpty());
    }

    // A run that ended between taking a reminder and marking it: the reminder
    // is reported as another run's while the taking holds, and sent by the
    // next run once it lapsed.
    void takenAndNeverMarked_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<bool>("sent");
        QTest::newRow("still held") << 5 << false;
        QTest::newRow("lapsed") << 61 << true;
    }
    void takenAndNeverMarked()
    {
        QFETCH(int, minutesAgo);
        QFETCH(bool, sent);
        m_env.exec(QStringLiteral("INSERT INTO NM_RECOR (COD_EMPR, COD_RESP, FEC_RECO, EST_RECO, TOK_RECO, FEC_TOMA,"
                                  " NUM_SOLI, DIR_PARA) VALUES (1, 52345678, :A, 'T', 'otra', :B, 1, :C)"),
                   {NaiveDateTime(QDate::currentDate()), NaiveNow().addSecs(-60 * minutesAgo), kLucia});
        const TRunResult result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        QCOMPARE(result.out.contains(QStringLiteral("Lo envía otra ejecución: responsable 52345678")), !sent);
        QCOMPARE(messagesByRecipient().contains(kLucia), sent);
        QCOMPARE(recordCount(QStringLiteral("COD_RESP = 52345678 AND EST_RECO = 'E'")), sent ? 1 : 0);
    }

    // A run killed (SIGKILL) while it waits on a mail server that accepted and
    // never greets, after it took its first reminder: that reminder stays
    // taken, another run's while the taking holds, and is sent by the run
    // after it lapsed (the test ages the taking, as it ages the requests).
    void killedBetweenTakingAndSending()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        m_env.writeIni(MailServiceFixture::mailSection({{"SERVIDOR", m_env.host()},
                                                       {"PORT", QString::number(silent.serverPort())},
                                                       {"USEAEXCHANGE", "N"}})
                       + QStringLiteral("\r\n[RECORDATORIOS]\r\nUSUARIO=%1\r\n").arg(MailServiceFixture::senderCode()));
        const auto killed = start();
        QTRY_VERIFY_WITH_TIMEOUT(recordCount(QStringLiteral("EST_RECO = 'T'")) == 1, 60000);
        killed->kill();
        QVERIFY(killed->waitForFinished(60000));
        QCOMPARE(recordCount(), 1);
        const QList<QVariantMap> taken = m_env.rows(QStringLiteral("SELECT COD_RESP FROM NM_RECOR"));
        QCOMPARE(taken.first().value(QStringLiteral("COD_RESP")).toDouble(), 52345678.0);

        writeSettings(QStringLiteral("USUARIO=%1\r\n").arg(MailServiceFixture::senderCode()));
        const TRunResult held = run();
        QCOMPARE(held.exitCode, 0);
        QVERIFY2(held.out.contains(QStringLiteral("Lo envía otra ejecución: responsable 52345678")), qPrintable(held.out));
        verifyEachOnce({kAndres, kHernan});

        m_env.exec(QStringLiteral("UPDATE NM_RECOR SET FEC_TOMA = :A WHERE EST_RECO = 'T'"),
                   {NaiveNow().addSecs(-61 * 60)});
        const TRunResult after = run();
        QVERIFY2(after.exitCode == 0, qPrintable(after.out + after.err));
        verifyEachOnce({kAndres, kLucia, kHernan});
    }

    // A run of an earlier day that ended between taking and marking: the next
    // run of its company reports that reminder once, and sends the day's as
    // usual; a run of another company leaves it alone.
    void earlierDayLeftTakenIsReportedOnce()
    {
        m_env.exec(QStringLiteral("INSERT INTO NM_RECOR (COD_EMPR, COD_RESP, FEC_RECO, EST_RECO, TOK_RECO, FEC_TOMA,"
                                  " NUM_SOLI, DIR_PARA) VALUES (1, 52345678, :A, 'T', 'otra', :B, 1, :C)"),
                   {NaiveDateTime(QDate::currentDate().addDays(-1)), NaiveNow().addDays(-1), kLucia});
        const TRunResult otherCompany = run({QStringLiteral("--empresa"), QStringLiteral("2")});
        QVERIFY2(otherCompany.exitCode == 0 && !otherCompany.err.contains(QStringLiteral("quedó tomado")),
                 qPrintable(otherCompany.out + otherCompany.err));
        verifyEachOnce({kHernan});
        const TRunResult first = run();
        QCOMPARE(first.exitCode, 3);
        QVERIFY2(first.err.contains(QStringLiteral("El recordatorio del %1 para el responsable 52345678 de la empresa 1 (%2)"
                                                   " quedó tomado por una ejecución que terminó antes de anotar su envío")
                                        .arg(day(1), kLucia)),
                 qPrintable(first.err));
        verifyEachOnce({kAndres, kLucia, kHernan});
        const TRunResult second = run();
        QVERIFY2(second.exitCode == 0 && !second.err.contains(QStringLiteral("quedó tomado")),
                 qPrintable(second.out + second.err));
    }

    // A bad setting stops the run before anything is sent or recorded, with
    // a message that says where it is.
    void badSettings_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("message");
        const QString none;
        const QString user = QStringLiteral("USUARIO=BUZON\r\n");
        QTest::newRow("days not a number") << user + "DIAS=cinco\r\n" << none << none
            << "El valor «cinco» de DIAS de la sección RECORDATORIOS de C:\\VELBOR\\Version\\Textos.ini no es válido";
        QTest::newRow("days negative") << user + "DIAS=-1\r\n" << none << none << "El valor «-1» de DIAS";
        QTest::newRow("no sender") << QString("DIAS=5\r\n") << none << none
            << "Falta USUARIO de la sección RECORDATORIOS de C:\\VELBOR\\Version\\Textos.ini";
        QTest::newRow("sender without mailbox") << QString("USUARIO=NADIE\r\n") << none << none
            << "El Usuario NADIE no tiene asignados los datos de Mail Box.";
        QTest::newRow("mail time-out") << user << "pronto" << none
            << "El valor TIMEOUT=pronto de Textos.ini no es válido";
        QTest::newRow("no mail server") << user << none << " "
            << "No se encontró el Servidor de Correos, Verificar Textos.ini";
    }
    void badSettings()
    {
        QFETCH(QString, ini);
        QFETCH(QString, timeout);
        QFETCH(QString, server);
        QFETCH(QString, message);
        writeSettings(ini, timeout, server);
        const TRunResult result = run();
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith(QStringLiteral("zelvano-recordatorios: ") + message), qPrintable(result.err));
        QVERIFY(m_env.messages().isEmpty());
        QCOMPARE(recordCount(), 0);
        QVERIFY(m_env.connections().isEmpty());
    }
};

QTEST_MAIN(tst_ReminderProgram)
#include "tst_ReminderProgram.moc"
