// The fetched rows' values stay in their packets (TFetchedRows); a row gets a
// record, holding its calculated fields, once it is current or shown. The
// edit buffer is a record that holds its data values itself. Which record a
// field reads is decided in activeRecord(): the record being calculated, else
// a row a grid is drawing, else the edit buffer, else the current row.

#include "SClientDataSet.h"

#include "Exception.h"
#include "FieldValue.h"
#include "HostGlobals.h"
#include "NaiveDateTime.h"
#include "ParamMarkers.h"
#include "SDCOMConnection.h"
#include "TLookupCache.h"
#include "TApplication.h"
#include "TParams.h"
#include "TStrings.h"

#include <QScopeGuard>

// Holds the calculated values of one fetched row, or the whole edit buffer. m_records has one slot
// per fetched row, null until record() fills it; for such a row data stays empty and fieldData()
// reads the data values from m_fetched.
struct SClientDataSet::TRecord
{
    int row = -1;              // the fetched row it stands for; -1: the edit buffer
    QVector<QVariant> data;    // the edit buffer's values
    QVector<QVariant> calc;
    bool calculated = false;
    // OnCalcFields failed for this record: what it set before the failure
    // stays, the rest is empty, and it is calculated again when it becomes
    // current.
    bool calcFailed = false;
};

// Points field reads at another row for the time of one display read.
class SClientDataSet::ActiveRecordGuard
{
public:
    // The previous override is put back rather than cleared, so a display read nested in another
    // leaves the outer one on its row.
    ActiveRecordGuard(SClientDataSet *dataSet, const TRecord *record)
        : m_dataSet(dataSet), m_previous(dataSet->m_override)
    {
        m_dataSet->m_override = record;
    }
    ~ActiveRecordGuard() { m_dataSet->m_override = m_previous; }
    ActiveRecordGuard(const ActiveRecordGuard &) = delete;
    ActiveRecordGuard &operator=(const ActiveRecordGuard &) = delete;

private:
    SClientDataSet *m_dataSet;
    const TRecord *m_previous;
};

