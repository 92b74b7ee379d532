// Section CORREO of a real C:\VELBOR\Version\Textos.ini as a notice's
// connection reads it: each key from CORREO only (DOCUMENTOS has a SINCIFRAR
// of its own), the defaults for what is absent, the values as written.

#include "TMailSettings.h"
#include "TextosIniDrive.h"

#include <QTest>

class tst_TMailSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keys_data();
    void keys();

private:
    TTextosIniDrive m_drive;
};

void tst_TMailSettings::initTestCase()
{
    QVERIFY(m_drive.isValid());
}

void tst_TMailSettings::keys_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no Textos.ini
    // SERVIDOR, PORT, USEASSL, USEAEXCHANGE, TIMEOUT, SINCIFRAR
    QTest::addColumn<QStringList>("values");

    const QByteArray keys("SERVIDOR=smtp.lan\r\nPORT=2525\r\nUSEASSL=s\r\nUSEAEXCHANGE=\r\nTIMEOUT=9\r\n"
                          "SINCIFRAR=relay.lan\r\n");
    const QStringList defaults{"", "0", "N", "N", "", ""};
    QTest::newRow("no Textos.ini") << QByteArray() << defaults;
    QTest::newRow("every key") << "[CORREO]\r\n" + keys
                               << QStringList{"smtp.lan", "2525", "s", "", "9", "relay.lan"};
    QTest::newRow("a port that is no whole number") << QByteArray("[CORREO]\r\nPORT=25a\r\n") << defaults;
    QTest::newRow("the keys under DOCUMENTOS") << "[DOCUMENTOS]\r\n" + keys << defaults;
}

void tst_TMailSettings::keys()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, values);
    QVERIFY(m_drive.write(ini));
    const TMailSettings settings{TTextosIni()};
    QCOMPARE((QStringList{settings.Server, QString::number(settings.Port), settings.UseSsl, settings.UseExchange,
                          settings.Timeout, settings.PlainTextServer}),
             values);
}

QTEST_GUILESS_MAIN(tst_TMailSettings)
#include "tst_TMailSettings.moc"
