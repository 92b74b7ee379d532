#pragma once

// What every data-aware control shares: the binding to one field, by name,
// of the data set behind a data source. The control gives two callbacks:
// Reload shows the field's value of the current record (after every move,
// open, close, post, cancel and change of that field; not when the record
// is put in edit, which changes no value), WriteBack stores what
// the user typed (when the data set is about to post, or when the control
// says so). Edit() puts the data set in edit state before the first change.

#include "VelborFormsExport.h"

#include "SClientDataSet.h"
#include "TDataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class SClientDataSet;
class TField;

class VELBORFORMS_EXPORT TFieldDataLink : public QObject
{
    Q_OBJECT
public:
    TFieldDataLink(QObject *owner, std::function<void()> reload, std::function<void()> writeBack);
    ~TFieldDataLink() override;

    TDataSource *DataSource() const { return m_source; }
    void setDataSource(TDataSource *source);
    const QString &DataField() const { return m_fieldName; }
    void setDataField(const QString &fieldName);

    SClientDataSet *DataSet() const;
    // The bound field while its data set is open; null otherwise. Looked up
    // by name once per open of the data set, not at every move or change.
    TField *Field() const;
    // True when a user's change can reach the field: open data set with a
    // current record, a data field (calculated ones are the handler's), and
    // the control not read-only.
    bool CanModify(bool controlReadOnly) const;
    // Puts the data set in edit state; false (nothing changed) when the
    // field cannot be modified.
    bool Edit(bool controlReadOnly);
    // A user's change: puts the data set in edit state and runs change (may
    // be empty). When the field cannot take it, or it fails, the control shows
    // the field's value again (a failure is also reported) and false returns.
    bool ApplyUserChange(bool controlReadOnly, const std::function<void()> &change);

    // The control holds typed text not yet written to the field.
    bool Modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // Writes pending text now; errors (a value of the wrong type) propagate.
    void UpdateRecord();
    // Drops typed text not yet written and shows the field's value again;
    // false when nothing was typed. The data set stays in its state.
    bool Reset();

private:
    void reload();
    void forgetField() const;

    QPointer<TDataSource> m_source;
    QString m_fieldName;
    // The field found by name in m_fieldDataSet, valid until that data set
    // opens or closes (its fields may then be others).
    mutable QPointer<SClientDataSet> m_fieldDataSet;
    mutable TField *m_field = nullptr;
    mutable QMetaObject::Connection m_fieldWatch;
    std::function<void()> m_reload;
    std::function<void()> m_writeBack;
    QList<QMetaObject::Connection> m_connections;
    bool m_modified = false;
};
