// The CSV of a list, byte for byte: the byte order mark, the titles, CR LF
// after every record, the fields RFC 4180 quotes and those it leaves alone,
// and the apostrophe before a text a spreadsheet would run as a formula
// (never before a number or a date).

#include "TCsvListWriter.h"

#include <QBuffer>
#include <QTest>

class tst_TCsvListWriter : public QObject
{
    Q_OBJECT
private slots:
    void field_data();
    void field();
    void records();
};

void tst_TCsvListWriter::field_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("Lucía Núñez") << true << QStringLiteral("Lucía Núñez");
    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("blanks kept") << QStringLiteral(" 052") << false << QStringLiteral(" 052");
    QTest::newRow("comma") << QStringLiteral("Pérez, Hijos") << true << QStringLiteral("\"Pérez, Hijos\"");
    QTest::newRow("quote") << QStringLiteral("Dijo \"ya\"") << true << QStringLiteral("\"Dijo \"\"ya\"\"\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << true << QStringLiteral("\"a\nb\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << true << QStringLiteral("\"a\rb\"");
    QTest::newRow("money") << QStringLiteral("$1.000,50") << false << QStringLiteral("\"$1.000,50\"");
    QTest::newRow("formula") << QStringLiteral("=1+1") << true << QStringLiteral("'=1+1");
    QTest::newRow("plus") << QStringLiteral("+57 300") << true << QStringLiteral("'+57 300");
    QTest::newRow("minus in a text") << QStringLiteral("-2") << true << QStringLiteral("'-2");
    QTest::newRow("negative number") << QStringLiteral("-2") << false << QStringLiteral("-2");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << true << QStringLiteral("'@SUM(A1)");
    QTest::newRow("tab") << QStringLiteral("\tx") << true << QStringLiteral("'\tx");
    QTest::newRow("formula quoted") << QStringLiteral("=HYPERLINK(\"x\",\"y\")") << true
                                    << QStringLiteral("\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"");
}

void tst_TCsvListWriter::field()
{
    QFETCH(QString, value);
    QFETCH(bool, text);
    QFETCH(QString, field);
    QCOMPARE(TCsvListWriter::Field(value, text), field);
}

void tst_TCsvListWriter::records()
{
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    TCsvListWriter writer(buffer);
    QVERIFY(writer.IsoDates());
    writer.Begin({}, {{QStringLiteral("Caso"), 100, false}, {QStringLiteral("Nombre, completo"), 64, true}});
    writer.Row({QStringLiteral("-1"), QStringLiteral("-x")});
    writer.Row({QStringLiteral("1002"), QStringLiteral("dos\r\nlíneas")});
    writer.Finish();
    QCOMPARE(buffer.data(), QByteArray("\xEF\xBB\xBF" "Caso,\"Nombre, completo\"\r\n"
                                       "-1,'-x\r\n"
                                       "1002,\"dos\r\nl\xC3\xAD" "neas\"\r\n"));
}

QTEST_GUILESS_MAIN(tst_TCsvListWriter)
#include "tst_TCsvListWriter.moc"
