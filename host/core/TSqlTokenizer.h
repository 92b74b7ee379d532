#pragma once

// Splits a statement text into tokens, keeping every character, so that a
// rewrite can change some tokens and put the rest back exactly as written.
// It knows what matters for that: string literals ('it''s'), quoted
// identifiers, line and block comments, numbers, identifiers, colon markers
// (:P_COD_EMPR) and punctuation, with "::" and "||" kept whole.
//
// The one reading of a statement's text: the server's statement adapter, the
// data sets' parameter markers and the host's filter all take their words
// from it, so a colon the client binds as a parameter is the one the server
// replaces. A marker is a colon followed by an identifier (a letter or '_'
// first); a colon before a digit, a double colon (PostgreSQL's cast) and
// colons inside literals and comments are none.

#include "VelborBaseExport.h"

#include <QList>
#include <QString>
#include <QStringList>

struct VELBORBASE_EXPORT TSqlToken
{
    enum Kind { Space, Comment, String, QuotedIdentifier, Number, Identifier, Marker, Punctuation };

    Kind kind = Space;
    QString text;   // as written; for a marker, the colon included

    bool isTrivia() const { return kind == Space || kind == Comment; }
    bool isWord(QLatin1StringView word) const;   // identifier, any letter case
    bool isPunct(QChar c) const { return kind == Punctuation && text.size() == 1 && text.at(0) == c; }
};

class VELBORBASE_EXPORT TSqlTokenizer
{
public:
    static QList<TSqlToken> tokenize(const QString &text);

    // The statements of a script, split at semicolons outside literals and
    // comments; statements with nothing but blanks and comments are dropped.
    static QStringList splitStatements(const QString &script);
};
