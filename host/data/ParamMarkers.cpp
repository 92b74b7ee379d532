// The markers are the statement tokenizer's, so that the data set's
// parameters are exactly the markers the server replaces.

#include "ParamMarkers.h"

#include "TSqlTokenizer.h"

QList<TParamMarker> ScanParamMarkers(const QString &sql)
{
    QList<TParamMarker> markers;
    int position = 0;
    for (const TSqlToken &token : TSqlTokenizer::tokenize(sql)) {
        if (token.kind == TSqlToken::Marker)
            markers.append(TParamMarker{token.text.mid(1), position, int(token.text.size())});
        position += int(token.text.size());
    }
    return markers;
}
