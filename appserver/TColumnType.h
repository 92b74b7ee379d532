#pragma once

// The type of a column as the schema declares it, reduced to what a provider
// reports: the value type, the size of a text and whether it is a blank-padded
// CHAR. Both databases spell their declared types differently ("varchar(25)",
// "character varying(25)", "timestamp(3) without time zone"); this reads all.

#include "VZelvanoServerExport.h"

#include <QMetaType>
#include <QString>

struct VZELVANOSERVER_EXPORT TColumnType
{
    QMetaType::Type type = QMetaType::QString;
    int size = 0;         // characters of a text, 0 for a memo or unknown
    bool fixed = false;   // CHAR(n): values are blank-padded to size
    bool known = false;   // false when the declared type was absent

    static TColumnType fromDeclared(const QString &declared);

    bool isDateTime() const { return type == QMetaType::QDateTime; }
    bool isNumeric() const
    {
        return type == QMetaType::Short || type == QMetaType::Int || type == QMetaType::Double;
    }
};
