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

// The field type a value of this metatype reads as (a server column, or a
// parameter given a value before a type): the inverse of metaTypeOf, with
// every integer wider than 32 bits read as a float, as the host reads them.
inline TFieldType fieldTypeOfMetaType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return ftSmallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        return ftInteger;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftFloat;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftMemo;
    default:
        return ftString;
    }
}
