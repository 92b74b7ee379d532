#pragma once

// What an export writes a list through, one class per file format: the
// heading and the column titles once, then the rows in order, then the end.
// A writer writes to the device it was given as it goes, so that what it
// keeps does not grow with the rows.

#include "VelborFormsExport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What the report says of the list it holds.
struct TListHeading
{
    QString title;
    QString company;
    QString filter;
    QString order;
    QString user;
    QDateTime exportedAt;   // naive, the wall clock's reading
};

struct TListColumn
{
    QString title;
    int width = 0;      // as the grid shows it, in pixels
    bool text = true;   // a text field's column, not a number's or a date's
};

class VELBORFORMS_EXPORT TListWriter
{
public:
    virtual ~TListWriter();

    // Whether date-time cells go in ISO 8601 form rather than as displayed.
    virtual bool IsoDates() const = 0;
    virtual void Begin(const TListHeading &heading, const QList<TListColumn> &columns) = 0;
    // One cell per column, in the columns' order.
    virtual void Row(const QStringList &cells) = 0;
    virtual void Finish() = 0;
};
