#include "TVSDBQbe.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "TApplication.h"
#include "TConditionClause.h"
#include "TField.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct TComparison
{
    // Stays in force when no operator was typed or operators are not allowed.
    QString op = QStringLiteral("=");
    QString value;
};

// A leading operator, when the filter allows them.
TComparison splitOperator(const QString &text, bool allowOperators)
{
    TComparison c;
    c.value = text;
    if (!allowOperators)
        return c;
    // The first match wins, so the longer operators come first: with "<" ahead, "<=5" would split
    // into "<" and "=5".
    static const char *const operators[] = {"<>", "<=", ">=", "=", "<", ">"};
    const QString trimmed = text.trimmed();
    for (const char *op : operators) {
        const QLatin1String token(op);
        if (trimmed.startsWith(token)) {
            c.op = token;
            // ">= 10" gives ">=" and "10". An operator alone leaves an empty value, which numbers
            // and dates refuse and texts compare as an empty string.
            c.value = trimmed.mid(token.size()).trimmed();
            break;
        }
    }
    return c;
}

bool isNumeric(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftFloat;
}

} // namespace

TVSDBQbe::TVSDBQbe(QWidget *parent) : QWidget(parent) {}

TVSDBQbe::~TVSDBQbe() = default;

void TVSDBQbe::SetDataset(SClientDataSet *dataSet)
{
    m_dataSet = dataSet;
    m_criteria.clear();
    m_filtered = false;
}

// Matches on the last dotted part but returns the whole column: "E.NOMBRE" serves the field NOMBRE
// and keeps its qualifier for the condition. An empty result means that the query does not select
// the field as a plain column.
QString TVSDBQbe::columnOf(const TField *field, const QStringList &columns) const
{
    for (const QString &column : columns)
        if (column.section(QLatin1Char('.'), -1).compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return column;
    return {};
}

QList<TField *> TVSDBQbe::AvailableFields() const
{
    QList<TField *> offered;
    if (!m_dataSet)
        return offered;
    const QStringList columns = TConditionClause::SelectListColumns(m_dataSet->CommandText());
    for (TField *field : m_dataSet->Fields()) {
        if (field->FieldKind() != fkData || !field->Visible()
            || m_excluded.contains(field->FieldName(), Qt::CaseInsensitive)
            || columnOf(field, columns).isEmpty())
            continue;
        offered << field;
    }
    return offered;
}

void TVSDBQbe::SetCriterion(const QString &fieldName, const QString &value)
{
    for (const TField *field : AvailableFields()) {
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
            if (value.trimmed().isEmpty())
                m_criteria.remove(field->FieldName());
            else
                m_criteria.insert(field->FieldName(), value);
            return;
        }
    }
    throw Exception(QStringLiteral("El campo %1 no está disponible para filtrar").arg(fieldName));
}

QString TVSDBQbe::Criterion(const QString &fieldName) const
{
    return m_criteria.value(fieldName);
}

