// Fields as the grid and the code read them: typed reads, nulls, fixed-width
// texts, display formats, and writes that are cut or refused.

#include "Exception.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TField.h"

#include <QTest>

// Runs small queries over one shared connection and checks what a field returns as text, as
// display text and as typed values. The read test selects a literal under the alias V, so the
// table merely supplies a row and the declared field type decides how the literal is read. The
// write test edits a real row in memory and cancels, so its changes are not applied to the server.
// Both need the connection that initTestCase makes after resetting the fixture.
class tst_TField : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reads_data();
    void reads();
    void writes();

private:
    ServerFixture m_server;
    // Declared after the fixture, so it is destroyed first, while the fixture still exists.
    std::unique_ptr<SDCOMConnection> m_connection;
};

void tst_TField::initTestCase()
{
    m_server.reset();
    m_connection = m_server.connect();
}

void tst_TField::reads_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("currency");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<QString>("display");

    // Taken from QLocale instead of being written out, so the expected text follows the Colombian
    // currency format of the Qt in use.
    const QString money = QLocale(QLocale::Spanish, QLocale::Colombia).toCurrencyString(1500000.0);
    QTest::newRow("fixed padded") << "'A'" << int(ftFixedChar) << 4 << "" << false << "A   " << "A   ";
    QTest::newRow("string") << "'Núñez'" << int(ftString) << 10 << "" << false << "Núñez" << "Núñez";
    // The blank in the format is kept as it stands and the three zeros set a minimum width, so 5
    // shows as " 005". AsString ignores the format.
    QTest::newRow("code format") << "5" << int(ftFloat) << 0 << " 000" << false << "5" << " 005";
    QTest::newRow("plain float") << "1234.5" << int(ftFloat) << 0 << "" << false << "1234,5" << "1234,5";
    // Currency changes the display text only; AsString stays plain digits.
    QTest::newRow("currency") << "1500000" << int(ftFloat) << 0 << "" << true << "1500000" << money;
    QTest::newRow("integer") << "1001" << int(ftInteger) << 0 << "" << false << "1001" << "1001";
    QTest::newRow("midnight") << "'2024-04-30 00:00:00'" << int(ftDateTime) << 0 << "" << false
                              << "30/04/2024" << "30/04/2024";
    QTest::newRow("time of day") << "'2024-05-02 08:31:12'" << int(ftDateTime) << 0 << "" << false
                                 << "02/05/2024 08:31:12" << "02/05/2024 08:31:12";
    QTest::newRow("evening, one-digit day and month") << "'0987-01-09 23:05:09'" << int(ftDateTime) << 0 << ""
                                                      << false << "09/01/0987 23:05:09" << "09/01/0987 23:05:09";
    // Whether the time is shown depends on the full time of day, not on the seconds: 250 ms past
    // midnight prints 00:00:00, while exact midnight prints the date alone.
    QTest::newRow("milliseconds past midnight") << "'2024-04-30 00:00:00.250'" << int(ftDateTime) << 0 << ""
                                                << false << "30/04/2024 00:00:00" << "30/04/2024 00:00:00";
    // Large numbers keep their digits, with no exponent and no thousands separators.
    QTest::newRow("large float") << "-1234567890123.25" << int(ftFloat) << 0 << "" << false << "-1234567890123,25"
                                 << "-1234567890123,25";
    // A null is not padded to the field's width; it reads as empty, not as three blanks.
    QTest::newRow("null fixed") << "NULL" << int(ftFixedChar) << 3 << "" << false << "" << "";
    // Format and currency are both set to show that a null bypasses them, giving neither " 000"
    // nor an amount of zero.
    QTest::newRow("null number") << "NULL" << int(ftFloat) << 0 << " 000" << true << "" << "";
}

void tst_TField::reads()
{
    QFETCH(QString, expression);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, format);
    QFETCH(bool, currency);
    QFETCH(QString, asString);
    QFETCH(QString, display);

    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    // The field is added before Open, under the same name as the query's alias, so its declared
    // type and size apply to the column.
    TField *f = ds.AddField(QStringLiteral("V"), TFieldType(type), size);
    f->setDisplayFormat(format);
    f->setCurrency(currency);
    // The expression goes in as SQL text, so the rows carry their own quotes. At least one record
    // must match COD_EMPR = 3, or there would be no value to read.
    ds.setCommandText(QStringLiteral("SELECT %1 AS V FROM NM_MRETI WHERE COD_EMPR = 3").arg(expression));
    ds.Open();
    QCOMPARE(f->AsString(), asString);
    QCOMPARE(f->DisplayText(), display);
    QCOMPARE(f->IsNull(), expression == QLatin1String("NULL"));
    // Typed reads of a null give zero or an invalid date-time and do not throw, so callers must
    // ask IsNull to tell a null from a real zero.
    if (f->IsNull()) {
        QCOMPARE(f->AsInteger(), 0);
        QCOMPARE(f->AsFloat(), 0.0);
        QVERIFY(!f->AsDateTime().isValid());
    }
}

void tst_TField::writes()
{
    SClientDataSet ds;
    ds.setRemoteServer(m_connection.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    // The size of 5 is shorter than the stored name on purpose: it limits what is written, not
    // what is read.
    TField *text = ds.AddField(QStringLiteral("NOM_RETI"), ftString, 5);
    TField *fixed = ds.AddField(QStringLiteral("COD_RETI"), ftFixedChar, 4);
    TField *days = ds.AddField(QStringLiteral("DIA_LEGA"), ftFloat);
    ds.setCommandText(QStringLiteral("SELECT NOM_RETI, COD_RETI, DIA_LEGA FROM NM_MRETI WHERE COD_EMPR = 3"));
    ds.Open();
    QCOMPARE(text->AsString(), QStringLiteral("Educación del trabajador"));   // reads are not cut
    QCOMPARE(fixed->AsString(), QStringLiteral("EDU "));

    ds.Edit();
    text->setAsString(QStringLiteral("abcdefgh"));
    QCOMPARE(text->AsString(), QStringLiteral("abcde"));
    fixed->setAsString(QStringLiteral("X"));
    QCOMPARE(fixed->AsString(), QStringLiteral("X   "));
    // The padding is part of the stored value, not something AsString adds on reading.
    QCOMPARE(fixed->Value(), QVariant(QStringLiteral("X   ")));
    // Text is parsed with a decimal comma, the same form that AsString produces.
    days->setAsString(QStringLiteral("12,5"));
    QCOMPARE(days->AsFloat(), 12.5);
    QCOMPARE(days->AsInteger(), 12);   // halves round to even
    QVERIFY_THROWS_EXCEPTION(EConvertError, days->setAsString(QStringLiteral("doce")));
    // The refused text leaves the earlier value in place, and the record can still be edited.
    QCOMPARE(days->AsFloat(), 12.5);
    // Writing a null string to a number field clears it, where other text that is not a number
    // throws.
    days->setAsString(QString());
    QVERIFY(days->IsNull());
    ds.Cancel();
    // Cancel discards the whole series of writes, the null included, and brings back the 45 that
    // was read from the server.
    QCOMPARE(days->AsInteger(), 45);
}

QTEST_GUILESS_MAIN(tst_TField)
#include "tst_TField.moc"
