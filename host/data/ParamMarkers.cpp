// The markers are the statement tokenizer's, so that the data set's
// parameters are exactly the markers the server replaces.

#include "ParamMarkers.h"

#include "TSqlTokenizer.h"

#include <QHash>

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

const QList<TParamMarker> &ParamMarkersOf(const QString &sql)
{
    // Texts built with values in them would fill it without end: it starts
    // again past a size no module's fixed texts reach.
    constexpr qsizetype kKeptTexts = 256;
    static QHash<QString, QList<TParamMarker>> scanned;
    auto known = scanned.constFind(sql);
    if (known == scanned.cend()) {
        if (scanned.size() >= kKeptTexts)
            scanned.clear();
        known = scanned.insert(sql, ScanParamMarkers(sql));
    }
    return known.value();
}
