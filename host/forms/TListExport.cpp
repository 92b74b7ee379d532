#include "TListExport.h"

#include "Exception.h"
#include "SClientDataSet.h"
#include "TCsvListWriter.h"
#include "TExportFile.h"
#include "TField.h"
#include "TFrmInfoP50.h"
#include "TPdfListWriter.h"

#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <memory>

TListFormat TListExport::FormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return TListFormat::Csv;
    if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return TListFormat::Pdf;
    throw Exception(QStringLiteral("No se puede exportar a %1: el nombre del archivo debe terminar en .csv o .pdf.")
                        .arg(path));
}

QString TListExport::IsoText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    if (value.time() == QTime(0, 0))
        return value.date().toString(Qt::ISODate);
    return value.toString(value.time().msec() ? Qt::ISODateWithMs : Qt::ISODate).remove(u'Z');
}

TListExport::TListExport(SClientDataSet &list, QList<TExportColumn> columns, TListHeading heading)
    : m_list(list), m_columns(std::move(columns)), m_heading(std::move(heading))
{
}

QStringList TListExport::cells(int recNo, bool isoDates) const
{
    QStringList row;
    row.reserve(m_columns.size());
    for (const TExportColumn &column : m_columns) {
        if (isoDates && column.field->DataType() == ftDateTime)
            row << IsoText(m_list.Value(recNo, column.field).toDateTime());
        else
            row << m_list.DisplayText(recNo, column.field);
    }
    return row;
}

std::optional<int> TListExport::Run(const QString &path, TFrmInfoP50 &progress)
{
    const TListFormat format = FormatOf(path);
    TExportFile file(path);
    std::unique_ptr<TListWriter> writer;
    if (format == TListFormat::Csv)
        writer = std::make_unique<TCsvListWriter>(file);
    else
        writer = std::make_unique<TPdfListWriter>(file);

    const QString name = QFileInfo(path).fileName();
    progress.StartCancellable(1);
    const auto done = qScopeGuard([&progress] { progress.Finalizar(); });
    progress.MensajeDelProceso(QStringLiteral("Exportando la lista a %1...").arg(name));

    QList<TListColumn> columns;
    for (const TExportColumn &column : std::as_const(m_columns))
        columns << column.column;
    writer->Begin(m_heading, columns);
    int rows = 0;
    do {
        for (int recNo = 1; recNo <= m_list.FetchedCount(); ++recNo) {
            writer->Row(cells(recNo, writer->IsoDates()));
            ++rows;
        }
        file.Check();
        progress.MensajeDelProceso(QStringLiteral("Exportando la lista a %1: %2 registros escritos.")
                                       .arg(name, QLocale(QLocale::Spanish).toString(rows)));
        if (progress.Cancelled())
            return std::nullopt;
    } while (m_list.FetchNextPacketOnly());
    writer->Finish();
    file.Commit();
    return rows;
}
