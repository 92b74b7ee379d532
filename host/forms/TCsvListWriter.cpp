#include "TCsvListWriter.h"

#include <QIODevice>

TCsvListWriter::TCsvListWriter(QIODevice &device) : m_device(device) {}

QString TCsvListWriter::Field(const QString &value, bool text)
{
    QString field = value;
    if (text && !field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.front()))
        field.prepend(u'\'');
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r') && !field.contains(u'\n'))
        return field;
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

void TCsvListWriter::record(const QStringList &fields, bool titles)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += Field(fields[i], titles || m_textColumns.value(i, true));
    }
    line += QStringLiteral("\r\n");
    m_device.write(line.toUtf8());
}

void TCsvListWriter::Begin(const TListHeading &, const QList<TListColumn> &columns)
{
    m_device.write("\xEF\xBB\xBF");
    QStringList titles;
    m_textColumns.clear();
    for (const TListColumn &column : columns) {
        titles << column.title;
        m_textColumns << column.text;
    }
    record(titles, true);
}

void TCsvListWriter::Row(const QStringList &cells)
{
    record(cells, false);
}

void TCsvListWriter::Finish() {}
