#pragma once

// Data types shared by fields and parameters, as the host's data sets know
// them. ftUnknown marks a parameter whose type nobody has given yet.

#include <QMetaType>

enum TFieldType {
    ftUnknown,
    ftSmallint,   // 16-bit integer
    ftInteger,    // 32-bit integer
    ftFloat,      // double
    ftString,     // text of at most Size characters
    ftFixedChar,  // text blank-padded to Size characters, as a CHAR column
    ftDateTime,
    ftMemo        // text without a size limit
};

// The type a value of this kind travels as to and from the server.
inline QMetaType::Type metaTypeOf(TFieldType type)
{
    switch (type) {
    case ftSmallint: return QMetaType::Short;
    case ftInteger: return QMetaType::Int;
    case ftFloat: return QMetaType::Double;
    case ftDateTime: return QMetaType::QDateTime;
    case ftUnknown:
    case ftString:
    case ftFixedChar:
    case ftMemo: break;
    }
    return QMetaType::QString;
}
