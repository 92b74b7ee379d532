/*
 * Reads a filter clause and rebuilds it as a parenthesised SQL condition, in which columns appear
 * as the query spells them and values become named parameters. tokenize cuts the text up, then
 * TConditionParser walks the tokens with one shared position and adds to m_params as it meets
 * literals. A clause it cannot read ends in an exception, with no partial result. The statement
 * helpers use TSqlTokenizer's tokens instead: SelectListColumns draws the plain columns out of a
 * select list, and AppendCondition joins a condition to the statement's WHERE.
 */
#include "TConditionClause.h"
#include "Exception.h"
#include "InputLimits.h"
#include "SysUtils.h"
#include "TSqlTokenizer.h"

#include <optional>

namespace {

enum class Tok { Name, Number, Text, Op, LParen, RParen, Comma, Dot, Minus, End };

struct Token
{
    Tok kind;
    QString text;   // as written; for Text the value with quotes undone
    qsizetype pos;  // 1-based position in the clause
};

// Being noreturn, this and refuse can end a branch of a function that returns a value, as
// parsePredicate does.
[[noreturn]] void refuseClause(const QString &reason)
{
    throw Exception(QStringLiteral("No se puede aplicar la condición del filtro: %1.").arg(reason));
}

[[noreturn]] void refuse(const QString &what, qsizetype pos)
{
    refuseClause(QStringLiteral("no se entiende %1 (posición %2)").arg(what).arg(pos));
}

// The clause's own words; a statement's are TSqlTokenizer's.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // The limit of 128 keeps names to ASCII; an accented letter outside quotes is refused as an
    // unknown character.
    auto isNameStart = [](QChar c) { return c.unicode() < 128 && (c.isLetter() || c == u'_'); };
    auto isNamePart = [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_'); };
    while (i < n) {
        const QChar c = s[i];
        if (IsTrimmable(c.unicode())) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (isNameStart(c)) {
            while (i < n && isNamePart(s[i]))
                ++i;
            out.append({Tok::Name, s.mid(start, i - start), start + 1});
        } else if (c.isDigit() && c.unicode() < 128) {
            while (i < n && s[i].isDigit() && s[i].unicode() < 128)
                ++i;
            // The point belongs to the number only when a digit follows: "2.5" is one token, while
            // "2." gives a number and a Dot, which the parser then refuses.
            if (i + 1 < n && s[i] == u'.' && s[i + 1].isDigit() && s[i + 1].unicode() < 128) {
                ++i;
                while (i < n && s[i].isDigit() && s[i].unicode() < 128)
                    ++i;
            }
            // A number running into a name is an error, not two tokens: "12AB" is refused, quoting
            // "12A".
            if (i < n && isNameStart(s[i]))
                refuse(QStringLiteral("«%1»").arg(s.mid(start, i - start + 1)), start + 1);
            out.append({Tok::Number, s.mid(start, i - start), start + 1});
        } else if (c == u'\'') {
            QString value;
            ++i;
            for (;;) {
                if (i >= n)
                    refuse(QStringLiteral("un texto sin cerrar"), start + 1);
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives the
                    // value it's. A single one closes it.
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            out.append({Tok::Text, value, start + 1});
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            ++i;
            if (i < n && (s[i] == u'=' || (c == u'<' && s[i] == u'>')))
                ++i;
            const QString op = s.mid(start, i - start);
            if (op == QLatin1String("!"))
                refuse(QStringLiteral("«!»"), start + 1);
            out.append({Tok::Op, op, start + 1});
        } else if (c == u'(') {
            // ++i steps past the character and also yields its 1-based position, so this needs no
            // start + 1.
            out.append({Tok::LParen, c, ++i});
        } else if (c == u')') {
            out.append({Tok::RParen, c, ++i});
        } else if (c == u',') {
            out.append({Tok::Comma, c, ++i});
        } else if (c == u'.') {
            out.append({Tok::Dot, c, ++i});
        } else if (c == u'-') {
            out.append({Tok::Minus, c, ++i});
        } else {
            refuse(QStringLiteral("«%1»").arg(c), start + 1);
        }
    }
    // The closing End token guarantees a last element for peek and take to stop at, and its
    // position lets an error point just past the clause.
    out.append({Tok::End, QString(), n + 1});
    return out;
}

// A statement's tokens without blanks and comments.
QList<TSqlToken> significantTokens(const QString &statement)
{
    QList<TSqlToken> tokens = TSqlTokenizer::tokenize(statement);
    // SelectListColumns recognises a column by its count of tokens, so blanks and comments must
    // not be among them.
    tokens.removeIf([](const TSqlToken &t) { return t.isTrivia(); });
    return tokens;
}

bool isKeyword(const Token &t, const char *word)
{
    // The kind is checked too, so the quoted text 'AND' is never taken for the keyword.
    return t.kind == Tok::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

// Recursive descent over the tokens; renders while it parses. The clause
// comes from outside, so its length and the depth of the recursion are
// bounded before they can exhaust the stack.
class TConditionParser
{
public:
    // checkedLength wraps the argument so that an overlong clause is refused before any of it is
    // tokenized.
    TConditionParser(const QString &clause, const QStringList &columns, const QString &prefix)
        : m_tokens(tokenize(checkedLength(clause))), m_columns(columns), m_prefix(prefix)
    {
    }

    TConditionClause parse()
    {
        TConditionClause result;
        // A leading AND is dropped: "AND A = 1" reads like "A = 1". A blank clause gives an empty
        // result, but AND with nothing after it is refused.
        if (isKeyword(peek(), "AND"))
            ++m_at;
        if (peek().kind == Tok::End) {
            if (m_at == 0)
                return result;
            refuse(QStringLiteral("una condición vacía"), peek().pos);
        }
        // The outer parentheses hold an OR together when the condition is later joined to another
        // with AND.
        result.m_sql = QLatin1Char('(') + parseOr() + QLatin1Char(')');
        // parseOr stops at the first token it cannot use, so leftovers such as the B in "A = 1 B"
        // must be caught here.
        if (peek().kind != Tok::End)
            refuse(describe(peek()), peek().pos);
        result.m_params = m_params;
        return result;
    }

private:
    // One level of parentheses or NOT for as long as it lives.
    class TNestingLevel
    {
    public:
        TNestingLevel(int &depth, qsizetype pos) : m_depth(depth)
        {
            // The 200th open level is accepted and the 201st refused. A throw here skips the
            // destructor and leaves the count raised, which does not matter because the exception
            // ends the whole parse.
            if (++m_depth > InputLimits::kMaxNesting)
                refuseClause(QStringLiteral("anida más de %1 niveles de paréntesis o NOT (posición %2)")
                                 .arg(InputLimits::kMaxNesting)
                                 .arg(pos));
        }
        ~TNestingLevel() { --m_depth; }
        // A copy would lower the shared count twice.
        TNestingLevel(const TNestingLevel &) = delete;
        TNestingLevel &operator=(const TNestingLevel &) = delete;

    private:
        int &m_depth;
    };

    // Static because it runs in the initialiser list, before the parser's members exist.
    static const QString &checkedLength(const QString &clause)
    {
        if (clause.size() > InputLimits::kMaxHostText)
            refuseClause(QStringLiteral("tiene %1 caracteres y no puede pasar de %2")
                             .arg(clause.size())
                             .arg(InputLimits::kMaxHostText));
        return clause;
    }

    const Token &peek(qsizetype ahead = 0) const
    {
        // Looking past the end keeps returning the End token. The reference stays valid as m_at
        // moves, since the token list does not change after construction.
        return m_tokens[qMin(m_at + ahead, m_tokens.size() - 1)];
    }
    const Token &take() { return m_tokens[qMin(m_at++, m_tokens.size() - 1)]; }

    static QString describe(const Token &t)
    {
        if (t.kind == Tok::End)
            return QStringLiteral("el final de la condición");
        if (t.kind == Tok::Text)
            return QStringLiteral("el texto '%1'").arg(t.text);
        return QStringLiteral("«%1»").arg(t.text);
    }

    void expectKeyword(const char *word)
    {
        if (!isKeyword(peek(), word))
            refuse(describe(peek()), peek().pos);
        ++m_at;
    }

    void expect(Tok kind)
    {
        if (peek().kind != kind)
            refuse(describe(peek()), peek().pos);
        ++m_at;
    }

    // The three levels set the precedence: OR binds loosest, then AND, then NOT. In "A = 1 OR B =
    // 2 AND C = 3", parseAnd gathers the last two comparisons before OR joins them to the first.
    QString parseOr()
    {
        QString sql = parseAnd();
        while (isKeyword(peek(), "OR")) {
            ++m_at;
            sql += QStringLiteral(" OR ") + parseAnd();
        }
        return sql;
    }

    QString parseAnd()
    {
        QString sql = parseNot();
        while (isKeyword(peek(), "AND")) {
            ++m_at;
            sql += QStringLiteral(" AND ") + parseNot();
        }
        return sql;
    }

    QString parseNot()
    {
        if (isKeyword(peek(), "NOT")) {
            // take() consumes the word and gives the position for the error. The level must stay a
            // named local: it has to live through the recursive call, or a long run of NOTs would
            // never be counted as deep.
            const TNestingLevel level(m_depth, take().pos);
            return QStringLiteral("NOT ") + parseNot();
        }
        if (peek().kind == Tok::LParen) {
            const TNestingLevel level(m_depth, take().pos);
            // Starts again at the loosest level, so a whole OR expression may stand inside. The
            // parentheses are written back to keep the grouping.
            QString inner = parseOr();
            expect(Tok::RParen);
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        return parsePredicate();
    }

    QString parsePredicate()
    {
        // Every predicate begins with a column, so "1 = A" is refused. What follows the column
        // picks the form.
        const QString column = parseColumn();
        const Token &t = peek();
        if (t.kind == Tok::Op) {
            ++m_at;
            // The two spellings of "not equal" go out as the standard SQL one.
            const QString op = t.text == QLatin1String("!=") ? QStringLiteral("<>") : t.text;
            return column + QLatin1Char(' ') + op + QLatin1Char(' ') + parseLiteral();
        }
        if (isKeyword(t, "IS")) {
            ++m_at;
            bool negated = false;
            if (isKeyword(peek(), "NOT")) {
                ++m_at;
                negated = true;
            }
            expectKeyword("NULL");
            return column + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        QString negation;
        // This NOT belongs to the IN, LIKE or BETWEEN that must follow; with anything else after
        // it, the refusal at the end applies.
        if (isKeyword(t, "NOT")) {
            ++m_at;
            negation = QStringLiteral(" NOT");
        }
        if (isKeyword(peek(), "IN")) {
            ++m_at;
            expect(Tok::LParen);
            // The first literal is read unconditionally, so an empty "IN ()" is refused.
            QStringList items{parseLiteral()};
            while (peek().kind == Tok::Comma) {
                ++m_at;
                items << parseLiteral();
            }
            expect(Tok::RParen);
            return column + negation + QStringLiteral(" IN (") + items.join(QStringLiteral(", "))
                   + QLatin1Char(')');
        }
        if (isKeyword(peek(), "LIKE")) {
            ++m_at;
            return column + negation + QStringLiteral(" LIKE ") + parseLiteral();
        }
        if (isKeyword(peek(), "BETWEEN")) {
            ++m_at;
            const QString low = parseLiteral();
            // This AND is consumed here, so parseAnd does not take it for a conjunction: in "A
            // BETWEEN 1 AND 5 AND B = 2" only the second AND joins two predicates.
            expectKeyword("AND");
            const QString high = parseLiteral();
            return column + negation + QStringLiteral(" BETWEEN ") + low + QStringLiteral(" AND ") + high;
        }
        refuse(describe(peek()), peek().pos);
    }

    // A column of the query, returned in the query's own qualified spelling.
    QString parseColumn()
    {
        const Token first = take();
        if (first.kind != Tok::Name)
            refuse(describe(first), first.pos);
        QString written = first.text;
        if (peek().kind == Tok::Dot) {
            ++m_at;
            const Token second = take();
            if (second.kind != Tok::Name)
                refuse(describe(second), second.pos);
            written += QLatin1Char('.') + second.text;
        }
        std::optional<QString> match;
        // The loop runs through all columns instead of stopping at the first match, to find
        // ambiguity: a bare NAME matches both T1.NAME and T2.NAME and is refused, while T1.NAME
        // picks one. The same column listed twice is no conflict.
        for (const QString &column : m_columns) {
            const bool qualifiedMatch = column.compare(written, Qt::CaseInsensitive) == 0;
            const bool bareMatch = !written.contains(QLatin1Char('.'))
                && column.section(QLatin1Char('.'), -1).compare(written, Qt::CaseInsensitive) == 0;
            if (qualifiedMatch || bareMatch) {
                if (match && *match != column)
                    refuse(QStringLiteral("la columna ambigua «%1»").arg(written), first.pos);
                match = column;
            }
        }
        if (!match)
            refuse(QStringLiteral("la columna «%1»").arg(written), first.pos);
        // The query's spelling is returned, so the clause's own text for a column never reaches
        // the SQL.
        return *match;
    }

    // Moves the value into m_params and returns just its placeholder: with the prefix "p", "A = 5
    // OR A = 7" yields :p1 and :p2, holding 5 and 7. Names are refused here, so a column cannot be
    // compared with another column or with NULL.
    QString parseLiteral()
    {
        bool negative = false;
        if (peek().kind == Tok::Minus) {
            ++m_at;
            negative = true;
        }
        const Token t = take();
        QVariant value;
        if (t.kind == Tok::Number) {
            // The sign is joined before conversion, so the smallest 64-bit integer still fits.
            // Text that is no 64-bit integer, such as "2.5" or a longer number, becomes a double.
            const QString digits = (negative ? QStringLiteral("-") : QString()) + t.text;
            bool ok = false;
            const qlonglong whole = digits.toLongLong(&ok);
            value = ok ? QVariant(whole) : QVariant(digits.toDouble());
        } else if (t.kind == Tok::Text && !negative) {
            value = t.text;
        } else {
            refuse(describe(t), t.pos);
        }
        // Numbered from the count so far, so names follow the order of the literals and do not
        // repeat within a clause.
        const QString name = m_prefix + QString::number(m_params.size() + 1);
        m_params.append({name, value});
        return QLatin1Char(':') + name;
    }

    QList<Token> m_tokens;
    qsizetype m_at = 0;
    int m_depth = 0;   // NOT and parentheses around the current token
    QStringList m_columns;
    QString m_prefix;
    QList<QPair<QString, QVariant>> m_params;
};

TConditionClause TConditionClause::Parse(const QString &clause, const QStringList &columns,
                                         const QString &paramPrefix)
{
    return TConditionParser(clause, columns, paramPrefix).parse();
}

QStringList TConditionClause::SelectListColumns(const QString &selectStatement)
{
    // Items are split at the commas outside parentheses up to the FROM of
    // the outer SELECT; sub-selects and other expressions yield no column.
    const QList<TSqlToken> tokens = significantTokens(selectStatement);
    QStringList columns;
    qsizetype i = 0;
    while (i < tokens.size() && !tokens[i].isWord(QLatin1StringView("SELECT")))
        ++i;
    // Steps past SELECT. If there was none, i is now beyond the end, the loop does not run and the
    // list is empty.
    ++i;
    qsizetype itemStart = i;
    int depth = 0;
    // Goes one past the last token so that the end of the text also closes an item, when no FROM
    // follows. atEnd is tested before each access to tokens[i].
    for (; i <= tokens.size(); ++i) {
        const bool atEnd = i == tokens.size();
        if (!atEnd && tokens[i].isPunct(u'('))
            ++depth;
        else if (!atEnd && tokens[i].isPunct(u')'))
            --depth;
        const bool comma = !atEnd && tokens[i].isPunct(u',');
        // At depth 0 only, so the commas of a function call and the FROM of a sub-select do not
        // end an item.
        const bool itemEnds = depth == 0 && (atEnd || comma || tokens[i].isWord(QLatin1StringView("FROM")));
        if (!itemEnds)
            continue;
        // Exactly name, dot, name counts as a column: "SELECT T.A, COUNT(*), T.B X FROM T" yields
        // T.A alone, since the alias makes the last item four tokens long.
        if (i - itemStart == 3 && tokens[itemStart].kind == TSqlToken::Identifier
            && tokens[itemStart + 1].isPunct(u'.') && tokens[itemStart + 2].kind == TSqlToken::Identifier)
            columns << tokens[itemStart].text + QLatin1Char('.') + tokens[itemStart + 2].text;
        itemStart = i + 1;
        if (!comma)
            break;
    }
    return columns;
}

QString TConditionClause::AppendCondition(const QString &selectStatement, const QString &condition)
{
    // At the outer level these words follow or end a WHERE, so a condition added at the end of the
    // text would land in the wrong place. The statement is refused instead.
    const char *const endsWhere[] = {"GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "EXCEPT",
                                     "MINUS", "LIMIT", "OFFSET", "FETCH", "FOR"};
    int depth = 0;
    qsizetype position = 0;   // just past the token
    qsizetype whereEnd = -1;
    for (const TSqlToken &t : TSqlTokenizer::tokenize(selectStatement)) {
        // Token lengths are summed to get an offset into the statement, so blanks and comments
        // must be counted; that is why significantTokens is not used here.
        position += t.text.size();
        if (t.isPunct(u'('))
            ++depth;
        else if (t.isPunct(u')'))
            --depth;
        // What stands inside parentheses is passed over, so a sub-select may have its own WHERE or
        // ORDER BY.
        if (depth != 0)
            continue;
        if (t.isWord(QLatin1StringView("WHERE")))
            whereEnd = position;
        for (const char *word : endsWhere)
            if (t.isWord(QLatin1StringView(word)))
                throw Exception(QStringLiteral("No se puede restringir la consulta: continúa después "
                                               "de su condición (%1).").arg(t.text));
    }
    if (whereEnd < 0)
        return selectStatement + QStringLiteral(" WHERE ") + condition;
    // The old condition is wrapped so that its OR cannot escape the new AND: "WHERE A = 1 OR B =
    // 2" becomes "WHERE ( A = 1 OR B = 2) AND " and the condition. The new one is added as given,
    // so a caller whose condition contains OR must pass it in parentheses, as parse returns it.
    return selectStatement.left(whereEnd) + QStringLiteral(" (") + selectStatement.mid(whereEnd)
           + QStringLiteral(") AND ") + condition;
}
