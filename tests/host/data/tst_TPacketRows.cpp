// The packed rows of a packet: every kind of value reads back as it was
// appended, of the same type and nullness, wherever it stands in the row, and
// a row takes about the bytes of its values.

#include "TPacketRows.h"

#include <QDateTime>
#include <QTest>
#include <limits>

namespace {

// Opens a row, then appends the values in column order. The list must be as long as the column
// count given to the TPacketRows constructor, since append is not told which column it fills.
void appendRow(TPacketRows &rows, const QVector<QVariant> &values)
{
    rows.startRow();
    for (const QVariant &v : values)
        rows.append(v);
}

} // namespace

// Every slot builds its own TPacketRows, so the tests are independent and can run without an
// application object.
class tst_TPacketRows : public QObject
{
    Q_OBJECT
private slots:
    void valuesReadBackAsAppended_data();
    void valuesReadBackAsAppended();
    void typedAppendsReadAsTheirVariants();
    void rowsTakeAboutTheirValuesBytes();
};

void tst_TPacketRows::valuesReadBackAsAppended_data()
{
    QTest::addColumn<QVariant>("value");
    const QDate day(2024, 5, 2);
    // A null carries its type, and readers depend on it: a null int must not come back as a null
    // short or as a variant without a type.
    QTest::newRow("null integer") << QVariant(QMetaType::fromType<int>());
    QTest::newRow("null small integer") << QVariant(QMetaType::fromType<short>());
    QTest::newRow("null double") << QVariant(QMetaType::fromType<double>());
    QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("null date-time") << QVariant(QMetaType::fromType<QDateTime>());
    QTest::newRow("null bytes") << QVariant(QMetaType::fromType<QByteArray>());
    QTest::newRow("no type") << QVariant();
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("small integer") << QVariant(std::numeric_limits<short>::min());
    QTest::newRow("integer low") << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("integer high") << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("integer zero") << QVariant(0);
    QTest::newRow("long low") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("unsigned high") << QVariant(std::numeric_limits<uint>::max());
    QTest::newRow("unsigned long high") << QVariant(std::numeric_limits<qulonglong>::max());
    QTest::newRow("double fraction") << QVariant(12500000.75);
    // A double without a fraction must still read back as a double, not as an integer of equal
    // value.
    QTest::newRow("double whole") << QVariant(1032456789.0);
    QTest::newRow("double negative zero") << QVariant(-0.0);
    QTest::newRow("double huge") << QVariant(1e300);
    // This is 2 to the power 54, past the point (2 to the power 53) up to which a double holds
    // every whole number.
    QTest::newRow("double beyond whole range") << QVariant(18014398509481984.0);
    // Empty text is a value, distinct from the null text above.
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    QTest::newRow("latin-1 text") << QVariant(QStringLiteral("Ángela María Castaño Peñaloza"));
    // These letters lie outside Latin-1, and the emoji takes two UTF-16 units, so one byte per
    // character cannot hold this text.
    QTest::newRow("other text") << QVariant(QStringLiteral("Łódź – 😀"));
    QTest::newRow("blank-padded text") << QVariant(QStringLiteral("P   "));
    // At 70001 characters the length no longer fits in 16 bits.
    QTest::newRow("long text") << QVariant(QString(70000, u'x') + QStringLiteral("ñ"));
    QTest::newRow("long other text") << QVariant(QString(70000, u'\u20ac'));
    QTest::newRow("empty bytes") << QVariant(QByteArray(""));
    // The explicit length of 5 keeps the zero bytes, at which a plain C string would end. The
    // literal is split because the A would otherwise be read as another hex digit of \x80.
    QTest::newRow("bytes with zeros") << QVariant(QByteArray("\0\xff\x80" "A\0", 5));
    QTest::newRow("long bytes") << QVariant(QByteArray(200000, '\x7f'));
    QTest::newRow("date") << QVariant(day);
    QTest::newRow("date before 1900") << QVariant(QDate(1850, 1, 1));
    QTest::newRow("date-time") << QVariant(QDateTime(day, QTime(8, 31, 12)));
    QTest::newRow("date-time with milliseconds") << QVariant(QDateTime(day, QTime(23, 59, 59, 999)));
    QTest::newRow("date-time at midnight") << QVariant(QDateTime(day, QTime(0, 0)));
    QTest::newRow("date-time far back") << QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
    QTest::newRow("UTC date-time") << QVariant(QDateTime(day, QTime(8, 31, 12), Qt::UTC));
    // Same clock reading as the local and UTC rows, five hours behind UTC, so only the time spec
    // and offset set them apart.
    QTest::newRow("offset date-time") << QVariant(QDateTime(day, QTime(8, 31, 12), Qt::OffsetFromUTC, -5 * 3600));
    // In Qt 6 this variant is not null; it holds an invalid date-time, unlike the typed null
    // above.
    QTest::newRow("invalid date-time") << QVariant(QDateTime());
    QTest::newRow("time (kept aside)") << QVariant(QTime(8, 31, 12));
    QTest::newRow("list (kept aside)") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
}

