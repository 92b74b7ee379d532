#pragma once

// Writes a list to a file, as comma-separated values or as a PDF report by
// the file's extension (".csv", ".pdf"). The list is read front to back
// through a data set of its own, one packet at a time
// (SClientDataSet::FetchNextPacketOnly), so that memory does not grow with
// the rows and the list on screen is left as it is. A cell is its field's
// display text, calculated fields included; date-times go in ISO 8601 form
// ("2024-03-31", "2024-03-31T02:30:00") where the format asks for it. The
// file stands beside its name until it is whole (TExportFile): an export
// that fails or is cancelled leaves nothing under the name, and a file that
// stood there stays as it was. The progress window tells the rows written
// after each packet, and its "Cancelar" stops the export there.

#include "TListWriter.h"
#include "VelborFormsExport.h"

#include <QList>
#include <QString>
#include <optional>

class SClientDataSet;
class TField;
class TFrmInfoP50;

enum class TListFormat { Csv, Pdf };

struct TExportColumn
{
    const TField *field = nullptr;   // of the data set the export reads
    TListColumn column;
};

class VELBORFORMS_EXPORT TListExport
{
public:
    // Throws Exception for a name that ends neither in ".csv" nor in ".pdf".
    static TListFormat FormatOf(const QString &path);
    // A naive date-time as a CSV cell gives it: the date alone at midnight.
    static QString IsoText(const QDateTime &value);

    // list: open, on the first packet of what it reads.
    TListExport(SClientDataSet &list, QList<TExportColumn> columns, TListHeading heading);

    // Writes the list to path: the rows written, or none when the user
    // cancelled. Throws Exception (EInOutError for the file, EDatabaseError
    // for the list) and then, too, leaves nothing under path.
    std::optional<int> Run(const QString &path, TFrmInfoP50 &progress);

private:
    QStringList cells(int recNo, bool isoDates) const;

    SClientDataSet &m_list;
    QList<TExportColumn> m_columns;
    TListHeading m_heading;
};
