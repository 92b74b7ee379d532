#pragma once

// The rows a data set has fetched, kept in the packets the server sent them
// in (TPacketRows: one buffer per packet), with a row's values made only when
// one of them is read. The row read last keeps its values made, as a grid and
// a calculation read a row's fields one after the other. Each data slot reads
// one column of the packets and gives its value in the field's stored form
// (FieldValue's conversion; a null is a null QVariant). A posted or restored
// row keeps its new values beside the packets.
//
// A value that cannot take its field's type is refused when its packet
// arrives (EConvertError), as if every value were converted then; a field
// whose type takes the column's values as they are is not looked at until
// read.

#include "TFieldType.h"
#include "TPacketRows.h"
#include "VelborDataExport.h"

#include <QMetaType>
#include <QVariant>
#include <QVector>
#include <unordered_map>
#include <vector>

class VELBORDATA_EXPORT TFetchedRows
{
public:
    struct TSlot
    {
        int column = -1;                            // in the packets
        QMetaType::Type columnType = QMetaType::QString;
        TFieldType fieldType = ftString;
    };

    // Forgets every row; the slots read as given from now on.
    void reset(QVector<TSlot> bindings);
    void clear();

    int size() const { return m_size; }
    // Throws EConvertError, keeping none of the packet's rows.
    void append(TPacketRows rows);

    // row < size, slot < the number of slots.
    QVariant value(int row, int slot) const;
    QVector<QVariant> values(int row) const;
    void replace(int row, const QVector<QVariant> &values);
    // Whether the row holds new values beside its packet.
    bool replaced(int row) const { return m_replaced.count(row) > 0; }
    // The value of any column of the packets, a slot's or not, as the packet
    // brought it to row (< size).
    QVariant packetValue(int row, int column) const;

private:
    struct TPacket
    {
        int first;   // index of its first row
        TPacketRows rows;
    };

    const TPacket &packetOf(int row) const;
    QVariant fieldValue(int slot, const QVariant &stored) const;
    void forgetReadRow() const;

    QVector<TSlot> m_slots;
    QVector<bool> m_convert;   // per slot: the column's values need converting
    std::vector<TPacket> m_packets;
    int m_size = 0;
    std::unordered_map<int, QVector<QVariant>> m_replaced;
    mutable int m_readRow = -1;
    mutable QVector<QVariant> m_readValues;
};
