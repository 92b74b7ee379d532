#pragma once

// The host's remote data set: rows come from a named provider of the
// application server behind RemoteServer and a posted row goes back through
// the same provider into SMainTable. Rows are fetched in packets of
// PacketRecords as the data set moves past what it holds (-1: all at once).
//
// Fetched rows stay packed as their packets came (TFetchedRows), and a row's
// values are made when one of them is read. Last and RecordCount fetch every
// remaining row, as they must to know the last row's number (the server's
// result is read forward only, once), but neither reads nor calculates the
// rows they pass: Last makes only the last row's values and calculates only
// it, and a row in between is read and calculated when it is shown or
// becomes current. A value that cannot take its field's type still fails
// the fetch that brought it.
//
// Calculated fields are computed per row and kept with the row: when a row
// becomes current, when a grid reads a row that was not calculated yet, and
// while editing after a change of a field that a calculation has read (the
// data set records which fields OnCalcFields reads). Opening calculates only
// the current row, so the cost of OnCalcFields follows what is shown, not
// what is fetched. The queries a calculation sends through other data sets on
// the same connection are answered from the data set's lookup cache, emptied
// at every Open, Close and Post: what a row shows is what its calculation
// gives on the database as it was at the last of them.
// A provider may send with each row more columns than the fields read, such
// as what the calculated fields would look up: OnCalcFields reads them with
// PacketValue while the row it calculates holds what its packet brought, and
// looks them up itself for a row posted or restored since (TField::OldValue
// tells it which fields an edit has changed).
// A failing OnCalcFields (a lookup that cannot be read) leaves the fields it
// did not reach empty and never escapes the data set: it is reported once to
// the application, after the event that met it, and again only after the
// calculations have worked once more or the data set was closed. A record
// left empty is calculated again when it becomes current, and when shown
// again once another such record has calculated.

#include "IAppServer.h"
#include "TFetchedRows.h"
#include "TField.h"
#include "TFieldType.h"
#include "VelborDataExport.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class SDCOMConnection;
class TLookupCache;
class TParams;
class TStrings;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsCalcFields };

class VELBORDATA_EXPORT SClientDataSet : public QObject
{
    Q_OBJECT
public:
    using TDataSetNotifyEvent = std::function<void(SClientDataSet *dataSet)>;

    explicit SClientDataSet(QObject *parent = nullptr);
    ~SClientDataSet() override;

    // Settings.
    const QString &ProviderName() const { return m_providerName; }
    void setProviderName(const QString &name) { m_providerName = name; }
    SDCOMConnection *RemoteServer() const;
    void setRemoteServer(SDCOMConnection *connection);
    int Company() const { return m_company; }
    void setCompany(int company) { m_company = company; }
    const QString &SMainTable() const { return m_mainTable; }
    void setSMainTable(const QString &table) { m_mainTable = table; }
    // When true, Post stamps ACT_USUA and ACT_HORA (if the data set has them).
    bool SAuditFields() const { return m_auditFields; }
    void setSAuditFields(bool on) { m_auditFields = on; }
    bool StoreDefs() const { return m_storeDefs; }
    void setStoreDefs(bool on) { m_storeDefs = on; }
    // The fields whose values as read identify a row when it is posted.
    const QStringList &PrimaryIndex() const { return m_primaryIndex; }
    void setPrimaryIndex(const QStringList &fieldNames) { m_primaryIndex = fieldNames; }
    // The provider an Open reads through when ProviderName cannot answer its
    // query (one that adds columns from a table that is damaged, say): the
    // data set is then read without them. Empty: none.
    const QString &FallbackProvider() const { return m_fallbackProvider; }
    void setFallbackProvider(const QString &name) { m_fallbackProvider = name; }
    int PacketRecords() const { return m_packetRecords; }
    void setPacketRecords(int count) { m_packetRecords = count; }

    // The query: CommandText and SQL are two views of the same text. Setting
    // either rebuilds Params from the markers of the new text. An empty text
    // runs the provider's own query.
    const QString &CommandText() const { return m_commandText; }
    void setCommandText(const QString &text);
    TStrings &SQL() const { return *m_sql; }
    TParams &Params() const { return *m_params; }

    // Persistent fields, in order; only while closed. A data set without
    // persistent fields gets one field per returned column at each Open,
    // dropped again at Close. Throws EDatabaseError when the name is taken.
    TField *AddField(const QString &fieldName, TFieldType dataType, int size = 0,
                     TFieldKind kind = fkData);
    QList<TField *> Fields() const;
    int FieldCount() const { return int(m_fields.size()); }
    TField *FindField(const QString &fieldName) const;
    // Throws EDatabaseError "Campo 'X' no encontrado".
    TField *FieldByName(const QString &fieldName) const;

    // Open and close. Open throws EDatabaseError (no connection, provider or
    // server failure, a persistent data field without its column) and stays closed.
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void setActive(bool active);
    TDataSetState State() const { return m_state; }
    bool IsEmpty() const;

    // Moves. Each move first posts a pending edit.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;   // 1-based; 0 when there is no current row
    // Throws EDatabaseError when there is no such row.
    void setRecNo(int recNo);
    int RecordCount();   // fetches every row
    int FetchedCount() const { return m_fetched.size(); }
    bool CanFetchMore() const { return Active() && !m_fetchedAll; }
    // Fetches the next packet; false when nothing was left.
    bool FetchMore();
    // Reads a list once, front to back, in memory that does not grow with
    // it: forgets every row fetched so far (and the lookups their
    // calculations kept) and fetches the next packet in their place, its
    // rows numbered from 1 and none of them current. False when no row was
    // left; the data set then holds none. A pending edit is posted first.
    bool FetchNextPacketOnly();

