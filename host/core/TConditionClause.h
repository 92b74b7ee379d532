#pragma once

// The host's condition clause (the filter item that begins with "AND") in a
// form that can be applied safely: the clause is parsed into a small grammar
// and rendered again by this code, with every literal bound as a parameter
// and every column checked against the columns the query offers. A clause
// outside the grammar is refused; nothing of it is ever copied into a statement.
//
//   clause    := [AND] or
//   or        := and { OR and }
//   and       := not { AND not }
//   not       := NOT not | "(" or ")" | predicate
//   predicate := column ( op literal | [NOT] IN "(" literal { "," literal } ")"
//                       | [NOT] LIKE literal | [NOT] BETWEEN literal AND literal
//                       | IS [NOT] NULL )
//   column    := name [ "." name ]
//   op        := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   literal   := [ "-" ] number | 'text' (a quote inside doubled)
//
// Key words are matched without regard to case. A clause is refused as well
// when it is longer than the host's filter parameter can be (32,767 code
// units) or nests parentheses and NOT more than 200 levels deep
// (InputLimits.h).

#include "VelborBaseExport.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class VELBORBASE_EXPORT TConditionClause
{
public:
    // columns: the qualified columns the query selects ("A.CAS_CONT",
    // "BI_EMPLE.NOM_EMPL"). A column in the clause is accepted when it names
    // one of them, qualified or, when unambiguous, by its bare name.
    // Parameters are named paramPrefix + 1, 2, ...
    // Throws Exception with a Spanish message naming what was not understood.
    static TConditionClause Parse(const QString &clause, const QStringList &columns,
                                  const QString &paramPrefix = QStringLiteral("P_HPV_"));

    // The qualified columns of the simple "X.Y" expressions of a SELECT list,
    // in order; other expressions are skipped.
    static QStringList SelectListColumns(const QString &selectStatement);

    // The statement with condition added to the WHERE of its outer SELECT
    // (the existing condition kept in parentheses), or given one. A statement
    // whose outer SELECT goes on after its WHERE (GROUP BY, ORDER BY, UNION,
    // ...) cannot be restricted this way: throws Exception.
    static QString AppendCondition(const QString &selectStatement, const QString &condition);

    bool IsEmpty() const { return m_sql.isEmpty(); }
    // The condition as rendered here, e.g. "(A.CAS_CONT = :P_HPV_1)"; empty for no condition.
    const QString &Sql() const { return m_sql; }
    const QList<QPair<QString, QVariant>> &Params() const { return m_params; }

private:
    QString m_sql;
    QList<QPair<QString, QVariant>> m_params;

    friend class TConditionParser;
};
