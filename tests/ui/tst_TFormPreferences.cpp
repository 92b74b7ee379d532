// The approval form's preference in section DOCUMENTOS of
// C:\VELBOR\Version\Textos.ini as the form reads it from a real file: the
// preview's switch, which stays off unless the section says S.

#include "TFormPreferences.h"
#include "TextosIniDrive.h"

#include <QTest>

class tst_TFormPreferences : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void preview_data();
    void preview();

private:
    TTextosIniDrive m_drive;
};

void tst_TFormPreferences::initTestCase()
{
    QVERIFY(m_drive.isValid());
}

void tst_TFormPreferences::preview_data()
{
    QTest::addColumn<QByteArray>("ini");   // null: no Textos.ini
    QTest::addColumn<bool>("preview");
    QTest::newRow("no Textos.ini") << QByteArray() << false;
    QTest::newRow("no key") << QByteArray("[DOCUMENTOS]\r\nTIEMPOCONEXION=5\r\n") << false;
    QTest::newRow("S") << QByteArray("[DOCUMENTOS]\r\nVISTAPREVIA=S\r\n") << true;
    QTest::newRow("s, with blanks") << QByteArray("[DOCUMENTOS]\r\nVISTAPREVIA= s \r\n") << true;
    QTest::newRow("N") << QByteArray("[DOCUMENTOS]\r\nVISTAPREVIA=N\r\n") << false;
    QTest::newRow("SI") << QByteArray("[DOCUMENTOS]\r\nVISTAPREVIA=SI\r\n") << false;
    QTest::newRow("another section") << QByteArray("[CORREO]\r\nVISTAPREVIA=S\r\n") << false;
}

void tst_TFormPreferences::preview()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, preview);
    QVERIFY(m_drive.write(ini));
    QCOMPARE(TFormPreferences(TTextosIni()).PreviewOnShow, preview);
}

QTEST_GUILESS_MAIN(tst_TFormPreferences)
#include "tst_TFormPreferences.moc"