namespace {

// Two nulls are equal and a null differs from every value, so setting a field to null, or filling
// a null one, counts as a change in Post().
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

SClientDataSet::SClientDataSet(QObject *parent)
    : QObject(parent), m_sql(std::make_unique<TStrings>()), m_params(std::make_unique<TParams>()),
      m_lookups(std::make_unique<TLookupCache>())
{
    // Changes made directly in the text list reach m_commandText and the parameters this way.
    m_sql->OnChange = [this] { syncFromSQL(); };
}

SClientDataSet::~SClientDataSet() = default;

SDCOMConnection *SClientDataSet::RemoteServer() const
{
    return m_remoteServer;
}

void SClientDataSet::setRemoteServer(SDCOMConnection *connection)
{
    // The link to the former connection is cut first; otherwise its disconnecting would still
    // close this data set.
    disconnect(m_disconnecting);
    m_remoteServer = connection;
    if (connection)
        m_disconnecting = connect(connection, &SDCOMConnection::Disconnecting, this, [this] { Close(); });
}

void SClientDataSet::setCommandText(const QString &text)
{
    // While the flag is set syncFromSQL() returns at once, so a change notice from setText() does
    // not rebuild the parameters a second time. The guard clears it even when something throws.
    m_syncing = true;
    auto done = qScopeGuard([this] { m_syncing = false; });
    m_sql->setText(text);
    m_commandText = text;
    rebuildParams();
}

void SClientDataSet::syncFromSQL()
{
    if (m_syncing)
        return;
    m_commandText = m_sql->Text();
    rebuildParams();
}

void SClientDataSet::rebuildParams()
{
    // The markers are a reference into a shared cache, valid until the next ParamMarkersOf() call,
    // so they are used at once and not kept here.
    m_params->RebuildFrom(ParamMarkersOf(m_commandText));
}

TField *SClientDataSet::AddField(const QString &fieldName, TFieldType dataType, int size, TFieldKind kind)
{
    // Slots index the column bindings and the calculated values, which are sized while the data
    // set opens or calculates, so fields are added only while it is closed.
    checkInactive();
    if (FindField(fieldName))
        fail(QStringLiteral("Campo '%1' duplicado").arg(fieldName));
    // Data fields and calculated fields are numbered apart, each from 0: adding data A, calculated
    // B and data C gives the slots 0, 0 and 1.
    const int slot = kind == fkData ? m_dataCount++ : m_calcCount++;
    m_fields.push_back(std::unique_ptr<TField>(new TField(this, fieldName, dataType, size, kind, slot)));
    return m_fields.back().get();
}

QList<TField *> SClientDataSet::Fields() const
{
    QList<TField *> list;
    list.reserve(qsizetype(m_fields.size()));
    for (const auto &f : m_fields)
        list.append(f.get());
    return list;
}

TField *SClientDataSet::FindField(const QString &fieldName) const
{
    for (const auto &f : m_fields) {
        if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

TField *SClientDataSet::FieldByName(const QString &fieldName) const
{
    TField *f = FindField(fieldName);
    if (!f)
        fail(QStringLiteral("Campo '%1' no encontrado").arg(fieldName));
    return f;
}

void SClientDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(this);
    if (!m_remoteServer)
        fail(QStringLiteral("El conjunto de datos no tiene conexión con el servidor (RemoteServer)"));
    if (m_providerName.isEmpty())
        fail(QStringLiteral("El conjunto de datos no tiene proveedor (ProviderName)"));
    m_openParams = m_params->ToParamList();
    m_lookups->Clear();
    auto undo = qScopeGuard([this] {
        m_fetched.clear();
        m_packetColumns.clear();
        m_records.clear();
        m_current = -1;
        m_fetchedAll = true;
        if (m_dynamicFields) {
            m_fields.clear();
            m_dataCount = 0;
            m_dynamicFields = false;
        }
    });
    fetchFirstPacket();
    m_calcReads = QBitArray(m_dataCount);
    m_current = m_fetched.size() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_fetched.size() == 0;
    if (m_current >= 0)
        ensureCalculated(record(0));
    undo.dismiss();
    setState(dsBrowse);
    emit ActiveChanged();
    if (AfterOpen)
        AfterOpen(this);
    if (m_current >= 0 && AfterScroll)
        AfterScroll(this);
}

void SClientDataSet::Close()
{
    if (!Active())
        return;
    // The server lets go of the rows it still holds for this data set.
    if (!m_fetchedAll && m_remoteServer && m_remoteServer->Connected())
        m_remoteServer->AppServer().AS_GetRecords(m_providerName, 0, true, QString(), {});
    m_editBuffer.reset();
    m_assigned.clear();
    m_fetched.clear();
    m_packetColumns.clear();
    m_records.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_fetchedAll = true;
    m_calcFailureReported = false;
    m_lookups->Clear();
    if (m_dynamicFields) {
        m_fields.clear();
        m_dataCount = 0;
        m_dynamicFields = false;
    }
    setState(dsInactive);
    emit ActiveChanged();
    if (AfterClose)
        AfterClose(this);
}

void SClientDataSet::setActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

bool SClientDataSet::IsEmpty() const
{
    return !Active() || m_fetched.size() == 0;
}

void SClientDataSet::First()
{
    checkActive();
    checkBrowseMode();
    if (m_fetched.size() == 0) {
        m_bof = m_eof = true;
        return;
    }
    // The last argument makes AfterScroll run even when the first row is already current; Next()
    // and Prior() pass false.
    moveTo(0, true, false, true);
}

void SClientDataSet::Last()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    if (m_fetched.size() == 0) {
        m_bof = m_eof = true;
        return;
    }
    moveTo(m_fetched.size() - 1, false, true, true);
}

void SClientDataSet::Next()
{
    checkActive();
    checkBrowseMode();
    // May fetch another packet. Past the last row the position stays where it is and only m_eof
    // turns true, so a loop that runs until then has seen the last row too.
    if (fetchTo(m_current + 1))
        moveTo(m_current + 1, false, false, false);
    else
        m_eof = true;
}

void SClientDataSet::Prior()
{
    checkActive();
    checkBrowseMode();
    if (m_current > 0)
        moveTo(m_current - 1, false, false, false);
    else
        m_bof = true;
}

int SClientDataSet::RecNo() const
{
    return Active() ? m_current + 1 : 0;
}

void SClientDataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    // Record numbers start at 1 and row indexes at 0. A number beyond the fetched rows pulls in
    // packets until it is reached or the result ends.
    if (recNo < 1 || !fetchTo(recNo - 1))
        fail(QStringLiteral("No existe el registro %1").arg(recNo));
    moveTo(recNo - 1, false, false, false);
}

