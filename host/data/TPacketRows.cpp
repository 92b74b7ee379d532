/*
 * Packs the values of a packet's rows one after the other into a single byte buffer and makes
 * QVariants from it again. Each cell is a tag byte followed by what that tag needs, often a
 * varint; values that no tag can carry go whole into m_aside, with their index in the buffer.
 * startRow notes where a row begins, the append methods add its cells in column order, and read
 * and skip walk them. The writers, read and skip must agree on the bytes of each tag, or all later
 * cells of the row are misread.
 */
#include "TPacketRows.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Tags must stay below 0x80, the bit that marks a null. A new tag needs its case in read, and in
// skip unless a single varint follows it.
enum Tag : quint8 {
    tagInvalid,        // a QVariant without a type
    tagAside,          // varint: index of the value kept aside
    tagBool,           // varint 0 or 1
    tagShort,          // zig-zag varint
    tagUShort,         // varint
    tagInt,            // zig-zag varint
    tagUInt,           // varint
    tagLongLong,       // zig-zag varint
    tagULongLong,      // varint
    tagDouble,         // 8 bytes
    tagWholeDouble,    // a double holding a whole number: zig-zag varint
    tagLatin1,         // varint length, one byte per character
    tagUtf16,          // varint length, two bytes per character
    tagByteArray,      // varint length, the bytes
    tagDate,           // zig-zag varint day
    tagLocalDateTime,  // zig-zag varint day, varint millisecond of the day
    tagUtcDateTime,    // as local
    tagOffsetDateTime, // as local, then the zig-zag varint offset in seconds
};
// With a type's tag: a null of that type, without bytes.
constexpr quint8 kNull = 0x80;

// Days count from 1 January 2000, so that the dates of a payroll take two bytes.
constexpr qint64 kDayBase = 2451545;

// Puts the sign in the lowest bit so that small negative numbers stay short: 0, -1, 1, -2 become
// 0, 1, 2, 3. The right shift gives all ones for a negative number and 0 otherwise.
quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    // The lowest bit, negated, gives the mask back: for 3 it is -1, and 1 ^ -1 is -2.
    return qint64(v >> 1) ^ -qint64(v & 1);
}

// A value's tag and varints, gathered before they go to the buffer in one
// append: appending byte by byte would cost more than the values' reading.
struct THead
{
    // Enough for the longest head, a tag and three varints of at most 10 bytes each, 31 in all.
    // Nothing checks the limit, so texts and byte arrays are written separately.
    char bytes[32];
    int size = 0;

    void tag(int t) { bytes[size++] = char(t); }
    void varint(quint64 v)
    {
        // Seven bits go into each byte, lowest first, with the high bit set while more follow: 300
        // becomes 0xAC 0x02.
        while (v >= 0x80) {
            bytes[size++] = char(v | 0x80);
            v >>= 7;
        }
        bytes[size++] = char(v);
    }
    void raw(const void *data, int n)
    {
        std::memcpy(bytes + size, data, size_t(n));
        size += n;
    }
};

// Leaves p just after the varint, so calls in a row must follow the order of writing. 0xAC 0x02
// gives 44 + (2 << 7) = 300.
quint64 getVarint(const char *&p)
{
    quint64 v = 0;
    int shift = 0;
    quint8 byte;
    do {
        byte = quint8(*p++);
        v |= quint64(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    return v;
}

const char *skipVarint(const char *p)
{
    while (quint8(*p++) & 0x80) {
    }
    return p;
}

// Gives the tag a type starts from, which is also the one its nulls carry; append may choose a
// closer one, such as tagLatin1 or tagWholeDouble. -1 means that the type has no tag and its
// values are kept aside.
int tagOfType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool: return tagBool;
    case QMetaType::Short: return tagShort;
    case QMetaType::UShort: return tagUShort;
    case QMetaType::Int: return tagInt;
    case QMetaType::UInt: return tagUInt;
    case QMetaType::LongLong: return tagLongLong;
    case QMetaType::ULongLong: return tagULongLong;
    case QMetaType::Double: return tagDouble;
    case QMetaType::QString: return tagUtf16;
    case QMetaType::QByteArray: return tagByteArray;
    case QMetaType::QDate: return tagDate;
    case QMetaType::QDateTime: return tagLocalDateTime;
    default: return -1;
    }
}

