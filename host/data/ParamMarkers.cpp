// A single left-to-right scan; quoted text and comments are skipped whole,
// with a doubled quote inside quoted text standing for the quote itself.

#include "ParamMarkers.h"

namespace {

bool startsName(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool continuesName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QList<TParamMarker> ScanParamMarkers(const QString &sql)
{
    QList<TParamMarker> markers;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const int end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':') {
            if (i + 1 < n && sql.at(i + 1) == u':') {
                i += 2;
                while (i < n && sql.at(i) == u':')
                    ++i;
            } else if (i + 1 < n && startsName(sql.at(i + 1))) {
                int j = i + 2;
                while (j < n && continuesName(sql.at(j)))
                    ++j;
                markers.append(TParamMarker{sql.mid(i + 1, j - i - 1), i, j - i});
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return markers;
}