int SClientDataSet::RecordCount()
{
    if (!Active())
        return 0;
    // The count is known only once every row is here, so asking for it fetches the rest of the
    // result.
    fetchAll();
    return m_fetched.size();
}

bool SClientDataSet::FetchMore()
{
    if (!CanFetchMore())
        return false;
    const int before = m_fetched.size();
    fetchPacket(false, false);
    return m_fetched.size() > before;
}

bool SClientDataSet::FetchNextPacketOnly()
{
    checkActive();
    checkBrowseMode();
    m_fetched.clear();
    m_records.clear();
    m_current = -1;
    m_lookups->Clear();
    if (m_fetchedAll)
        return false;
    fetchPacket(false, false);
    m_bof = true;
    m_eof = m_fetched.size() == 0;
    return !m_eof;
}

void SClientDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit)
        return;
    if (m_current < 0)
        fail(QStringLiteral("No hay registro para editar: el conjunto de datos está vacío"));
    // The copy brings along the calculated values, so they can be read at once. A row of -1 makes
    // fieldData() read the buffer's own data, while m_fetched keeps the stored values for Post()
    // and Cancel().
    m_editBuffer = std::make_unique<TRecord>(record(m_current));
    m_editBuffer->row = -1;
    m_editBuffer->data = m_fetched.values(m_current);
    m_assigned.clear();
    setState(dsEdit);
}

void SClientDataSet::Post()
{
    checkActive();
    if (m_state != dsEdit)
        return;
    // The state is still dsEdit, so listeners and BeforePost can assign fields; what has changed
    // is therefore worked out after them.
    emit UpdatingRecord();
    if (BeforePost)
        BeforePost(this);
    const QVector<QVariant> stored = m_fetched.values(m_current);
    // Evaluated twice: first to see whether there is anything to store, then again after the audit
    // stamps so that they are part of the update. The stamps alone never cause a write.
    const auto changedFields = [&] {
        QList<const TField *> list;
        for (const auto &f : m_fields) {
            if (f->FieldKind() == fkData && !sameValue(stored[f->m_slot], m_editBuffer->data[f->m_slot]))
                list.append(f.get());
        }
        return list;
    };
    if (!changedFields().isEmpty()) {
        stampAuditFields();
        checkRequired();
        if (m_primaryIndex.isEmpty())
            fail(QStringLiteral("El conjunto de datos no tiene índice primario: no se puede guardar el registro"));
        TRowUpdate update;
        update.table = m_mainTable;
        for (const QString &name : std::as_const(m_primaryIndex)) {
            const TField *f = FieldByName(name);
            // The key comes from the stored values, so a row whose key column was edited is still
            // looked for under its old key.
            update.key.append({f->FieldName(), stored[f->m_slot]});
        }
        for (const TField *f : changedFields()) {
            // A field changed from 10 to 12 sends 10 as original and 12 as changed.
            update.original.append({f->FieldName(), stored[f->m_slot]});
            update.changed.append({f->FieldName(), m_editBuffer->data[f->m_slot]});
        }
        if (!m_remoteServer)
            fail(QStringLiteral("El conjunto de datos no tiene conexión con el servidor (RemoteServer)"));
        // Nothing local has been written yet: if the server refuses the update, the exception
        // leaves the data set in dsEdit with its buffer intact.
        m_remoteServer->AppServer().AS_ApplyUpdate(m_providerName, update);
    }
    // The edit buffer's calculated fields are up to date: each change of a
    // field they read calculated them again. A calculation that failed is
    // tried once more, on what the database holds after the post.
    m_fetched.replace(m_current, m_editBuffer->data);
    TRecord &row = record(m_current);
    // The buffer takes the place of the row's record. Setting row and emptying data turns it back
    // into the record of a fetched row, whose data values come from m_fetched.
    row = std::move(*m_editBuffer);
    row.row = m_current;
    row.data.clear();
    m_editBuffer.reset();
    m_assigned.clear();
    setState(dsBrowse);
    // The stored change may alter what a lookup finds, so answers kept from before it are dropped.
    m_lookups->Clear();
    if (row.calcFailed)
        calculate(row);
    // A null field stands for the whole record.
    emit FieldChanged(nullptr);
    if (AfterPost)
        AfterPost(this);
}

