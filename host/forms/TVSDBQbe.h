#pragma once

// The query-by-example filter of the master form. It offers the data fields
// of its data set that the query selects as plain columns, less
// ExcluirCampos; the user types a value per field, and applying turns the
// values into one condition whose values are all bound parameters
// (":P_QBE_1", ...): nothing typed ever becomes statement text. The master
// form re-queries with that condition (OnApply); clearing re-queries
// without it.
//
// Comparison: texts are compared whole; with SQLUpperCase without regard to
// letter case (UPPER on both sides, in the database). Numbers must parse as
// numbers, dates as dd/mm/yyyy (the whole day matches). With PermiteFiltro
// the user may also start a value with an operator (=, <>, <, <=, >, >=)
// and use "%" or "*" as wildcards in texts; without it the value is taken
// literally. A value that cannot be used fails with a message naming the
// field, before anything is re-queried.

#include "VelborFormsExport.h"

#include "SClientDataSet.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

class TField;

class VELBORFORMS_EXPORT TVSDBQbe : public QWidget
{
    Q_OBJECT
public:
    using TParamList = QList<QPair<QString, QVariant>>;

    explicit TVSDBQbe(QWidget *parent = nullptr);
    ~TVSDBQbe() override;

    SClientDataSet *Dataset() const { return m_dataSet; }
    void SetDataset(SClientDataSet *dataSet);

    // Free for the form's own use, as the VCL's Tag.
    int Tag = 0;
    bool PermiteFiltro() const { return m_filterAllowed; }
    void SetPermiteFiltro(bool allow) { m_filterAllowed = allow; }
    bool SQLUpperCase() const { return m_upperCase; }
    void SetSQLUpperCase(bool upper) { m_upperCase = upper; }
    const QStringList &ExcluirCampos() const { return m_excluded; }
    void SetExcluirCampos(const QStringList &fieldNames) { m_excluded = fieldNames; }

    // The fields the filter offers, in the data set's order.
    QList<TField *> AvailableFields() const;

    // Throws Exception for a field the filter does not offer.
    void SetCriterion(const QString &fieldName, const QString &value);
    QString Criterion(const QString &fieldName) const;
    const QMap<QString, QString> &Criteria() const { return m_criteria; }

    // The condition of the values given, and its parameters; throws
    // Exception for a value that cannot be used. Empty when none is given.
    QString Condition(TParamList &params) const;

    // Applies the values (OnApply with the condition); the values stay
    // for the next showing of the dialog.
    void Apply();
    // Forgets every value and re-queries without a filter.
    void Clear();
    // True while a non-empty condition is applied.
    bool Filtered() const { return m_filtered; }

    // Opens the dialog; applies or clears as the user chooses.
    void Run();

    std::function<void(const QString &condition, const TParamList &params)> OnApply;

signals:
    void FilterChanged();

private:
    QString columnOf(const TField *field, const QStringList &columns) const;
    QString fieldCondition(const TField *field, const QString &column, const QString &value,
                           TParamList &params) const;

    QPointer<SClientDataSet> m_dataSet;
    bool m_filterAllowed = true;
    bool m_upperCase = false;
    QStringList m_excluded;
    QMap<QString, QString> m_criteria;
    bool m_filtered = false;
};
