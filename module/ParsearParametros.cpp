// Filter-parameter parser of the load. The scan follows the host's algorithm
// step by step, with one change of representation: the rest R of the text is
// kept as a window [begin, end) over the original instead of a shrinking copy.
// That is exact because every step of a pass removes a prefix of R:
//  - T gathers the characters of R from position 1 up to the current one, and
//    a pass ends at its first blank or quote, so T is always a prefix of R and
//    "the first occurrence of T" starts at position 1;
//  - the quote step removes the first character and then everything up to the
//    closing quote;
//  - Trim only moves the two ends inwards.
// For the same reason Trim(T) = Trim(R) holds exactly when T has reached the
// last character of R above code 32 (T never holds a quote and Trim(R) does
// whenever R has one), which keeps a pass linear instead of cubic.

#include "ParsearParametros.h"

#include "HostGlobals.h"
#include "InputLimits.h"
#include "SysUtils.h"

#include <QStringList>
#include <QStringView>
#include <memory>

namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kQuote = u'"';

// "AND" at the start, with only the ASCII letters a to z turned into capitals.
bool beginsWithAnd(const QString &item)
{
    if (item.size() < 3)
        return false;
    static constexpr char16_t kAnd[] = u"AND";
    for (int k = 0; k < 3; ++k) {
        char16_t c = item[k].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != kAnd[k])
            return false;
    }
    return true;
}

} // namespace

void ParsearParametros(QString &pStParHpv)
{
    auto items = std::make_unique<QStringList>();
    QStringList &list = *items;
    Globals().gSlParams = std::move(items);

    if (pStParHpv.size() > InputLimits::kMaxHostText) {
        pStParHpv.clear();
        return;
    }

    const QString text = pStParHpv;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype begin = 0;              // R = text[begin, end)
    qsizetype end = text.size();

    auto trimRest = [&] {
        while (begin < end && IsTrimmable(units[begin]))
            ++begin;
        while (end > begin && IsTrimmable(units[end - 1]))
            --end;
    };
    auto restIsBlank = [&] { return Trim(QStringView(units + begin, end - begin)).isEmpty(); };

    while (!restIsBlank()) {
        // 0-based index, within the text, of R's last character above code 32.
        qsizetype lastSignificant = end - 1;
        while (IsTrimmable(units[lastSignificant]))
            --lastSignificant;

        for (qsizetype i = begin; i < end; ++i) {
            const char16_t c = units[i];
            if (c == kBlank) {
                // T is R's characters before this blank.
                list << Trim(QStringView(units + begin, i - begin)).toString();
                begin = i;
                trimRest();
                break;
            }
            if (c != kQuote && i >= lastSignificant) {
                // T holds the rest of the text.
                list << Trim(QStringView(units + begin, i + 1 - begin)).toString();
                begin = i + 1;
                trimRest();
                break;
            }
            if (c == kQuote) {
                ++begin;   // R loses its first character, whatever it is
                qsizetype q = begin;
                while (q < end && units[q] != kQuote)
                    ++q;
                if (q < end) {
                    list << Trim(QStringView(units + begin, q - begin)).toString();
                    begin = q + 1;
                } else {
                    list << QString();
                }
                trimRest();
                break;
            }
        }
    }

    QString clause;
    for (const QString &item : list)
        if (beginsWithAnd(item))
            clause = item;
    pStParHpv = clause;
}