void SClientDataSet::Cancel()
{
    if (m_state != dsEdit)
        return;
    // Edits live only in the buffer, so dropping it brings back the stored values.
    m_editBuffer.reset();
    m_assigned.clear();
    setState(dsBrowse);
    emit FieldChanged(nullptr);
}

SClientDataSet::TRecordValues SClientDataSet::CurrentRecordValues() const
{
    checkActive();
    if (m_current < 0)
        fail(QStringLiteral("No hay registro actual: el conjunto de datos está vacío"));
    // The current row's slot is filled, since Open() and moveTo() create its record. The values
    // are the stored ones; a pending edit is not among them.
    const TRecord &row = *m_records[size_t(m_current)];
    return {m_fetched.values(m_current), row.calc, row.calcFailed};
}

void SClientDataSet::RestoreCurrentRecord(const TRecordValues &values)
{
    checkActive();
    // The values are matched to fields by slot alone, so their counts must agree with the present
    // fields.
    if (m_current < 0 || values.data.size() != m_dataCount || values.calc.size() != m_calcCount)
        fail(QStringLiteral("No se puede restaurar el registro actual"));
    Cancel();
    // Changes the local copy only; nothing is sent to the server.
    m_fetched.replace(m_current, values.data);
    TRecord &row = record(m_current);
    row.calc = values.calc;
    // Without this flag the next ensureCalculated() would overwrite the restored calculated
    // values.
    row.calculated = true;
    row.calcFailed = values.calcFailed;
    emit FieldChanged(nullptr);
}

bool SClientDataSet::RowAsFetched() const
{
    const int row = activeRow();
    return row >= 0 && !m_fetched.replaced(row);
}

QVariant SClientDataSet::PacketValue(const QString &column) const
{
    const auto found = m_packetColumns.constFind(column.toUpper());
    if (found == m_packetColumns.cend())
        fail(QStringLiteral("Columna '%1' no encontrada en los registros recibidos").arg(column));
    if (!RowAsFetched())
        fail(QStringLiteral("El registro ya no es el que se recibió: la columna '%1' no lo describe").arg(column));
    const QVariant value = m_fetched.packetValue(activeRow(), found.value());
    return value.isNull() ? QVariant() : value;
}

QString SClientDataSet::DisplayText(int recNo, const TField *field)
{
    if (!Active())
        return {};
    // For the current row activeRecord() gives the edit buffer during an edit, so a grid shows the
    // unsaved values. Another row comes from rowAt(), which may fetch packets, calculate the
    // record or throw for a number that does not exist.
    ActiveRecordGuard guard(this, recNo == RecNo() ? activeRecord() : &rowAt(recNo));
    return field->DisplayText();
}

QVariant SClientDataSet::Value(int recNo, const TField *field)
{
    if (!Active())
        return {};
    ActiveRecordGuard guard(this, recNo == RecNo() ? activeRecord() : &rowAt(recNo));
    return field->Value();
}

SClientDataSet::TRecord &SClientDataSet::rowAt(int recNo)
{
    if (recNo < 1 || !fetchTo(recNo - 1))
        fail(QStringLiteral("No existe el registro %1").arg(recNo));
    TRecord &row = record(recNo - 1);
    ensureCalculated(row);
    return row;
}

SClientDataSet::TRecord &SClientDataSet::record(int rowIndex)
{
    // Each record is allocated on its own, so its address holds when m_records grows; m_override
    // and m_calcRecord point at records while more rows may be fetched.
    std::unique_ptr<TRecord> &slot = m_records[size_t(rowIndex)];
    if (!slot) {
        slot = std::make_unique<TRecord>();
        slot->row = rowIndex;
    }
    return *slot;
}

