#pragma once

// A group of radio buttons bound to a field by name: item i is checked when
// the field holds Values[i] (Items[i] when no values are given); none is for
// any other value. Items are laid out in Columns columns, row by row. A
// click puts the data set in edit state and writes the item's value.

#include "VelborFormsExport.h"

#include "TDataAwareControl.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class TDataSource;
class TField;
class TFieldDataLink;

class VELBORFORMS_EXPORT TDBRadioGroup : public QGroupBox, public TDataAwareControl
{
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    ~TDBRadioGroup() override;


    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    const QStringList &Items() const { return m_items; }
    const QStringList &Values() const { return m_values; }
    int Columns() const { return m_columns; }
    // Captions with "&" accelerators, their stored values, and the columns.
    void SetItems(const QStringList &items, const QStringList &values, int columns = 1);

    // -1 when no item is checked.
    int ItemIndex() const;
    QRadioButton *Button(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString valueOf(int index) const;
    void placeButtons();
    void reload();
    void clicked(int index);

    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    bool m_readOnly = false;
};
