#pragma once

// The query-by-example filter of the master form. It offers the data fields
// of its data set that the query selects as plain columns, less
// ExcluirCampos; the user types a value per field, and applying turns the
// values into one condition whose values are all bound parameters
// (":P_QBE_1", ...): nothing typed ever becomes statement text. The master
// form re-queries with that condition (OnAplicar); clearing re-queries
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
    bool PermiteFiltro() const { return m_permiteFiltro; }
    void SetPermiteFiltro(bool allow) { m_permiteFiltro = allow; }
    bool SQLUpperCase() const { return m_upperCase; }
    void SetSQLUpperCase(bool upper) { m_upperCase = upper; }
    const QStringList &ExcluirCampos() const { return m_excluir; }
    void SetExcluirCampos(const QStringList &fieldNames) { m_excluir = fieldNames; }

    // The fields the filter offers, in the data set's order.
    QList<TField *> CamposDisponibles() const;

    // Throws Exception for a field the filter does not offer.
    void SetCriterio(const QString &fieldName, const QString &value);
    QString Criterio(const QString &fieldName) const;
    const QMap<QString, QString> &Criterios() const { return m_criterios; }

    // The condition of the values given, and its parameters; throws
    // Exception for a value that cannot be used. Empty when none is given.
    QString Condicion(TParamList &params) const;

    // Applies the values (OnAplicar with the condition); the values stay
    // for the next showing of the dialog.
    void Aplicar();
    // Forgets every value and re-queries without a filter.
    void Limpiar();
    // True while a non-empty condition is applied.
    bool Filtrado() const { return m_filtrado; }

    // Opens the dialog; applies or clears as the user chooses.
    void Ejecutar();

    std::function<void(const QString &condition, const TParamList &params)> OnAplicar;

signals:
    void FiltroCambiado();

private:
    QString columnOf(const TField *field, const QStringList &columns) const;
    QString fieldCondition(const TField *field, const QString &column, const QString &value,
                           TParamList &params) const;

    QPointer<SClientDataSet> m_dataSet;
    bool m_permiteFiltro = true;
    bool m_upperCase = false;
    QStringList m_excluir;
    QMap<QString, QString> m_criterios;
    bool m_filtrado = false;
};