const SClientDataSet::TRecord *SClientDataSet::activeRecord() const
{
    // This test must come first: a grid drawing row 7 while row 3 is edited may have row 7
    // calculated, and OnCalcFields must then read row 7, not the edit buffer.
    if (m_state == dsCalcFields)
        return m_calcRecord;
    if (m_override)
        return m_override;
    if (m_state == dsEdit)
        return m_editBuffer.get();
    if (m_current >= 0)
        return m_records[size_t(m_current)].get();
    return nullptr;
}

QVariant SClientDataSet::fieldData(const TField &field) const
{
    const TRecord *record = activeRecord();
    if (!record || field.m_dataSet != this)
        return {};
    if (field.m_fieldKind == fkCalculated)
        return record->calc.value(field.m_slot);
    // Notes which data fields calculations read, for calculationReads(). The marks add up over all
    // records until the next opening, so a field read for just one row stays marked.
    if (m_state == dsCalcFields && field.m_slot < m_calcReads.size())
        m_calcReads.setBit(field.m_slot);
    if (record->row >= 0)
        return m_fetched.value(record->row, field.m_slot);
    return record->data.value(field.m_slot);
}

QVariant SClientDataSet::storedFieldData(const TField &field) const
{
    if (field.m_fieldKind == fkCalculated || field.m_dataSet != this)
        return fieldData(field);
    const int row = activeRow();
    return row < 0 ? QVariant() : m_fetched.value(row, field.m_slot);
}

int SClientDataSet::activeRow() const
{
    const TRecord *record = activeRecord();
    if (!record)
        return -1;
    return record->row >= 0 ? record->row : m_current;
}

void SClientDataSet::setFieldData(TField &field, const QVariant &value)
{
    if (field.m_fieldKind == fkCalculated) {
        if (m_state != dsCalcFields || !m_calcRecord)
            fail(QStringLiteral("El campo calculado '%1' solo se asigna al calcular el registro")
                     .arg(field.FieldName()));
        m_calcRecord->calc[field.m_slot] = value;
        return;
    }
    // During OnCalcFields the state is dsCalcFields, so a calculation cannot assign data fields,
    // even when it runs within an edit.
    if (m_state != dsEdit)
        fail(QStringLiteral("No se puede modificar el campo '%1': el conjunto de datos no está en edición")
                 .arg(field.FieldName()));
    m_editBuffer->data[field.m_slot] = value;
    // Remembered so that stampAuditFields() does not replace a value that was assigned explicitly.
    m_assigned.insert(field.m_slot);
    // Decided before calculate() runs, because that call changes the flags and marks the answer
    // rests on.
    const bool recalculates = calculationReads(*m_editBuffer, field);
    if (recalculates)
        calculate(*m_editBuffer);
    // Sent after the calculation, so a listener that reads calculated fields gets the new values.
    emit FieldChanged(&field);
    // The controls of the calculated fields show their new values too.
    if (recalculates) {
        for (const auto &f : m_fields)
            if (f->FieldKind() == fkCalculated)
                emit FieldChanged(f.get());
    }
}

void SClientDataSet::checkActive() const
{
    if (!Active())
        fail(QStringLiteral("El conjunto de datos está cerrado"));
}

void SClientDataSet::checkInactive() const
{
    if (Active())
        fail(QStringLiteral("No se puede realizar esta operación con el conjunto de datos abierto"));
}

void SClientDataSet::checkBrowseMode()
{
    // Moving away from an edited record posts it first. If Post() throws, the move does not take
    // place and the edit stays open.
    if (m_state == dsEdit)
        Post();
}

void SClientDataSet::fail(const QString &message) const
{
    throw EDatabaseError(objectName().isEmpty() ? message : objectName() + QStringLiteral(": ") + message);
}

void SClientDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    // calculate() sets m_state directly instead of coming here, so entering and leaving
    // dsCalcFields emits no StateChanged.
    m_state = state;
    emit StateChanged();
}

