// The document preview with documents made to stop it: a text of one line
// as large as the document service takes (20 MiB), a text of short lines
// ten times as large (200 MiB, as a service whose limit was raised would
// hand it) and a PDF of a few hundred bytes whose page is 90,000 points
// square; beside them the largest the preview still shows: a page of 12,000
// points square (drawn at 25 %), a PNG of 4,000 pixels square and a JPEG
// photo of 16 megapixels (decoded at their real size). For each, the time
// from asking the preview to show the file to its first paint on the
// offscreen display, which is as long as the form waits, and the peak
// resident memory of that stretch.
//
//   bench_preview [--line-mib N] [--lines-mib N] [CASE...]
//
// CASE is line, lines, page, largest, png or jpeg (default: all, in that
// order); N the size of that text in MiB (20 and 200 by default). The files
// go to a temporary folder, written in pieces so that they take no memory
// here, and each is removed after its run. It prints a Markdown table:
// document, size, time to first paint, peak resident memory and what the
// preview shows.

#include "BenchSupport.h"
#include "Exception.h"
#include "OversizedDocuments.h"
#include "UVistaPrevia.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

struct TCase
{
    QString name;
    QString title;
    QString file;
};

// What the preview shows, in a few words.
QString shownBy(const TFrmVistaPrevia &preview)
{
    if (preview.Kind() == TFrmVistaPrevia::TKind::Notice)
        return QStringLiteral("notice: ") + preview.Notice().left(90);
    return QStringLiteral("%1, page %2 of %3 at %4 %")
        .arg(preview.KindName())
        .arg(preview.Page())
        .arg(preview.PageCount())
        .arg(preview.Zoom());
}

// A picture of stripes and moirés, which neither PNG nor JPEG makes small.
QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xff, (x ^ y) & 0xff, (x * y) & 0xff);
    }
    return image;
}

bool writeDocument(const QString &name, const QString &file, qint64 lineBytes, qint64 linesBytes)
{
    if (name == u"line")
        return writeRepeated(file, "0123456789abcdef", "", lineBytes);
    if (name == u"lines")
        return writeRepeated(file, QByteArray(59, 'a'), "\n", linesBytes);
    if (name == u"png")
        return pattern(QSize(4000, 4000)).save(file);
    if (name == u"jpeg")
        return pattern(QSize(4608, 3456)).save(file);
    QFile pdf(file);
    const QByteArray bytes = oversizedPdf({name == u"page" ? 90000 : 12000});
    return pdf.open(QIODevice::WriteOnly) && pdf.write(bytes) == bytes.size();
}

void run(TFrmVistaPrevia &preview, const TCase &item)
{
    // Each at the real size, as if it were the first shown.
    preview.ShowNotice(QString());
    preview.RealSize();
    preview.repaint();
    const qint64 before = residentBytes();
    resetPeakResident();
    QElapsedTimer timer;
    timer.start();
    try {
        preview.ShowFile(item.file);
    } catch (const Exception &) {
        // The preview shows the reason in place of the document.
    }
    preview.repaint();
    const double ms = elapsedMs(timer);
    const qint64 peak = peakResidentBytes();
    std::printf("| %s | %s | %s | %.0f (+%.0f) | %s |\n", qPrintable(item.title),
                qPrintable(QLocale::c().formattedDataSize(QFile(item.file).size(), 1, QLocale::DataSizeTraditionalFormat)),
                qPrintable(formatMs(ms)), peak / 1048576.0, (peak - before) / 1048576.0, qPrintable(shownBy(preview)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption lineMib(QStringLiteral("line-mib"), QStringLiteral("Size of the one-line text."),
                                     QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption linesMib(QStringLiteral("lines-mib"), QStringLiteral("Size of the text of lines."),
                                      QStringLiteral("N"), QStringLiteral("200"));
    parser.addOptions({lineMib, linesMib});
    parser.addPositionalArgument(QStringLiteral("case"), QStringLiteral("line, lines, page, largest, png or jpeg"));
    parser.process(app);

    QTemporaryDir dir;
    if (!dir.isValid())
        benchFail(QStringLiteral("no temporary folder"));
    const qint64 mib = 1024 * 1024;
    const qint64 lineBytes = parser.value(lineMib).toLongLong() * mib;
    const qint64 linesBytes = parser.value(linesMib).toLongLong() * mib;
    const QList<TCase> cases{
        {QStringLiteral("line"), QStringLiteral("text, one line"), dir.filePath(QStringLiteral("linea.txt"))},
        {QStringLiteral("lines"), QStringLiteral("text, lines of 60 characters"), dir.filePath(QStringLiteral("lineas.txt"))},
        {QStringLiteral("page"), QStringLiteral("PDF, page of 90,000 points square"), dir.filePath(QStringLiteral("plano.pdf"))},
        {QStringLiteral("largest"), QStringLiteral("PDF, page of 12,000 points square"), dir.filePath(QStringLiteral("mayor.pdf"))},
        {QStringLiteral("png"), QStringLiteral("PNG, 4,000 pixels square"), dir.filePath(QStringLiteral("escaneo.png"))},
        {QStringLiteral("jpeg"), QStringLiteral("JPEG, 4,608 × 3,456 pixels"), dir.filePath(QStringLiteral("foto.jpg"))},
    };
    QStringList chosen = parser.positionalArguments();
    if (chosen.isEmpty())
        for (const TCase &item : cases)
            chosen << item.name;

    TFrmVistaPrevia preview;
    preview.resize(620, 655);
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview))
        benchFail(QStringLiteral("the preview was not shown"));

    std::printf("| document | size | first paint (ms) | peak resident, MiB (+ over the idle preview) | shown |\n"
                "|---|---|---|---|---|\n");
    for (const QString &name : chosen) {
        const auto item = std::find_if(cases.begin(), cases.end(), [&](const TCase &c) { return c.name == name; });
        if (item == cases.end())
            benchFail(QStringLiteral("no case %1 (line, lines, page, largest, png, jpeg)").arg(name));
        if (!writeDocument(name, item->file, lineBytes, linesBytes))
            benchFail(QStringLiteral("cannot write %1").arg(item->file));
        run(preview, *item);
        QFile::remove(item->file);
    }
    return 0;
}
