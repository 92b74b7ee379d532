// Texts are read by position: the generic date parser costs more than the
// rest of a row, and lists read thousands of them.

#include "NaiveDateTime.h"

namespace {

// Digits at [at, at + count) as a number; -1 when any is missing or not a digit.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// How many digits start at at.
qsizetype digitRun(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    return end - at;
}

// Whether text from at is a written offset: "Z", or a sign and hours with
// optional minutes (and seconds), with or without colons.
bool isOffset(QStringView text, qsizetype at)
{
    const QStringView rest = text.mid(at);
    if (rest == u"Z")
        return true;
    if (rest.isEmpty() || (rest[0] != u'+' && rest[0] != u'-'))
        return false;
    qsizetype i = 1;
    for (int group = 0; group < 3 && i < rest.size(); ++group) {
        if (group > 0 && rest[i] == u':')
            ++i;
        if (digitsAt(rest, i, 2) < 0)
            return false;
        i += 2;
    }
    return i == rest.size() && i >= 3;
}

// The time of day from at ("HH:MM[:SS[.f]]" and an optional offset);
// invalid when the text is not of that form.
QTime timeAt(QStringView t, qsizetype at)
{
    const int hour = digitsAt(t, at, 2), minute = digitsAt(t, at + 3, 2);
    if (hour < 0 || minute < 0 || t[at + 2] != u':')
        return {};
    qsizetype end = at + 5;
    int second = 0, msec = 0;
    if (end < t.size() && t[end] == u':') {
        second = digitsAt(t, end + 1, 2);
        if (second < 0)
            return {};
        end += 3;
        if (end < t.size() && t[end] == u'.') {
            const qsizetype digits = digitRun(t, end + 1);
            if (digits < 1 || digits > 6)
                return {};
            const int kept = int(qMin<qsizetype>(digits, 3));
            static constexpr int scale[] = {1, 100, 10, 1};
            msec = digitsAt(t, end + 1, kept) * scale[kept];
            end += 1 + digits;
        }
    }
    if (end < t.size() && !isOffset(t, end))
        return {};
    return QTime(hour, minute, second, msec);
}

} // namespace

QDateTime NaiveDateTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime ToNaive(const QDateTime &value)
{
    if (value.timeSpec() == Qt::UTC || !value.isValid())
        return value;
    return NaiveDateTime(value.date(), value.time());
}

QDateTime NaiveNow()
{
    return ToNaive(QDateTime::currentDateTime());
}

QDateTime NaiveFromText(QStringView t)
{
    const int year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    if (year >= 0 && month >= 0 && day >= 0 && t[4] == u'-' && t[7] == u'-') {
        const QDate date(year, month, day);
        if (t.size() == 10 && date.isValid())
            return NaiveDateTime(date);
        if (t.size() > 10 && (t[10] == u' ' || t[10] == u'T')) {
            const QTime time = timeAt(t, 11);
            if (date.isValid() && time.isValid())
                return NaiveDateTime(date, time);
        }
    }
    return ToNaive(QDateTime::fromString(t.toString(), Qt::ISODateWithMs));
}
