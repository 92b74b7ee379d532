/*
 * Reduces a declared SQL type to a value type, a text size and a padding flag by comparing
 * prefixes in order, so the order of the tests matters.
 */
#include "TColumnType.h"

#include <QRegularExpression>

TColumnType TColumnType::fromDeclared(const QString &declared)
{
    TColumnType t;
    const QString d = declared.trimmed().toLower();
    if (d.isEmpty())
        return t;
    t.known = true;

    // Takes the first number in parentheses, 25 for "varchar(25)"; only the text branches use it.
    static const QRegularExpression sizePattern(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch m = sizePattern.match(d);
    const int size = m.hasMatch() ? m.captured(1).toInt() : 0;
    auto startsWith = [&d](const char *prefix) { return d.startsWith(QLatin1StringView(prefix)); };

    // "int2" must be tested before the "int" prefix below, which would also match it.
    if (startsWith("smallint") || startsWith("int2")) {
        t.type = QMetaType::Short;
    } else if (startsWith("int") || startsWith("bigint") || startsWith("serial")) {
        t.type = QMetaType::Int;
    } else if (startsWith("double") || startsWith("float") || startsWith("real")
               || startsWith("numeric") || startsWith("decimal")) {
        t.type = QMetaType::Double;
    } else if (startsWith("timestamp") || startsWith("date")) {
        t.type = QMetaType::QDateTime;
    } else if (startsWith("blob") || startsWith("bytea")) {
        t.type = QMetaType::QByteArray;
    } else if (startsWith("varchar") || startsWith("character varying") || startsWith("nvarchar")) {
        // "character varying" has to be caught here, or the "char" test below would mark it as
        // blank-padded.
        t.size = size;
    } else if (startsWith("char") || startsWith("character") || startsWith("bpchar")
               || startsWith("nchar")) {
        // CHAR without a length means one character.
        t.size = size > 0 ? size : 1;
        t.fixed = true;
    }
    // A type that matched no prefix, such as "text", leaves as a known string of size 0.
    return t;
}
