#pragma once

// Turns a statement written in the module's dialect (Oracle's: colon markers,
// SYSDATE, TRUNC(SYSDATE), two-argument CONCAT that takes a null as an empty
// text) into the dialect of the server's database. It works on tokens, so
// string literals, quoted identifiers, comments and names that merely contain
// those words (SYSDATE_X, A.SYSDATE, 'SYSDATE') stay as written.
//
// Colon markers become the driver's positional placeholders in the order they
// stand; markers() gives their names in that order, one entry per occurrence,
// so a name used twice is bound twice.

#include "VZelvanoServerExport.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDbDriver;
struct TSqlToken;

struct TAdaptedStatement
{
    QString text;                     // in the driver's dialect
    QStringList markers;              // marker names without the colon, in text order
    QString firstWord;                // first keyword, upper-case ("SELECT", "INSERT", ...)
    QString summary;                  // first three words, upper-case, for messages
    bool severalStatements = false;   // something follows a semicolon
};

class VZELVANOSERVER_EXPORT TStatementAdapter
{
public:
    explicit TStatementAdapter(const TDbDriver &driver);

    // Throws EDatabaseError for a statement that nests parentheses more than
    // InputLimits::kMaxNesting levels deep.
    TAdaptedStatement adapt(const QString &statement) const;

private:
    QString rewrite(const QList<TSqlToken> &tokens, qsizetype begin, qsizetype end,
                    QStringList &markers) const;

    const TDbDriver &m_driver;
};
