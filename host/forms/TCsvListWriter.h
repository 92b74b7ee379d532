#pragma once

// A list as comma-separated values (RFC 4180): UTF-8 with a byte order mark,
// so that spreadsheet programs read the accents; the column titles as the
// first record; every record ends with CR LF (section 2, rules 1-3). A field
// holding a comma, a double quote, CR or LF is enclosed in double quotes and
// each double quote inside it doubled (rules 5-7); others go as they are.
//
// In a text column, a text that a spreadsheet would take for a formula (one
// starting with =, +, -, @, a tab or CR) gets a leading apostrophe, the
// usual guard against formulas planted in the data; numbers and dates go as
// they are.

#include "TListWriter.h"

class QIODevice;

class VELBORFORMS_EXPORT TCsvListWriter : public TListWriter
{
public:
    // Writes to device, which must stay open until Finish.
    explicit TCsvListWriter(QIODevice &device);

    bool IsoDates() const override { return true; }
    void Begin(const TListHeading &heading, const QList<TListColumn> &columns) override;
    void Row(const QStringList &cells) override;
    void Finish() override;

    // One field as a record holds it; text: a text column's.
    static QString Field(const QString &value, bool text);

private:
    void record(const QStringList &fields, bool titles);

    QIODevice &m_device;
    QList<bool> m_textColumns;
};