void SClientDataSet::fetchFirstPacket()
{
    try {
        fetchPacket(true, false);
    } catch (const EDatabaseError &) {
        if (m_fallbackProvider.isEmpty() || m_fallbackProvider == m_providerName)
            throw;
        m_providerName = m_fallbackProvider;
        fetchPacket(true, false);
    }
}

void SClientDataSet::fetchPacket(bool reset, bool all)
{
    if (!m_remoteServer)
        fail(QStringLiteral("El conjunto de datos no tiene conexión con el servidor (RemoteServer)"));
    // A packet size of 0 or less means no packets: -1 asks for all remaining rows.
    const int count = all || m_packetRecords <= 0 ? -1 : m_packetRecords;
    TDataPacket packet = requestPacket(count, reset);
    if (reset)
        bindColumns(packet.columns);
    // Taken before the rows are moved away. An empty packet ends the fetching even if the server
    // did not report the end; otherwise the loop in fetchTo() could go on forever.
    const bool none = packet.rows.isEmpty();
    appendRows(std::move(packet.rows));
    m_fetchedAll = packet.eof || count < 0 || none;
}

// A whole result asked for while another data set calculates is that data
// set's lookup: its cache answers it.
TDataPacket SClientDataSet::requestPacket(int count, bool reset)
{
    const auto fetch = [&] {
        return m_remoteServer->AppServer().AS_GetRecords(m_providerName, count, reset, m_commandText, m_openParams);
    };
    // Only a complete result can be cached. A partial packet leaves a cursor open on the server,
    // and the calls after it depend on that cursor.
    TLookupCache *lookups = reset && count < 0 ? TLookupCache::Current(m_remoteServer) : nullptr;
    return lookups ? lookups->Get(m_providerName, m_commandText, m_openParams, fetch) : fetch();
}

bool SClientDataSet::fetchTo(int rowIndex)
{
    // With 50 rows fetched and 50 to a packet, row index 120 takes two more packets. A negative
    // index fetches nothing and gives false.
    while (rowIndex >= m_fetched.size() && !m_fetchedAll)
        fetchPacket(false, false);
    return rowIndex >= 0 && rowIndex < m_fetched.size();
}

void SClientDataSet::fetchAll()
{
    if (!m_fetchedAll)
        fetchPacket(false, true);
}

void SClientDataSet::bindColumns(const QList<TProviderColumn> &columns)
{
    if (m_fields.empty() || m_dynamicFields) {
        m_fields.clear();
        m_dataCount = 0;
        m_calcCount = 0;
        for (const TProviderColumn &c : columns) {
            const TFieldType type = fieldTypeOfMetaType(c.type);
            const int size = type == ftString ? c.size : 0;
            m_fields.push_back(std::unique_ptr<TField>(new TField(this, c.name, type, size, fkData, m_dataCount++)));
        }
        m_dynamicFields = true;
    }
    m_packetColumns.clear();
    for (int i = 0; i < columns.size(); ++i)
        m_packetColumns.insert(columns[i].name.toUpper(), i);
    QVector<TFetchedRows::TSlot> bindings(m_dataCount);
    for (const auto &f : m_fields) {
        if (f->FieldKind() != fkData)
            continue;
        TFetchedRows::TSlot &slot = bindings[f->m_slot];
        slot.fieldType = f->DataType();
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                slot.column = i;
                slot.columnType = columns[i].type;
                break;
            }
        }
        if (slot.column < 0)
            fail(QStringLiteral("Campo '%1' no encontrado").arg(f->FieldName()));
    }
    m_fetched.reset(std::move(bindings));
}

void SClientDataSet::appendRows(TPacketRows rows)
{
    if (rows.isEmpty())
        return;
    const int first = m_fetched.size();
    m_fetched.append(std::move(rows));
    // Keeps one slot per fetched row, null for the new ones; record() indexes the vector without a
    // check.
    m_records.resize(size_t(m_fetched.size()));
    // The first packet arrives while the state is still dsInactive and is not reported here;
    // ActiveChanged announces it.
    if (Active())
        emit RowsFetched(first, m_fetched.size() - first);
}