void tst_TPacketRows::valuesReadBackAsAppended()
{
    QFETCH(QVariant, value);
    // Between other values, in rows after other rows.
    TPacketRows rows(3);
    appendRow(rows, {QVariant(QStringLiteral("antes")), QVariant(1), QVariant(2.5)});
    // The value stands between a text and a double, so the 2.5 reads back correctly only if the
    // value's exact length is skipped.
    appendRow(rows, {QVariant(QStringLiteral("antes")), value, QVariant(2.5)});
    // Three copies in a row make the second and third start wherever the value itself ends.
    appendRow(rows, {value, value, value});
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).size(), 3);
    const auto check = [&](const QVariant &read) {
        // Types are compared first because QVariant equality converts between numeric types: an
        // int 1 equals a double 1.0.
        QCOMPARE(read.metaType(), value.metaType());
        QCOMPARE(read.isNull(), value.isNull());
        QCOMPARE(read, value);
        // QDateTime equality compares moments in time, so equal values could still differ in time
        // spec.
        if (value.typeId() == QMetaType::QDateTime)
            QCOMPARE(read.toDateTime().timeSpec(), value.toDateTime().timeSpec());
        // -0.0 equals 0.0, so only the sign bit shows that the sign was kept.
        if (value.typeId() == QMetaType::Double)
            QCOMPARE(std::signbit(read.toDouble()), std::signbit(value.toDouble()));
    };
    // value, at and values are three ways to reach the same data, and the value is read through
    // each of them.
    check(rows.value(1, 1));
    check(rows.at(2).at(2));
    QCOMPARE(rows.value(1, 2), QVariant(2.5));
    QCOMPARE(rows.value(0, 1), QVariant(1));
    const QVector<QVariant> all = rows.values(2);
    QCOMPARE(all.size(), 3);
    for (const QVariant &read : all)
        check(read);
}

// What a database reader appends without a QVariant reads as the QVariant
// it stands for.
void tst_TPacketRows::typedAppendsReadAsTheirVariants()
{
    const QList<int> integers{0, -1, 1032, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    // The last literal is 2 to the power 53 plus 1, which no double can hold; it becomes
    // 9007199254740992 before it is appended.
    const QList<double> doubles{0.0, -0.0, 12500000.0, 0.1, -1e300, 9007199254740993.0};
    const QList<QMetaType::Type> nulls{QMetaType::Int, QMetaType::Short, QMetaType::Double, QMetaType::QString,
                                       QMetaType::QDateTime, QMetaType::QByteArray, QMetaType::QTime};
    const QByteArray ascii("CT-2019-045");
    // The column count is 5 + 6 + 7 + 1 = 19, so the Latin-1 text lands in column 18.
    TPacketRows rows(int(integers.size() + doubles.size() + nulls.size() + 1));
    rows.startRow();
    for (int i : integers)
        rows.appendInt(i);
    for (double d : doubles)
        rows.appendDouble(d);
    for (QMetaType::Type type : nulls)
        rows.appendNull(type);
    // Pointer and length are passed as a reader would have them; the bytes read back as a QString,
    // not as a QByteArray.
    rows.appendLatin1(ascii.constData(), ascii.size());
    // Runs on through all the loops below, which must therefore follow the order of the appends.
    int column = 0;
    for (int i : integers)
        QCOMPARE(rows.value(0, column++), QVariant(i));
    for (double d : doubles) {
        const QVariant read = rows.value(0, column++);
        QCOMPARE(read, QVariant(d));
        QCOMPARE(read.metaType(), QMetaType::fromType<double>());
        QCOMPARE(std::signbit(read.toDouble()), std::signbit(d));
    }
    for (QMetaType::Type type : nulls) {
        const QVariant read = rows.value(0, column++);
        QVERIFY(read.isNull());
        QCOMPARE(read.metaType(), QMetaType(type));
    }
    QCOMPARE(rows.value(0, column), QVariant(QStringLiteral("CT-2019-045")));
}

void tst_TPacketRows::rowsTakeAboutTheirValuesBytes()
{
    // A request-like row: a case number, a short name, a date-time, an
    // amount and two nulls take 1 to 9 bytes each, and the row's offset 8.
    constexpr int count = 10000;
    TPacketRows rows(6);
    for (int i = 0; i < count; ++i)
        appendRow(rows, {QVariant(1000 + i), QVariant(QStringLiteral("Solicitud %1").arg(i, 5, 10, QLatin1Char('0'))),
                        QVariant(QDateTime(QDate(2024, 5, 2), QTime(8, 31, 12))), QVariant(12500000.5),
                        QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QDateTime>())});
    // Gives up spare capacity before measuring, so that room left over from growth does not weigh
    // on the figure.
    rows.squeeze();
    const double perRow = double(rows.byteSize()) / count;
    // The limit leaves some slack but rules out storing variants: on a 64-bit platform six
    // QVariant objects alone take 192 bytes.
    QVERIFY2(perRow <= 64, qPrintable(QString::number(perRow)));
    // Reads the last row after the squeeze, to show that its contents and position survived it.
    QCOMPARE(rows.value(count - 1, 1).toString(), QStringLiteral("Solicitud 09999"));
}

QTEST_APPLESS_MAIN(tst_TPacketRows)
#include "tst_TPacketRows.moc"
