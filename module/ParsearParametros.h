#pragma once

// The host's filter parameter (load parameter 8): items separated by blanks,
// an item possibly enclosed in double quotes and then holding blanks. The
// parser splits it into the framework's item list and keeps the condition
// clause, the item that begins with "AND".

#include <QString>

// Rewrites pStParHpv in place: afterwards it holds the last item whose first
// three characters are "AND" in any letter case (as the item is stored), or
// nothing. Replaces Globals().gSlParams by a new list of every item found, in
// order, empty items and duplicates included.
//
// Counts are 16-bit as the host keeps them: a text of more than 32,767 UTF-16
// code units does not come from the host and is refused whole (an empty list
// and an empty clause), rather than cut at the limit, because a cut clause
// could filter on a different value than the one asked for.
void ParsearParametros(QString &pStParHpv);
