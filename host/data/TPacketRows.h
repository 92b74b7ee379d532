#pragma once

// The rows of one packet in a single buffer, the form in which a server hands
// them out and a data set keeps them: a row costs about what its values take
// in the database, not a QVariant per value, and a value becomes a QVariant
// only when it is read.
//
// Layout: rows are appended one after the other; the offsets table holds
// where each row starts. A row is its values in column order, each a tag byte
// (the value's type, and whether it is a null of that type) and its bytes:
// integers, and doubles holding whole numbers, as zig-zag LEB128 varints,
// other doubles as their 8 bytes, texts as a varint length and one byte per
// character when every character is Latin-1, else two (UTF-16), byte arrays
// as a length and the bytes, date-times as the day (a varint from 1 January
// 2000), the millisecond of the day and, for a fixed offset, the offset in
// seconds. A value of any other type (a date-time in a named time zone, an
// invalid one) is kept aside as it came and its tag points at it.
//
// A value reads back equal to what was appended, of the same type, and a null
// keeps its type. A local date-time reads back as its date and time of day:
// in the hour a daylight-saving change repeats, as the first of the two.

#include "VelborAppServerExport.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QVector>

class VELBORAPPSERVER_EXPORT TPacketRows
{
public:
    // One row, read in place.
    class Row
    {
    public:
        int size() const { return m_rows->columnCount(); }
        QVariant at(int column) const { return m_rows->value(m_row, column); }

    private:
        friend class TPacketRows;
        Row(const TPacketRows *rows, int row) : m_rows(rows), m_row(row) {}
        const TPacketRows *m_rows;
        int m_row;
    };

    TPacketRows() = default;
    explicit TPacketRows(int columnCount) : m_columnCount(columnCount) {}

    int columnCount() const { return m_columnCount; }
    int size() const { return int(m_offsets.size()); }
    bool isEmpty() const { return m_offsets.isEmpty(); }
    Row at(int row) const { return Row(this, row); }

    // Appending: startRow, then columnCount values.
    void startRow();
    void append(const QVariant &value);
    // The same as appending a QVariant of the value, without making one.
    void appendInt(int value);
    void appendDouble(double value);
    void appendNull(QMetaType::Type type);
    // A text whose characters are all Latin-1, given one byte each (as a
    // database's ASCII text).
    void appendLatin1(const char *text, qsizetype size);
    // Gives back what appending reserved beyond the rows.
    void squeeze();

    // column < columnCount; row < size.
    QVariant value(int row, int column) const;
    // Every value of a row, in column order.
    QVector<QVariant> values(int row) const;

    // What the rows hold in memory: the buffer, the offsets and the values
    // kept aside.
    qsizetype byteSize() const;

private:
    char *extend(qsizetype size);
    void write(const char *data, qsizetype size);
    void appendText(const QString &text);
    void appendAside(const QVariant &value);
    static const char *skip(const char *p);
    const char *cell(int row, int column) const;
    // The value at p; p moves past it.
    QVariant read(const char *&p) const;

    int m_columnCount = 0;
    QByteArray m_bytes;
    QList<qsizetype> m_offsets;
    QList<QVariant> m_aside;
};
