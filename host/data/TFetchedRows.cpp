#include "TFetchedRows.h"

#include "FieldValue.h"

#include <algorithm>

namespace {

// Whether a field of this type stores a column's value as the server sends it
// (the conversion would change nothing and cannot fail).
bool storesAsSent(QMetaType::Type columnType, TFieldType fieldType)
{
    switch (columnType) {
    case QMetaType::Int:
        return fieldType == ftInteger;
    case QMetaType::Double:
        return fieldType == ftFloat;
    case QMetaType::QString:
        return fieldType == ftString || fieldType == ftFixedChar || fieldType == ftMemo || fieldType == ftUnknown;
    case QMetaType::QDateTime:
        return fieldType == ftDateTime;
    default:
        return false;
    }
}

} // namespace

void TFetchedRows::reset(QVector<TSlot> bindings)
{
    clear();
    m_slots = std::move(bindings);
    m_convert.clear();
    for (const TSlot &slot : std::as_const(m_slots))
        m_convert.append(!storesAsSent(slot.columnType, slot.fieldType));
}

void TFetchedRows::clear()
{
    m_packets.clear();
    m_replaced.clear();
    m_size = 0;
    forgetReadRow();
}

void TFetchedRows::forgetReadRow() const
{
    m_readRow = -1;
    m_readValues.clear();
}

void TFetchedRows::append(TPacketRows rows)
{
    if (rows.isEmpty())
        return;
    // Values are converted here only to see whether one throws; the results are dropped. As
    // m_packets and m_size change after the loop, a refused packet leaves the rows as they were.
    for (int s = 0; s < m_slots.size(); ++s) {
        if (!m_convert.at(s))
            continue;
        for (int row = 0; row < rows.size(); ++row)
            ConvertToFieldType(rows.value(row, m_slots.at(s).column), m_slots.at(s).fieldType);
    }
    const int count = rows.size();
    rows.squeeze();
    m_packets.push_back(TPacket{m_size, std::move(rows)});
    m_size += count;
}

const TFetchedRows::TPacket &TFetchedRows::packetOf(int row) const
{
    // Finds the first packet that starts after row and steps back one. With packets starting at 0,
    // 100 and 250, row 120 finds 250 and gives the one at 100. The first packet starts at 0, so a
    // valid row has one before it.
    const auto after = std::upper_bound(m_packets.cbegin(), m_packets.cend(), row,
                                        [](int r, const TPacket &p) { return r < p.first; });
    return *(after - 1);
}

QVariant TFetchedRows::fieldValue(int slot, const QVariant &stored) const
{
    if (stored.isNull())
        return {};
    return m_convert.at(slot) ? ConvertToFieldType(stored, m_slots.at(slot).fieldType) : stored;
}

QVariant TFetchedRows::value(int row, int slot) const
{
    if (row != m_readRow) {
        // The row number is set after the values are made, because values trusts m_readValues as
        // soon as m_readRow matches.
        m_readValues = values(row);
        m_readRow = row;
    }
    return m_readValues.at(slot);
}

QVector<QVariant> TFetchedRows::values(int row) const
{
    if (row == m_readRow)
        return m_readValues;
    const auto replaced = m_replaced.find(row);
    if (replaced != m_replaced.end())
        return replaced->second;
    const TPacket &packet = packetOf(row);
    const QVector<QVariant> stored = packet.rows.values(row - packet.first);
    QVector<QVariant> result;
    result.reserve(m_slots.size());
    for (int slot = 0; slot < m_slots.size(); ++slot)
        result.append(fieldValue(slot, stored.at(m_slots.at(slot).column)));
    return result;
}

QVariant TFetchedRows::packetValue(int row, int column) const
{
    const TPacket &packet = packetOf(row);
    return packet.rows.value(row - packet.first, column);
}

void TFetchedRows::replace(int row, const QVector<QVariant> &values)
{
    m_replaced[row] = values;
    // Without this, values would go on giving the old values if row was the one read last.
    forgetReadRow();
}