int typeOfTag(quint8 tag)
{
    switch (tag) {
    case tagBool: return QMetaType::Bool;
    case tagShort: return QMetaType::Short;
    case tagUShort: return QMetaType::UShort;
    case tagInt: return QMetaType::Int;
    case tagUInt: return QMetaType::UInt;
    case tagLongLong: return QMetaType::LongLong;
    case tagULongLong: return QMetaType::ULongLong;
    case tagDouble:
    case tagWholeDouble: return QMetaType::Double;
    case tagLatin1:
    case tagUtf16: return QMetaType::QString;
    case tagByteArray: return QMetaType::QByteArray;
    case tagDate: return QMetaType::QDate;
    // Stands for the three date-time tags. tagInvalid and tagAside do not get here, as tagOfType
    // gives neither and so no null carries them.
    default: return QMetaType::QDateTime;
    }
}

bool isLatin1(QStringView text)
{
    for (QChar c : text) {
        // One character above 0xff makes the whole text two bytes wide: "ñ" (0xF1) still fits in
        // one, "€" (0x20AC) does not.
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

quint64 dayOf(const QDate &date)
{
    // Dates before the base day are negative, hence the zig-zag: 31 December 1999 is -1 and is
    // stored as 1.
    return zigzag(date.toJulianDay() - kDayBase);
}

QDate getDay(const char *&p)
{
    return QDate::fromJulianDay(unzigzag(getVarint(p)) + kDayBase);
}

// A whole double that a varint carries exactly (and not -0.0).
bool isWhole(double d)
{
    constexpr double limit = 9007199254740992.0;   // 2^53
    // The limits also turn away infinities and NaN, which keeps the cast to qint64 in appendDouble
    // defined. -0.0 is refused because it would come back as 0.0.
    return d >= -limit && d <= limit && std::trunc(d) == d && !(d == 0.0 && std::signbit(d));
}

} // namespace

void TPacketRows::startRow()
{
    // Must be called before the row's first cell is appended. The row then needs exactly
    // m_columnCount cells, as values reads that many without looking at where the next row starts.
    m_offsets.append(m_bytes.size());
}

void TPacketRows::squeeze()
{
    // Gives back the spare room left by growing; worth calling once the packet is complete, since
    // a later append would have to allocate again.
    m_bytes.squeeze();
    m_offsets.squeeze();
    m_aside.squeeze();
}

// Room for size more bytes at the buffer's end; the buffer grows by doubling.
char *TPacketRows::extend(qsizetype size)
{
    const qsizetype at = m_bytes.size();
    // Doubling keeps the copying low over many small appends, and at + size covers a single large
    // one: with capacity 100 and 90 bytes used, 30 more reserve 200, while 500 more reserve 590.
    if (m_bytes.capacity() - at < size)
        m_bytes.reserve(std::max(2 * m_bytes.capacity(), at + size));
    m_bytes.resize(at + size);
    // The pointer holds only until the next extend or write, which may move the buffer.
    return m_bytes.data() + at;
}

void TPacketRows::write(const char *data, qsizetype size)
{
    std::memcpy(extend(size), data, size_t(size));
}

void TPacketRows::appendText(const QString &text)
{
    const qsizetype n = text.size();
    const bool latin1 = isLatin1(text);
    THead head;
    head.tag(latin1 ? tagLatin1 : tagUtf16);
    // The length counts UTF-16 units, not bytes, so the readers double it for tagUtf16.
    head.varint(quint64(n));
    write(head.bytes, head.size);
    if (latin1) {
        // Asked for after the head is written, since that write may move the buffer.
        char *dest = extend(n);
        const ushort *src = text.utf16();
        for (qsizetype i = 0; i < n; ++i)
            dest[i] = char(src[i]);
    } else {
        write(reinterpret_cast<const char *>(text.utf16()), 2 * n);
    }
}

void TPacketRows::appendInt(int value)
{
    THead head;
    head.tag(tagInt);
    head.varint(zigzag(value));
    write(head.bytes, head.size);
}

void TPacketRows::appendDouble(double value)
{
    THead head;
    // Whole amounts get shorter: 1500.0 becomes the varint of 3000, two bytes and the tag instead
    // of nine bytes.
    if (isWhole(value)) {
        head.tag(tagWholeDouble);
        head.varint(zigzag(qint64(value)));
    } else {
        head.tag(tagDouble);
        head.raw(&value, sizeof value);
    }
    write(head.bytes, head.size);
}

void TPacketRows::appendNull(QMetaType::Type type)
{
    const int tag = tagOfType(type);
    // A type without a tag keeps its null as a typed QVariant aside, so the type is not lost.
    if (tag < 0)
        return appendAside(QVariant(QMetaType(type)));
    const char byte = char(tag | kNull);
    write(&byte, 1);
}

void TPacketRows::appendLatin1(const char *text, qsizetype size)
{
    THead head;
    head.tag(tagLatin1);
    head.varint(quint64(size));
    write(head.bytes, head.size);
    // The bytes are copied unchecked, so text must already be Latin-1 with one byte per character;
    // unlike appendText, nothing here falls back to UTF-16.
    write(text, size);
}

void TPacketRows::append(const QVariant &value)
{
    THead head;
    const int typeId = value.metaType().id();
    const int tag = tagOfType(typeId);
    // A QVariant without a type also counts as null, so it is tested first. A null of a type
    // without a tag passes both tests and ends in the default case, which keeps it aside.
    if (!value.metaType().isValid()) {
        head.tag(tagInvalid);
    } else if (tag >= 0 && value.isNull()) {
        head.tag(tag | kNull);
    } else {
        switch (typeId) {
        case QMetaType::Bool:
            head.tag(tagBool);
            head.varint(value.toBool() ? 1 : 0);
            break;
        case QMetaType::Short:
            head.tag(tag);
            // The casts of constData read the value in place without conversion, which is right
            // only because typeId has just been matched.
            head.varint(zigzag(*static_cast<const short *>(value.constData())));
            break;
        case QMetaType::Int:
            return appendInt(*static_cast<const int *>(value.constData()));
        case QMetaType::LongLong:
            head.tag(tag);
            head.varint(zigzag(value.toLongLong()));
            break;
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            head.tag(tag);
            // Unsigned values go in without zig-zag, which would only double them.
            head.varint(value.toULongLong());
            break;
        case QMetaType::Double:
            return appendDouble(*static_cast<const double *>(value.constData()));
        case QMetaType::QString:
            appendText(*static_cast<const QString *>(value.constData()));
            return;
        case QMetaType::QByteArray: {
            const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
            head.tag(tagByteArray);
            head.varint(quint64(bytes.size()));
            write(head.bytes, head.size);
            write(bytes.constData(), bytes.size());
            return;
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            // A date can be invalid without the QVariant being null, and then it has no day number
            // to store.
            if (!date.isValid())
                return appendAside(value);
            head.tag(tagDate);
            head.varint(dayOf(date));
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime &dt = *static_cast<const QDateTime *>(value.constData());
            const Qt::TimeSpec spec = dt.timeSpec();
            // The tags hold a fixed offset at most, so a date-time with a named time zone is kept
            // whole, as is an invalid one.
            if (!dt.isValid() || spec == Qt::TimeZone)
                return appendAside(value);
            head.tag(spec == Qt::LocalTime ? tagLocalDateTime : spec == Qt::UTC ? tagUtcDateTime : tagOffsetDateTime);
            // Day and time are those of the value's own clock, not converted to UTC; read puts
            // them back under the same time spec.
            head.varint(dayOf(dt.date()));
            head.varint(quint64(dt.time().msecsSinceStartOfDay()));
            if (spec == Qt::OffsetFromUTC)
                head.varint(zigzag(dt.offsetFromUtc()));
            break;
        }
        default:
            return appendAside(value);
        }
    }
    // Reached by the cases that only filled head; those that wrote their own bytes have returned
    // before.
    write(head.bytes, head.size);
}

void TPacketRows::appendAside(const QVariant &value)
{
    THead head;
    head.tag(tagAside);
    // The index is taken before the value is added, so it is the place the value is about to get.
    head.varint(quint64(m_aside.size()));
    write(head.bytes, head.size);
    m_aside.append(value);
}

const char *TPacketRows::skip(const char *p)
{
    const quint8 tag = quint8(*p++);
    // A null has no bytes after its tag, whatever the type, so this test must come before the
    // switch.
    if (tag & kNull)
        return p;
    switch (tag) {
    case tagInvalid:
        return p;
    case tagDouble:
        return p + sizeof(double);
    case tagLatin1:
    case tagByteArray: {
        const qsizetype n = qsizetype(getVarint(p));
        return p + n;
    }
    case tagUtf16: {
        const qsizetype n = qsizetype(getVarint(p));
        return p + 2 * n;
    }
    case tagLocalDateTime:
    case tagUtcDateTime:
        // Steps over the day and the millisecond; the offset form below has a third varint.
        return skipVarint(skipVarint(p));
    case tagOffsetDateTime:
        return skipVarint(skipVarint(skipVarint(p)));
    default:
        // Covers the tags followed by one varint: whole numbers, booleans, dates and the index of
        // a value kept aside.
        return skipVarint(p);
    }
}

const char *TPacketRows::cell(int row, int column) const
{
    const char *p = m_bytes.constData() + m_offsets.at(row);
    // Only row starts are recorded, so a cell is found by skipping those before it and costs more
    // the further right it is. Reading several columns of a row is cheaper through values.
    for (int i = 0; i < column; ++i)
        p = skip(p);
    return p;
}

QVariant TPacketRows::read(const char *&p) const
{
    const quint8 tag = quint8(*p++);
    if (tag & kNull)
        return QVariant(QMetaType(typeOfTag(tag & ~kNull)));
    switch (tag) {
    case tagInvalid:
        return {};
    case tagAside:
        return m_aside.at(qsizetype(getVarint(p)));
    case tagBool:
        return QVariant(getVarint(p) != 0);
    case tagShort:
        return QVariant(short(unzigzag(getVarint(p))));
    case tagUShort:
        return QVariant(ushort(getVarint(p)));
    case tagInt:
        return QVariant(int(unzigzag(getVarint(p))));
    case tagUInt:
        return QVariant(uint(getVarint(p)));
    case tagLongLong:
        return QVariant(qlonglong(unzigzag(getVarint(p))));
    case tagULongLong:
        return QVariant(qulonglong(getVarint(p)));
    case tagDouble: {
        double d;
        // Copied rather than read through a double pointer, because a cell can start at any
        // address, aligned or not.
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return QVariant(d);
    }
    case tagWholeDouble:
        return QVariant(double(unzigzag(getVarint(p))));
    case tagLatin1: {
        const qsizetype n = qsizetype(getVarint(p));
        // p must be past the text before the return, as the caller goes on from there to the next
        // cell; the text is then taken from p - n.
        p += n;
        return QVariant(QString::fromLatin1(p - n, n));
    }
    case tagUtf16: {
        const qsizetype n = qsizetype(getVarint(p));
        QString text(n, Qt::Uninitialized);
        std::memcpy(text.data(), p, size_t(2 * n));
        p += 2 * n;
        return QVariant(text);
    }
    case tagByteArray: {
        const qsizetype n = qsizetype(getVarint(p));
        p += n;
        return QVariant(QByteArray(p - n, n));
    }
    case tagDate:
        return QVariant(getDay(p));
    default:
        // The three date-time tags go on below, where they share the day and the millisecond.
        break;
    }
    // Day, then millisecond, then offset: each call moves p, so these must stay separate
    // statements in the order of writing.
    const QDate date = getDay(p);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(getVarint(p)));
    switch (tag) {
    case tagUtcDateTime:
        return QVariant(QDateTime(date, time, Qt::UTC));
    case tagOffsetDateTime:
        return QVariant(QDateTime(date, time, Qt::OffsetFromUTC, int(unzigzag(getVarint(p)))));
    default:
        return QVariant(QDateTime(date, time));
    }
}

QVariant TPacketRows::value(int row, int column) const
{
    const char *p = cell(row, column);
    return read(p);
}

QVector<QVariant> TPacketRows::values(int row) const
{
    QVector<QVariant> result;
    result.reserve(m_columnCount);
    // One pass over the row: each read leaves p at the next cell, so no cell is walked twice.
    const char *p = m_bytes.constData() + m_offsets.at(row);
    for (int column = 0; column < m_columnCount; ++column)
        result.append(read(p));
    return result;
}

qsizetype TPacketRows::byteSize() const
{
    // Counts the room reserved, not just used, so squeeze lowers it. What the values kept aside
    // hold outside their QVariant is not included.
    return m_bytes.capacity() + m_offsets.capacity() * qsizetype(sizeof(qsizetype))
           + m_aside.capacity() * qsizetype(sizeof(QVariant));
}
