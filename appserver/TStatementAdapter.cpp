/*
 * Splits a statement into tokens, refuses it when its parentheses go too deep, and writes the
 * tokens back with the driver's text in place of the constructs that differ between databases.
 * adapt() runs these steps, then walks the same tokens again for the facts by which callers judge
 * the statement. rewrite() handles a range of tokens and calls itself for the arguments of CONCAT,
 * adding to one shared marker list, so placeholder numbers run on through nested calls.
 */
#include "TStatementAdapter.h"

#include "Exception.h"
#include "InputLimits.h"
#include "TDbDriver.h"
#include "TSqlTokenizer.h"

namespace {

// Index of the first token from i on (before end) that is not blank or comment; end if none.
qsizetype nextSignificant(const QList<TSqlToken> &tokens, qsizetype i, qsizetype end)
{
    while (i < end && tokens.at(i).isTrivia())
        ++i;
    return i;
}

// Looks left of i, leaving out i itself. Gives begin - 1 when nothing is found, so the caller must
// compare the result with begin before using it as an index.
qsizetype previousSignificant(const QList<TSqlToken> &tokens, qsizetype i, qsizetype begin)
{
    --i;
    while (i >= begin && tokens.at(i).isTrivia())
        --i;
    return i;
}

// Index of the ")" closing the "(" at open, or end when it is not closed.
qsizetype matchingParen(const QList<TSqlToken> &tokens, qsizetype open, qsizetype end)
{
    int depth = 0;
    for (qsizetype i = open; i < end; ++i) {
        if (tokens.at(i).isPunct(u'('))
            ++depth;
        else if (tokens.at(i).isPunct(u')') && --depth == 0)
            return i;
    }
    return end;
}

// The rewrite recurses into the arguments of CONCAT and looks for the end of
// each call, so a statement nested too deeply is refused before either can
// exhaust the stack or take quadratic time.
void checkNesting(const QList<TSqlToken> &tokens)
{
    int depth = 0;
    for (const TSqlToken &t : tokens) {
        if (t.isPunct(u'(') && ++depth > InputLimits::kMaxNesting)
            throw EDatabaseError(QStringLiteral("La sentencia anida más de %1 niveles de paréntesis.")
                                     .arg(InputLimits::kMaxNesting));
        // A stray closing parenthesis is not counted: a negative depth would let extra levels pass
        // the limit.
        if (t.isPunct(u')') && depth > 0)
            --depth;
    }
}

} // namespace

TStatementAdapter::TStatementAdapter(const TDbDriver &driver)
    : m_driver(driver)
{
}

TAdaptedStatement TStatementAdapter::adapt(const QString &statement) const
{
    const QList<TSqlToken> tokens = TSqlTokenizer::tokenize(statement);
    checkNesting(tokens);
    TAdaptedStatement result;
    result.text = rewrite(tokens, 0, tokens.size(), result.markers);

    QStringList words;
    bool afterSemicolon = false;
    for (const TSqlToken &t : tokens) {
        if (t.isTrivia())
            continue;
        // One trailing semicolon is accepted; a further token that is not blank or comment, even a
        // second semicolon, marks several statements.
        if (afterSemicolon) {
            result.severalStatements = true;
            break;
        }
        if (t.isPunct(u';')) {
            afterSemicolon = true;
            continue;
        }
        // Leading parentheses are passed over, so (SELECT A FROM T) still gives SELECT as its
        // first word.
        if (words.isEmpty() && t.isPunct(u'('))
            continue;
        if (words.isEmpty() && t.kind == TSqlToken::Identifier)
            result.firstWord = t.text.toUpper();
        if (words.size() < 3)
            words.append(t.text.toUpper());
    }
    result.summary = words.join(u' ');
    return result;
}

QString TStatementAdapter::rewrite(const QList<TSqlToken> &tokens, qsizetype begin, qsizetype end,
                                   QStringList &markers) const
{
    QString out;
    for (qsizetype i = begin; i < end; ++i) {
        const TSqlToken &t = tokens.at(i);
        if (t.kind == TSqlToken::Marker) {
            // The name is added first, so positions count from 1: A = :X OR B = :X gives the names
            // X, X and the positions 1, 2.
            markers.append(t.text.mid(1));
            out += m_driver.placeholder(int(markers.size()));
            continue;
        }
        if (t.kind != TSqlToken::Identifier) {
            out += t.text;
            continue;
        }
        // A name after a dot is a column or table name, whatever it spells.
        const qsizetype before = previousSignificant(tokens, i, begin);
        if (before >= begin && tokens.at(before).isPunct(u'.')) {
            out += t.text;
            continue;
        }
        const qsizetype after = nextSignificant(tokens, i + 1, end);
        const bool call = after < end && tokens.at(after).isPunct(u'(');
        const bool qualifier = after < end && tokens.at(after).isPunct(u'.');

        if (t.isWord(QLatin1StringView("SYSDATE")) && !call && !qualifier) {
            out += m_driver.sysdate();
            continue;
        }
        // Only SYSDATE as the sole argument is folded. TRUNC(SYSDATE, 'MM') has no closing
        // parenthesis right after SYSDATE, so TRUNC is copied and the SYSDATE inside is replaced
        // on its own.
        if (t.isWord(QLatin1StringView("TRUNC")) && call) {
            const qsizetype arg = nextSignificant(tokens, after + 1, end);
            const qsizetype close = arg < end ? nextSignificant(tokens, arg + 1, end) : end;
            if (arg < end && tokens.at(arg).isWord(QLatin1StringView("SYSDATE")) && close < end
                && tokens.at(close).isPunct(u')')) {
                out += m_driver.truncSysdate();
                i = close;
                continue;
            }
        }
        if (t.isWord(QLatin1StringView("CONCAT")) && call) {
            const qsizetype close = matchingParen(tokens, after, end);
            if (close < end) {
                QStringList args;
                int depth = 0;
                qsizetype argBegin = after + 1;
                // Depth counts only parentheses inside the call, so a comma at depth 0 ends an
                // argument, and the call's own closing parenthesis ends the last. CONCAT(F(A, B),
                // C) gives two arguments, F(A, B) and C.
                for (qsizetype k = after + 1; k <= close; ++k) {
                    const TSqlToken &a = tokens.at(k);
                    if (a.isPunct(u'('))
                        ++depth;
                    else if (a.isPunct(u')') && depth > 0)
                        --depth;
                    else if ((a.isPunct(u',') && depth == 0) || k == close) {
                        args.append(rewrite(tokens, argBegin, k, markers).trimmed());
                        argBegin = k + 1;
                    }
                }
                // Folds from the left: a, b, c become concat(concat(a, b), c). A single argument
                // has nothing to join, so the call is written back around its rewritten argument.
                QString folded = args.value(0);
                for (qsizetype a = 1; a < args.size(); ++a)
                    folded = m_driver.concat(folded, args.at(a));
                out += args.size() < 2 ? t.text + u'(' + folded + u')' : folded;
                i = close;
                continue;
            }
        }
        out += t.text;
    }
    return out;
}
