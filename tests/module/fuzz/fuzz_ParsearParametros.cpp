// libFuzzer target of the filter-parameter parser and of the condition
// clause it yields, read as the master form reads it. It checks that the
// parser ends and stays inside the text on any input, that texts past the
// 16-bit limit are refused whole, and, on short inputs, that its results equal
// those of a literal transcription of the host's algorithm (copies of R, Pos
// and Delete, a 16-bit loop count), which is too slow for long texts; and that
// the clause is either accepted or refused with the framework's error, however
// deeply it nests.
//
// Input: the first byte chooses the reading of the rest: UTF-16LE when its
// low bits are 3, Latin-1 otherwise. When its high nibble is F the text is
// repeated up to 32,760 + (low nibble) code units, around the limit. When it
// is E the text is repeated inside one quoted item "AND ..." of that length,
// so that a short "(", "[" or "NOT " becomes a clause nested thousands deep.

#include "Exception.h"
#include "HostGlobals.h"
#include "ParsearParametros.h"
#include "TConditionClause.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

QString trimRef(const QString &s)
{
    int first = 0;
    int last = int(s.size());
    while (first < last && s[first].unicode() <= 32)
        ++first;
    while (last > first && s[last - 1].unicode() <= 32)
        --last;
    return s.mid(first, last - first);
}

void referenceParse(QString &r, QStringList &list)
{
    while (!trimRef(r).isEmpty()) {
        QString t;
        const int16_t n = int16_t(r.size());
        for (int16_t i = 1; i <= n; ++i) {
            const QChar c = r[i - 1];
            if (c != u' ' && c != u'"')
                t += c;
            if (c == u' ' || trimRef(t) == trimRef(r)) {
                list << trimRef(t);
                if (!t.isEmpty()) {
                    const int p = int(r.indexOf(t)) + 1;
                    if (p > 0)
                        r.remove(p - 1, t.size());
                }
                r = trimRef(r);
                break;
            }
            if (c == u'"') {
                r.remove(0, 1);
                const int q = int(r.indexOf(u'"')) + 1;
                list << trimRef(q > 1 ? r.left(q - 1) : QString());
                r = r.mid(q);
                r = trimRef(r);
                break;
            }
        }
    }
    QString clause;
    for (const QString &item : list) {
        QString head = item.left(3);
        for (QChar &c : head)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        if (head == QStringLiteral("AND"))
            clause = item;
    }
    r = clause;
}

// A text of target code units made of piece repeated after head and before tail.
QString repeatedUpTo(const QString &head, QString piece, const QString &tail, qsizetype target)
{
    if (piece.isEmpty())
        piece = QStringLiteral("a");
    QString text = head;
    while (text.size() < target - tail.size())
        text += piece;
    return text.left(target - tail.size()) + tail;
}

// The columns of the request query that a clause may name.
const QStringList kColumns{QStringLiteral("A.CAS_CONT"), QStringLiteral("A.COD_EMPL"),
                           QStringLiteral("A.EST_SOLI"), QStringLiteral("B.COD_RESP"),
                           QStringLiteral("E.NOM_EMPL")};

[[noreturn]] void fail(const char *what, const QString &input)
{
    std::fprintf(stderr, "%s (input of %lld units)\n", what, static_cast<long long>(input.size()));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype restSize = qsizetype(size - 1);
    QString text = (mode & 3) == 3
        ? QString(reinterpret_cast<const QChar *>(rest), restSize / 2)
        : QString::fromLatin1(rest, restSize);
    const qsizetype target = 32760 + (mode & 0x0F);
    if ((mode & 0xF0) == 0xF0)
        text = repeatedUpTo(QString(), text, QString(), target);
    else if ((mode & 0xF0) == 0xE0)
        text = repeatedUpTo(QStringLiteral("\"AND "), text, QStringLiteral("\""), target);

    const QString input = text;
    ParsearParametros(text);
    const QStringList &items = *Globals().gSlParams;

    if (input.size() > 32767) {
        if (!items.isEmpty() || !text.isEmpty())
            fail("a text past the limit was parsed", input);
        return 0;
    }
    if (!text.isEmpty() && !items.contains(text))
        fail("the clause is not one of the items", input);
    try {
        TConditionClause::Parse(text, kColumns);
    } catch (const Exception &) {
        // refused with the framework's message: what a bad clause must get
    }
    if (input.size() <= 256) {
        QString expected = input;
        QStringList expectedItems;
        referenceParse(expected, expectedItems);
        if (items != expectedItems || text != expected)
            fail("differs from the host's algorithm", input);
    }
    return 0;
}
