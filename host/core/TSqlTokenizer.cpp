/*
 * Cuts SQL text into tokens without dropping a character, so that joining their texts gives the
 * input again. tokenize chooses the kind from the current character and the one after it, and
 * splitStatements rebuilds statements from the result. Quoted text and comments are single tokens,
 * which keeps a semicolon inside them from ending a statement.
 */
#include "TSqlTokenizer.h"

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Index just past a quoted run starting at i (quote doubled inside = escaped);
// an unterminated one runs to the end of the text.
qsizetype skipQuoted(const QString &s, qsizetype i, QChar quote)
{
    ++i;
    while (i < s.size()) {
        if (s.at(i) == quote) {
            // In 'a''b' the quote at index 2 is followed by another, so the scan goes on at 4 and
            // the closing quote at 5 gives 6.
            if (i + 1 < s.size() && s.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

} // namespace

// Quoted identifiers and strings never match, even when they spell the word.
bool TSqlToken::isWord(QLatin1StringView word) const
{
    return kind == Identifier && text.compare(word, Qt::CaseInsensitive) == 0;
}

QList<TSqlToken> TSqlTokenizer::tokenize(const QString &s)
{
    QList<TSqlToken> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Takes the text from i up to end and moves i there. Each branch passes an end beyond i, so
    // the loop always advances.
    auto add = [&](TSqlToken::Kind kind, qsizetype end) {
        tokens.append(TSqlToken{kind, s.mid(i, end - i)});
        i = end;
    };
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        qsizetype j = i + 1;
        if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            add(TSqlToken::Space, j);
        } else if (c == u'-' && next == u'-') {
            while (j < n && s.at(j) != u'\n')
                ++j;
            add(TSqlToken::Comment, j);
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = s.indexOf(QLatin1StringView("*/"), i + 2);
            add(TSqlToken::Comment, close < 0 ? n : close + 2);
        } else if (c == u'\'') {
            add(TSqlToken::String, skipQuoted(s, i, c));
        } else if (c == u'"') {
            add(TSqlToken::QuotedIdentifier, skipQuoted(s, i, c));
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            while (j < n && (s.at(j).isDigit() || s.at(j) == u'.'))
                ++j;
            // An exponent is taken only if a digit follows: "1e-3" is one number, while "12em"
            // gives the number 12 and the identifier "em".
            if (j < n && (s.at(j) == u'e' || s.at(j) == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (s.at(k) == u'+' || s.at(k) == u'-'))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    j = k;
                    while (j < n && s.at(j).isDigit())
                        ++j;
                }
            }
            add(TSqlToken::Number, j);
        } else if (isIdentStart(c)) {
            while (j < n && isIdentPart(s.at(j)))
                ++j;
            add(TSqlToken::Identifier, j);
        } else if (c == u':' && isIdentStart(next)) {
            while (j < n && isIdentPart(s.at(j)))
                ++j;
            add(TSqlToken::Marker, j);
        } else if ((c == u':' && next == u':') || (c == u'|' && next == u'|')) {
            // Kept as a pair, or the second colon of "a::int" would start a marker ":int".
            add(TSqlToken::Punctuation, i + 2);
        } else {
            add(TSqlToken::Punctuation, j);
        }
    }
    return tokens;
}

QStringList TSqlTokenizer::splitStatements(const QString &script)
{
    QStringList statements;
    QString current;
    bool meaningful = false;
    for (const TSqlToken &t : tokenize(script)) {
        if (t.isPunct(u';')) {
            if (meaningful)
                statements.append(current);
            current.clear();
            meaningful = false;
            continue;
        }
        current += t.text;
        // A piece holding only trivia is not returned, but trivia beside other tokens stays in the
        // text: "a; b" gives "a" and " b".
        meaningful = meaningful || !t.isTrivia();
    }
    if (meaningful)
        statements.append(current);
    return statements;
}