void SClientDataSet::moveTo(int rowIndex, bool bof, bool eof, bool alwaysScroll)
{
    const bool moved = rowIndex != m_current;
    m_current = rowIndex;
    m_bof = bof;
    m_eof = eof;
    TRecord &row = record(rowIndex);
    // A failed record also has calculated set, so ensureCalculated() would pass it by; it needs a
    // direct call to be tried again.
    if (row.calcFailed)
        calculate(row);
    else
        ensureCalculated(row);
    // Comes after the calculation, so listeners find the new row's calculated fields filled.
    if (moved)
        emit CurrentChanged();
    if ((moved || alwaysScroll) && AfterScroll)
        AfterScroll(this);
}

void SClientDataSet::ensureCalculated(TRecord &record)
{
    if (!record.calculated)
        calculate(record);
}

void SClientDataSet::calculate(TRecord &record)
{
    // Starts from nulls, so a field the handler does not set stays null instead of keeping its
    // former value.
    record.calc = QVector<QVariant>(m_calcCount);
    record.calculated = false;
    if (m_calcCount > 0 && OnCalcFields) {
        // Saved rather than assumed, because calculations run in several states: while opening,
        // browsing and editing.
        const TDataSetState previousState = m_state;
        TRecord *previousRecord = m_calcRecord;
        m_state = dsCalcFields;
        m_calcRecord = &record;
        auto restore = qScopeGuard([&] {
            m_state = previousState;
            m_calcRecord = previousRecord;
        });
        // While this object lives, data sets that the handler opens in full can be answered from
        // m_lookups, through requestPacket().
        TLookupCache::Scope lookups(*m_lookups, m_remoteServer);
        try {
            OnCalcFields(this);
        } catch (const std::exception &e) {
            // Counts as calculated, so that repainting the row does not run the failing handler
            // each time.
            record.calculated = true;
            record.calcFailed = true;
            reportCalcFailure(e);
            return;
        }
        // A record that failed before calculates again: the fault is gone.
        // The other records it left empty are calculated again when next
        // shown, and a new failure is worth telling.
        if (record.calcFailed) {
            m_calcFailureReported = false;
            for (const auto &row : m_records)
                if (row && row->calcFailed)
                    row->calculated = false;
        }
        record.calcFailed = false;
    }
    record.calculated = true;
}

// Whether a change of field can change what record's calculation gives: it
// has read the field, or has not given its values yet.
bool SClientDataSet::calculationReads(const TRecord &record, const TField &field) const
{
    if (!record.calculated || record.calcFailed)
        return true;
    return field.m_slot < m_calcReads.size() && m_calcReads.testBit(field.m_slot);
}

// Records are calculated while a grid paints and while the data set moves:
// the approver hears of a failing calculation once, after the event that ran
// into it, not once per cell or per record.
void SClientDataSet::reportCalcFailure(const std::exception &e)
{
    // The flag is cleared by Close() and when a record that had failed calculates again.
    if (m_calcFailureReported)
        return;
    m_calcFailureReported = true;
    ReportExceptionLater(e);
}

void SClientDataSet::stampAuditFields()
{
    if (!m_auditFields)
        return;
    const auto stamp = [this](const QString &name, const QVariant &value) {
        const TField *f = FindField(name);
        if (!f || f->FieldKind() != fkData || m_assigned.contains(f->m_slot))
            return;
        // Written straight to the buffer and not entered in m_assigned, so when a post fails and
        // is repeated the field is stamped afresh.
        m_editBuffer->data[f->m_slot] = f->ToFieldValue(value);
        if (calculationReads(*m_editBuffer, *f))
            calculate(*m_editBuffer);
    };
    stamp(QStringLiteral("ACT_USUA"), Globals().gStCodiUsua);
    stamp(QStringLiteral("ACT_HORA"), NaiveNow());
}

void SClientDataSet::checkRequired() const
{
    for (const auto &f : m_fields) {
        // Runs after the audit stamps, so a required audit field filled by them passes. Only null
        // counts as missing.
        if (f->FieldKind() == fkData && f->Required() && m_editBuffer->data[f->m_slot].isNull())
            fail(QStringLiteral("El campo '%1' debe tener un valor").arg(f->DisplayLabel()));
    }
}
