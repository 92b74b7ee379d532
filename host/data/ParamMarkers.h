#pragma once

// Finds the parameter markers of a statement text, as TSqlTokenizer reads
// them: a colon followed by an identifier (a letter or '_', then letters,
// digits, '_', '$' or '#'). Colons inside string literals ('...', '' escapes
// a quote) and quoted identifiers ("...") are not markers, nor are colons in
// comments (-- to the end of the line, /* ... */), and a double colon
// (PostgreSQL's cast) is never one.

#include "VelborDataExport.h"

#include <QList>
#include <QString>

struct TParamMarker
{
    QString name;   // without the colon
    int position;   // of the colon in the text
    int length;     // colon included
};

VELBORDATA_EXPORT QList<TParamMarker> ScanParamMarkers(const QString &sql);

// The same, kept from an earlier scan of the same text: the data sets and
// statements of a module set the same few texts over and over (a lookup's
// text for every row shown). The reference lives until the next call.
VELBORDATA_EXPORT const QList<TParamMarker> &ParamMarkersOf(const QString &sql);
