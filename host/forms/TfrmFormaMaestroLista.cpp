// The master form's list as a whole: its order and its export to a file.

#include "TfrmFormaMaestro.h"

#include "Dialogs.h"
#include "Exception.h"
#include "HostGlobals.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TConditionClause.h"
#include "TDataSource.h"
#include "TField.h"
#include "TFrmInfoP50.h"
#include "TListExport.h"
#include "TParam.h"
#include "TParams.h"
#include "TVNotas.h"
#include "TVSDBQbe.h"
#include "TVelborDBgrid.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>

namespace {

// Rows an export reads from the server at a time.
constexpr int kExportPacket = 500;

// The qualified column of columns that selects fieldName; empty when none does.
QString columnOf(const QStringList &columns, const QString &fieldName)
{
    for (const QString &column : columns)
        if (column.section(QLatin1Char('.'), -1).compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    return {};
}

} // namespace

void TfrmFormaMaestro::buildListCommands(QMenu *records, QMenu *data)
{
    records->addSeparator();
    MniExportar = command(records, "MniExportar", QStringLiteral("&Exportar..."), QKeySequence(Qt::CTRL | Qt::Key_E),
                          [this] { ExportarClick(); });
    data->addSeparator();
    MniOrdenar = command(data, "MniOrdenar", QStringLiteral("&Ordenar por la columna"),
                         QKeySequence(Qt::CTRL | Qt::Key_O),
                         [this] { orderByColumn(qMax(0, DBGFrm->currentIndex().column())); });
    MniQuitarOrden = command(data, "MniQuitarOrden", QStringLiteral("Qui&tar el orden"),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { SetOrder(QString()); });
    connect(DBGFrm, &TVelborDBgrid::TitleClick, this,
            [this](int column) { TApplication::Guarded([this, column] { orderByColumn(column); }); });
}

// The column ordered by already: the other way.
void TfrmFormaMaestro::orderByColumn(int column)
{
    const QList<TColumn> &columns = DBGFrm->Columns();
    if (column < 0 || column >= columns.size())
        return;
    const QString &field = columns[column].FieldName;
    const bool same = field.compare(m_orderField, Qt::CaseInsensitive) == 0;
    SetOrder(field, same && !m_orderDescending);
}

void TfrmFormaMaestro::SetOrder(const QString &fieldName, bool descending)
{
    if (!fieldName.isEmpty()
        && columnOf(TConditionClause::SelectListColumns(m_moduleQuery), fieldName).isEmpty()) {
        const SClientDataSet *dataSet = dtsFrm->DataSet();
        const TField *field = dataSet ? dataSet->FindField(fieldName) : nullptr;
        throw Exception(QStringLiteral("La lista no se puede ordenar por %1.")
                            .arg(field ? field->DisplayLabel() : fieldName));
    }
    m_orderField = fieldName;
    m_orderDescending = descending;
    int shown = -1;
    const QList<TColumn> &columns = DBGFrm->Columns();
    for (int i = 0; i < columns.size() && !fieldName.isEmpty(); ++i)
        if (columns[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            shown = i;
    DBGFrm->ShowOrder(shown, descending);
    Refresh();
}

QString TfrmFormaMaestro::orderClause(const QStringList &columns) const
{
    if (m_orderField.isEmpty())
        return {};
    QStringList keys{columnOf(columns, m_orderField)
                     + (m_orderDescending ? QStringLiteral(" DESC") : QString())};
    // Ties always in one order, so that reading the list again gives it
    // row for row.
    if (const SClientDataSet *dataSet = dtsFrm->DataSet())
        for (const QString &name : dataSet->PrimaryIndex())
            if (const QString key = columnOf(columns, name);
                !key.isEmpty() && name.compare(m_orderField, Qt::CaseInsensitive) != 0)
                keys << key;
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

QString TfrmFormaMaestro::filterText() const
{
    QStringList parts;
    const SClientDataSet *dataSet = dtsFrm->DataSet();
    const QMap<QString, QString> &criteria = DBQbe1->Criteria();
    if (DBQbe1->Filtered())
        for (auto it = criteria.begin(); it != criteria.end(); ++it) {
            const TField *field = dataSet ? dataSet->FindField(it.key()) : nullptr;
            parts << QStringLiteral("%1 = %2").arg(field ? field->DisplayLabel() : it.key(), it.value());
        }
    if (!Globals().gStParHpv.trimmed().isEmpty())
        parts << Globals().gStParHpv.trimmed();
    return parts.isEmpty() ? QStringLiteral("ninguno") : parts.join(QStringLiteral("; "));
}

std::optional<int> TfrmFormaMaestro::ExportList(const QString &path)
{
    SClientDataSet *shown = dtsFrm->DataSet();
    if (!shown || !shown->Active())
        throw Exception(QStringLiteral("No hay una lista abierta para exportar."));
    if (!OnListCopy)
        throw Exception(QStringLiteral("Esta forma no permite exportar su lista."));
    TListExport::FormatOf(path);

    SDCOMConnection connection;
    connection.setServerGUID(DCOMCnction->ServerGUID());
    connection.setServerName(DCOMCnction->ServerName());
    const TListCopy copy = OnListCopy(connection);
    SClientDataSet &list = *copy.dataSet;
    list.setCommandText(shown->CommandText());
    for (int i = 0; i < shown->Params().Count(); ++i) {
        const TParam &param = shown->Params().Items(i);
        list.Params().CreateParam(param.DataType(), param.Name()).setValue(param.Value());
    }
    list.setPacketRecords(kExportPacket);
    list.Open();

    QList<TExportColumn> columns;
    for (int column : DBGFrm->VisibleColumns()) {
        const TField *field = list.FieldByName(DBGFrm->Columns()[column].FieldName);
        const bool text = field->DataType() != ftSmallint && field->DataType() != ftInteger
                          && field->DataType() != ftFloat && field->DataType() != ftDateTime;
        columns << TExportColumn{field, {DBGFrm->ColumnTitle(column), DBGFrm->ColumnWidth(column), text}};
    }
    TListHeading heading;
    heading.title = NotasVelbor->TituloForma().isEmpty() ? windowTitle() : NotasVelbor->TituloForma();
    heading.company = QStringLiteral("Empresa %1").arg(Application().Tag);
    heading.filter = filterText();
    if (m_orderField.isEmpty()) {
        heading.order = QStringLiteral("el de la consulta");
    } else {
        const TField *field = list.FindField(m_orderField);
        heading.order = (field ? field->DisplayLabel() : m_orderField)
                        + (m_orderDescending ? QStringLiteral(", descendente") : QStringLiteral(", ascendente"));
    }
    heading.user = Globals().gStCodiUsua;
    heading.exportedAt = NaiveNow();

    TFrmInfoP50 progress(this);
    return TListExport(list, std::move(columns), std::move(heading)).Run(path, progress);
}

void TfrmFormaMaestro::ExportarClick()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar la lista"), QString(),
                                                QStringLiteral("Valores separados por comas (*.csv);;Informe PDF (*.pdf)"),
                                                &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(QLatin1String("pdf")) ? QStringLiteral(".pdf") : QStringLiteral(".csv");
    const std::optional<int> rows = ExportList(path);
    if (rows)
        ShowMessage(QStringLiteral("Se exportaron %1 registros a %2.").arg(QLocale(QLocale::Spanish).toString(*rows), path));
    else
        ShowMessage(QStringLiteral("Exportación cancelada: no se escribió %1.").arg(path));
}
