// The document client's limits as it reads them from a real
// C:\VELBOR\Version\Textos.ini: each key from section DOCUMENTOS only (CORREO
// has a SINCIFRAR of its own), the defaults for what is absent or not a
// positive whole number, kilobytes made bytes, the account file's Windows
// path resolved on the drive.

#include "TDocumentLimits.h"
#include "TextosIniDrive.h"

#include <QTest>

class tst_TDocumentLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keys_data();
    void keys();

private:
    TTextosIniDrive m_drive;
};

void tst_TDocumentLimits::initTestCase()
{
    QVERIFY(m_drive.isValid());
}

void tst_TDocumentLimits::keys_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no Textos.ini
    QTest::addColumn<int>("connect");
    QTest::addColumn<int>("answer");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("account"); // below the drive's root
    QTest::addColumn<QString>("plainText");

    const qint64 sixtyFourMegabytes = qint64(64) * 1024 * 1024;
    QTest::newRow("no Textos.ini") << QByteArray() << 10 << 120 << sixtyFourMegabytes << QString() << QString();
    QTest::newRow("every key")
        << QByteArray("[DOCUMENTOS]\r\nTIEMPOCONEXION=5\r\nTIEMPORESPUESTA=7\r\nTAMANOMAXIMO=2\r\n"
                      "CREDENCIALES=C:\\Velbor\\Version\\cuenta.cred\r\nSINCIFRAR=correo.lan\r\n")
        << 5 << 7 << qint64(2048) << QStringLiteral("VELBOR/Version/cuenta.cred") << QStringLiteral("correo.lan");
    QTest::newRow("not positive whole numbers")
        << QByteArray("[DOCUMENTOS]\r\nTIEMPOCONEXION=0\r\nTIEMPORESPUESTA=-4\r\nTAMANOMAXIMO=1.5\r\n") << 10 << 120
        << sixtyFourMegabytes << QString() << QString();
    QTest::newRow("the keys under CORREO")
        << QByteArray("[CORREO]\r\nTIEMPOCONEXION=5\r\nTIEMPORESPUESTA=7\r\nTAMANOMAXIMO=2\r\n"
                      "CREDENCIALES=C:\\Velbor\\Version\\cuenta.cred\r\nSINCIFRAR=correo.lan\r\n")
        << 10 << 120 << sixtyFourMegabytes << QString() << QString();
}

void tst_TDocumentLimits::keys()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, connect);
    QFETCH(int, answer);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, account);
    QFETCH(QString, plainText);
    QVERIFY(m_drive.write(ini));
    const TDocumentLimits limits{TTextosIni()};
    QCOMPARE(limits.ConnectSeconds, connect);
    QCOMPARE(limits.AnswerSeconds, answer);
    QCOMPARE(limits.MaxBytes, maxBytes);
    QCOMPARE(limits.ServiceAccountFile, account.isEmpty() ? QString() : m_drive.filePath(account));
    QCOMPARE(limits.PlainTextServer, plainText);
}

QTEST_GUILESS_MAIN(tst_TDocumentLimits)
#include "tst_TDocumentLimits.moc"
