#pragma once

// Documents that a preview must not draw or lay out whole, written here: a
// PDF of one page of any size in points (a few hundred bytes however large
// the page), a text of one line, and a text of many short lines.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>

// A PDF whose pages measure these sizes in points, each with a blue square
// near its corner.
inline QByteArray oversizedPdf(const QList<int> &pagePoints)
{
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray &body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int pages = int(pagePoints.size());
    QByteArray kids;
    for (int n = 0; n < pages; ++n)
        kids += QByteArray::number(3 + 2 * n) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    const QByteArray content("0 0 1 rg 10 10 100 100 re f");
    for (int n = 0; n < pages; ++n) {
        const QByteArray side = QByteArray::number(pagePoints[n]);
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + ' ' + side + "] /Contents "
               + QByteArray::number(4 + 2 * n) + " 0 R >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Writes `piece` again and again, and `separator` after each, up to `bytes`
// (the last piece cut to fit); false when the file cannot be written.
inline bool writeRepeated(const QString &path, const QByteArray &piece, const QByteArray &separator, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += piece + separator;
    for (qint64 left = bytes; left > 0; left -= block.size()) {
        const QByteArray part = block.left(qsizetype(std::min<qint64>(left, block.size())));
        if (file.write(part) != part.size())
            return false;
    }
    return true;
}