QString TVSDBQbe::Condition(TParamList &params) const
{
    params.clear();
    if (!m_dataSet)
        return {};
    const QStringList columns = TConditionClause::SelectListColumns(m_dataSet->CommandText());
    QStringList conditions;
    for (const TField *field : AvailableFields()) {
        const QString value = m_criteria.value(field->FieldName());
        if (!value.trimmed().isEmpty())
            conditions << fieldCondition(field, columnOf(field, columns), value, params);
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString TVSDBQbe::fieldCondition(const TField *field, const QString &column, const QString &text,
                                 TParamList &params) const
{
    const TComparison c = splitOperator(text, m_filterAllowed);
    const auto bind = [&params](const QVariant &value) {
        const QString name = QStringLiteral("P_QBE_%1").arg(params.size() + 1);
        params.append({name, value});
        return QLatin1Char(':') + name;
    };
    const auto invalid = [&] {
        return Exception(QStringLiteral("'%1' no es un valor válido para %2").arg(text, field->DisplayLabel()));
    };

    if (isNumeric(field->DataType())) {
        bool ok = false;
        const double number = QString(c.value.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw invalid();
        QVariant value(number);
        if (field->DataType() != ftFloat && number == double(qint64(number)))
            value = field->DataType() == ftSmallint && qAbs(number) <= 32767 ? QVariant(qint16(number))
                                                                             : QVariant(qint64(number));
        return QStringLiteral("%1 %2 %3").arg(column, c.op, bind(value));
    }
    if (field->DataType() == ftDateTime) {
        const QDate day = QDate::fromString(c.value.trimmed(), QStringLiteral("d/M/yyyy"));
        if (!day.isValid())
            throw invalid();
        // Naive: where a daylight-saving change skips midnight, a local
        // midnight would not exist.
        const QDateTime start = NaiveDateTime(day);
        const QDateTime next = NaiveDateTime(day.addDays(1));
        if (c.op == QLatin1String("="))
            return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(column, bind(start), bind(next));
        if (c.op == QLatin1String("<>"))
            return QStringLiteral("(%1 < %2 OR %1 >= %3)").arg(column, bind(start), bind(next));
        if (c.op == QLatin1String("<") || c.op == QLatin1String(">="))
            return QStringLiteral("%1 %2 %3").arg(column, c.op, bind(start));
        return QStringLiteral("%1 %2 %3").arg(column, c.op == QLatin1String(">") ? QStringLiteral(">=")
                                                                                 : QStringLiteral("<"),
                                              bind(next));
    }

    QString value = c.value;
    QString op = c.op;
    if (m_filterAllowed && (value.contains(QLatin1Char('%')) || value.contains(QLatin1Char('*')))) {
        value.replace(QLatin1Char('*'), QLatin1Char('%'));
        op = op == QLatin1String("<>") ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE");
    }
    if (m_upperCase)
        return QStringLiteral("UPPER(%1) %2 UPPER(%3)").arg(column, op, bind(value));
    return QStringLiteral("%1 %2 %3").arg(column, op, bind(value));
}

void TVSDBQbe::Apply()
{
    TParamList params;
    const QString condition = Condition(params);
    if (OnApply)
        OnApply(condition, params);
    m_filtered = !condition.isEmpty();
    emit FilterChanged();
}

void TVSDBQbe::Clear()
{
    m_criteria.clear();
    if (OnApply)
        OnApply(QString(), {});
    m_filtered = false;
    emit FilterChanged();
}

void TVSDBQbe::Run()
{
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("DBQbe1Dialogo"));
    dialog.setWindowTitle(QStringLiteral("Filtro por ejemplo"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *scroll = new QScrollArea(&dialog);
    scroll->setWidgetResizable(true);
    auto *fields = new QWidget;
    auto *form = new QFormLayout(fields);
    QList<QPair<QString, QLineEdit *>> edits;
    for (const TField *field : AvailableFields()) {
        auto *edit = new QLineEdit(m_criteria.value(field->FieldName()), fields);
        edit->setObjectName(QStringLiteral("Qbe_") + field->FieldName());
        form->addRow(field->DisplayLabel(), edit);
        edits.append({field->FieldName(), edit});
    }
    scroll->setWidget(fields);
    layout->addWidget(scroll);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *apply = buttons->addButton(QStringLiteral("&Aplicar"), QDialogButtonBox::AcceptRole);
    QPushButton *clear = buttons->addButton(QStringLiteral("&Limpiar"), QDialogButtonBox::ResetRole);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    apply->setDefault(true);
    layout->addWidget(buttons);
    bool clearing = false;
    connect(clear, &QPushButton::clicked, &dialog, [&] {
        clearing = true;
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(420, 480);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TApplication::Guarded([&] {
        if (clearing) {
            Clear();
            return;
        }
        // What was typed stays, so that a value refused can be corrected.
        m_criteria.clear();
        for (const auto &[name, edit] : std::as_const(edits))
            if (!edit->text().trimmed().isEmpty())
                m_criteria.insert(name, edit->text());
        Apply();
    });
}