    // Editing the current row. Edit throws on an empty or closed data set.
    void Edit();
    // Stores the changed fields through the provider. On failure the data
    // set stays in edit state with every value typed, and the error propagates.
    void Post();
    void Cancel();
    bool Modified() const { return m_state == dsEdit && !m_assigned.isEmpty(); }

    // The stored values of the current row with its calculated fields, and
    // putting them back without a server call (a pending edit is cancelled
    // first, nothing is calculated again). For a change the server took back,
    // such as a rolled-back transaction: the row then shows what the database
    // holds again, and what it showed before, even with the server gone.
    struct TRecordValues
    {
        QVector<QVariant> data;
        QVector<QVariant> calc;
        bool calcFailed = false;
    };
    TRecordValues CurrentRecordValues() const;
    void RestoreCurrentRecord(const TRecordValues &values);

    // Whether the active record's row holds what its packet brought: it has
    // not been posted or restored since (an edit of it not yet posted still
    // stands for it).
    bool RowAsFetched() const;
    // A column of the packets, whether a field reads it or not, as the packet
    // brought it to the active record's row; a null QVariant for null. Throws
    // EDatabaseError when the packets have no such column or the row does not
    // hold what they brought (RowAsFetched).
    QVariant PacketValue(const QString &column) const;

    // What a grid shows for a row that need not be current (1-based recNo,
    // fetching up to it and calculating it when needed).
    QString DisplayText(int recNo, const TField *field);
    QVariant Value(int recNo, const TField *field);

    // Before an Open runs the query: a handler may still set the query and
    // the provider.
    TDataSetNotifyEvent BeforeOpen;
    TDataSetNotifyEvent AfterOpen;
    TDataSetNotifyEvent AfterClose;
    TDataSetNotifyEvent BeforePost;
    TDataSetNotifyEvent AfterPost;
    // After every move to another row, and after First, Last, and an Open
    // that returned rows.
    TDataSetNotifyEvent AfterScroll;
    TDataSetNotifyEvent OnCalcFields;

signals:
    void ActiveChanged();
    void StateChanged();
    void CurrentChanged();                 // another row became current
    void FieldChanged(TField *field);      // a field of the current row changed; nullptr: all
    void RowsFetched(int first, int count);  // 0-based, appended
    void UpdatingRecord();                 // Post is about to read the fields

private:
    friend class TField;
    struct TRecord;
    class ActiveRecordGuard;

    QVariant fieldData(const TField &field) const;
    // The field's value in the active record's row as stored: fetched, or
    // last posted or restored.
    QVariant storedFieldData(const TField &field) const;
    // The row the active record stands for (the current one for the edit
    // buffer); -1 when there is none.
    int activeRow() const;
    void setFieldData(TField &field, const QVariant &value);
    const TRecord *activeRecord() const;

    void checkActive() const;
    void checkInactive() const;
    void checkBrowseMode();
    [[noreturn]] void fail(const QString &message) const;
    void setState(TDataSetState state);
    void rebuildParams();
    void syncFromSQL();

    void fetchFirstPacket();
    void fetchPacket(bool reset, bool all);
    TDataPacket requestPacket(int count, bool reset);
    bool fetchTo(int rowIndex);
    void fetchAll();
    void bindColumns(const QList<TProviderColumn> &columns);
    void appendRows(TPacketRows rows);

    void moveTo(int rowIndex, bool bof, bool eof, bool alwaysScroll);
    void ensureCalculated(TRecord &record);
    void calculate(TRecord &record);
    bool calculationReads(const TRecord &record, const TField &field) const;
    void reportCalcFailure(const std::exception &e);
    TRecord &rowAt(int recNo);
    TRecord &record(int rowIndex);   // made when first needed
    void stampAuditFields();
    void checkRequired() const;

    QString m_providerName;
    QString m_fallbackProvider;
    QPointer<SDCOMConnection> m_remoteServer;
    QMetaObject::Connection m_disconnecting;
    int m_company = 0;
    QString m_mainTable;
    bool m_auditFields = false;
    bool m_storeDefs = false;
    QStringList m_primaryIndex;
    int m_packetRecords = -1;

    QString m_commandText;
    std::unique_ptr<TStrings> m_sql;
    std::unique_ptr<TParams> m_params;
    bool m_syncing = false;

    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_packetColumns;   // upper-case name -> column of the open result's packets
    bool m_dynamicFields = false;
    int m_dataCount = 0;
    int m_calcCount = 0;

    TDataSetState m_state = dsInactive;
    TFetchedRows m_fetched;
    std::vector<std::unique_ptr<TRecord>> m_records;   // per fetched row; null until needed
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_fetchedAll = true;
    TParamList m_openParams;   // what the open cursor was asked with

    std::unique_ptr<TRecord> m_editBuffer;
    QSet<int> m_assigned;   // data slots written during this edit
    const TRecord *m_override = nullptr;   // a row read for display
    TRecord *m_calcRecord = nullptr;       // the record being calculated
    bool m_calcFailureReported = false;    // since the last Close or recovery
    // The data slots that a calculation has read since the last Open: a
    // change of any other field cannot change what a calculation gives.
    mutable QBitArray m_calcReads;
    std::unique_ptr<TLookupCache> m_lookups;
};
