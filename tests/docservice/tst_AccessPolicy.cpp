// Who may do what on the running service: PAM accepts every account of the
// test, and the settings name the host's service account for reading and
// deleting, and for filing one approver by name and the others through a
// domain group that the name service gives (as a secondary group and as the
// primary one). Any other account is refused with 403: nothing of the
// document is sent, nothing is changed or filed, and the request log holds
// the refusal alone.

#include "OwnDocService.h"

#include <QTemporaryDir>

namespace {

const QString kPassword = QStringLiteral("clave-de-prueba-1");

// nss_wrapper's users and groups, as winbind names them.
const QByteArray kPasswd = "QUENDARIS\\zelvano-docs:x:2001:2100:cuenta del host:/nonexistent:/bin/false\n"
                           "QUENDARIS\\jperez:x:2002:2100:Juan Perez:/nonexistent:/bin/false\n"
                           "QUENDARIS\\acastro:x:2003:2100:Ana Castro:/nonexistent:/bin/false\n"
                           "QUENDARIS\\bsilva:x:2004:2200:Beatriz Silva:/nonexistent:/bin/false\n"
                           "QUENDARIS\\lruiz:x:2005:2100:Luis Ruiz:/nonexistent:/bin/false\n";
const QByteArray kGroup = "QUENDARIS\\domain users:x:2100:\n"
                          "QUENDARIS\\aprobadores:x:2200:QUENDARIS\\acastro\n"
                          "QUENDARIS\\empleados:x:2300:QUENDARIS\\lruiz,QUENDARIS\\jperez\n";

} // namespace

class tst_AccessPolicy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachAccountOnlyItsOperations_data();
    void eachAccountOnlyItsOperations();

private:
    QTemporaryDir m_work;
    std::unique_ptr<OwnDocService> m_service;
    int m_caseNumber = 100;
};

void tst_AccessPolicy::initTestCase()
{
    QVERIFY(m_work.isValid());
    QList<OwnDocService::Account> accounts;
    for (const char *user : {"zelvano-docs", "jperez", "acastro", "bsilva", "lruiz"})
        accounts << OwnDocService::Account{QLatin1String(user), kPassword};
    m_service = std::make_unique<OwnDocService>(m_work.path(), accounts, kPasswd, kGroup);
    QVERIFY(m_service->Start({QStringLiteral("--readers"), QStringLiteral("zelvano-docs"), QStringLiteral("--filers"),
                              QStringLiteral("jperez, @QUENDARIS\\aprobadores")}));
}

void tst_AccessPolicy::eachAccountOnlyItsOperations_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("allowed");
    struct Row
    {
        const char *user;
        const char *why;
        bool reads; // and deletes
        bool files;
    };
    const QList<Row> rows = {
        {"zelvano-docs", "the host's service account", true, false},
        {"jperez", "an approver by name", false, true},
        {"acastro", "an approver in the group", false, true},
        {"bsilva", "an approver whose primary group it is", false, true},
        {"lruiz", "an employee in another group", false, false},
    };
    const QList<std::tuple<QByteArray, QByteArray, bool>> operations = {
        {"GET", "archivo", false}, {"GET", "nombre", false}, {"DELETE", "archivo", false}, {"POST", "integracion", true}};
    for (const Row &row : rows)
        for (const auto &[method, operation, filing] : operations)
            QTest::addRow("%s %s, %s", method.constData(), operation.constData(), row.why)
                << method << operation << QString::fromLatin1(row.user) << (filing ? row.files : row.reads);
}

void tst_AccessPolicy::eachAccountOnlyItsOperations()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, operation);
    QFETCH(QString, user);
    QFETCH(bool, allowed);
    const int caseNumber = ++m_caseNumber;
    const QByteArray document = "DOCUMENTO-PERSONAL-" + QByteArray::number(caseNumber);
    const QString putError = m_service->Put(caseNumber, QStringLiteral("cedula.pdf"), document);
    QVERIFY2(putError.isEmpty(), qPrintable(putError));
    const QByteArray filing = "COPIA-APROBADA-" + QByteArray::number(caseNumber);
    const QString uploaded = OwnDocService::CaseFolder(m_service->Store(), caseNumber) + QStringLiteral("/cedula.pdf");
    const QString filed = OwnDocService::CaseFolder(m_service->Integration(), caseNumber) + QStringLiteral("/cedula.pdf");

    const HttpAnswer answer = m_service->Send(method, operation, caseNumber, user, kPassword, method == "POST" ? filing : "");
    const QList<QJsonObject> logged = m_service->Logged(caseNumber);
    QCOMPARE(logged.size(), 1);
    if (!allowed) {
        const QString verb = method == "POST" ? QStringLiteral("integrar")
                             : method == "DELETE" ? QStringLiteral("borrar")
                                                  : QStringLiteral("leer");
        const QString refusal = QStringLiteral("La cuenta %1 no tiene permiso para %2 documentos en este servicio.")
                                    .arg(user, verb);
        QCOMPARE(answer.status, 403);
        QVERIFY(!answer.body.contains(document));
        QCOMPARE(answer.json().value(QLatin1String("HayError")).toInt(), 1);
        QCOMPARE(answer.json().value(QLatin1String("Mensaje")).toString(), refusal);
        QFile upload(uploaded);
        QVERIFY(upload.open(QIODevice::ReadOnly));
        QCOMPARE(upload.readAll(), document);
        QVERIFY(!QFileInfo::exists(filed));
        QCOMPARE(logged.first().value(QLatin1String("Estado")).toInt(), 403);
        QCOMPARE(logged.first().value(QLatin1String("Mensaje")).toString(), refusal);
        QVERIFY(!logged.first().contains(QLatin1String("Bytes")));
        return;
    }
    QCOMPARE(answer.status, 200);
    QCOMPARE(logged.first().value(QLatin1String("Estado")).toInt(), 200);
    if (operation == "nombre") {
        QCOMPARE(answer.json().value(QLatin1String("Nombre")).toString(), QStringLiteral("cedula.pdf"));
    } else if (method == "GET") {
        QCOMPARE(answer.body, document);
    } else if (method == "DELETE") {
        QCOMPARE(answer.json().value(QLatin1String("Borrado")).toBool(), true);
        QVERIFY(!QFileInfo::exists(uploaded));
    } else {
        QCOMPARE(answer.json().value(QLatin1String("HayError")).toInt(), 0);
        QFile copy(filed);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), filing);
    }
}

QTEST_GUILESS_MAIN(tst_AccessPolicy)
#include "tst_AccessPolicy.moc"
