// The document preview on the offscreen display: a two-page PDF, a PNG and a
// text file made here, each shown by the preview and compared pixel for pixel
// with the same file rendered here (Qt PDF, Qt's image reader, a plain text
// view); page and zoom keys; files it cannot show give the reason and leave
// it usable. Documents that would stop the host are shown in part (a text
// past its budget, cut with a line that says so) or refused (a page too
// large to draw even at the smallest zoom).

#include "Exception.h"
#include "OversizedDocuments.h"
#include "UVistaPrevia.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Indexed by page number from 0; the differing colours let a comparison tell which page is shown.
const QColor kPageColors[] = {QColor(200, 30, 30), QColor(30, 60, 200)};

// A failed check here returns from this helper only; the test function that called it goes on with
// the failure recorded.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Two A6 pages, each with a band of its colour and its number.
void writePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    // At 72 dots per inch one painter unit is one PDF point.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < 2; ++page) {
        // The writer starts on its first page, so a new one is begun only from the second on;
        // otherwise the document would open with a blank page.
        if (page > 0)
            writer.newPage();
        // The band is 60 units high on the first page and 160 on the second, so the pages differ
        // in shape as well as in colour.
        painter.fillRect(QRect(20, 20, 200, 60 + 100 * page), kPageColors[page]);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        painter.drawText(QPoint(40, 240), QStringLiteral("Página %1").arg(page + 1));
    }
}

QImage pngImage()
{
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(QColor(250, 240, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(10, 10, 100, 60), QColor(20, 120, 40));
    painter.setPen(Qt::black);
    painter.drawEllipse(QRect(120, 40, 100, 100));
    return image;
}

// A page of the PDF as Qt PDF renders it at the screen's 96 pixels per inch
// and the zoom, on white paper.
QImage pdfPage(const QString &path, int page, double zoom)
{
    QPdfDocument document;
    // A null image for a file that does not load makes the comparison in the test fail.
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    // Points become pixels by 96/72 and the zoom, rounded to whole pixels: 300 points at zoom 0.9
    // give 360 pixels. The preview has to round alike, as images of different sizes are never
    // equal.
    const QSize size = (document.pagePointSize(page) * (96.0 / 72.0) * zoom).toSize();
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    // The temporary painter ends with this statement, before paper is returned.
    QPainter(&paper).drawImage(0, 0, document.render(page, size));
    return paper;
}

// Grabs the page label alone, without the window around it, and converts to the format the
// expected images have so that the two can be compared with ==.
QImage shown(const TFrmVistaPrevia &preview)
{
    return preview.findChild<QLabel *>(QStringLiteral("LblPagina"))->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The lines have Windows line ends and letters outside ASCII, and there are enough of them to
// overflow the 400-pixel window, which the scrolling checks in text() need.
QString longText()
{
    QStringList lines;
    for (int n = 1; n <= 200; ++n)
        lines << QStringLiteral("Línea %1 del certificado laboral de José Muñoz – añadida").arg(n);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class tst_UVistaPrevia : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void pdfPages();
    void pdfZoom();
    void hugePage();
    void image();
    void text();
    void textInPart_data();
    void textInPart();
    void cannotShow_data();
    void cannotShow();
    void keysAreTold();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Lasts for the whole run. The preview is declared after it and so is destroyed first, before
    // the folder with its documents is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<TFrmVistaPrevia> m_preview;
};

// Runs once before the tests; if a check fails here, Qt Test runs none of them.
void tst_UVistaPrevia::initTestCase()
{
    QVERIFY(m_dir.isValid());
    writePdf(path(QStringLiteral("promesa.pdf")));
    QVERIFY(pngImage().save(path(QStringLiteral("recibo.png")), "PNG"));
    write(path(QStringLiteral("certificado.txt")), longText().toUtf8());
}

// Runs before every test function and every data row. As the zoom carries over from one document
// to the next, a new preview is what starts each test at 100 %.
void tst_UVistaPrevia::init()
{
    m_preview = std::make_unique<TFrmVistaPrevia>();
    m_preview->resize(500, 400);
    m_preview->show();
    // The tests grab pixels and send keys, so the window must really be on the display first.
    QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
}

void tst_UVistaPrevia::pdfPages()
{
    const QString pdf = path(QStringLiteral("promesa.pdf"));
    m_preview->ShowFile(pdf);
    QCOMPARE(m_preview->property("kind").toString(), QStringLiteral("pdf"));
    QCOMPARE(m_preview->property("fileName").toString(), QStringLiteral("promesa.pdf"));
    QCOMPARE(m_preview->PageCount(), 2);
    QCOMPARE(m_preview->Page(), 1);
    const QImage first = pdfPage(pdf, 0, 1.0);
    const QImage second = pdfPage(pdf, 1, 1.0);
    QVERIFY(first != second);
    QCOMPARE(first.pixelColor(60, 60), kPageColors[0]);
    QCOMPARE(shown(*m_preview), first);

    // PgDn, PgDn at the last page, PgUp, End, Home.
    const struct
    {
        Qt::Key key;
        int page;
    } steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_End, 2}, {Qt::Key_Home, 1}};
    for (const auto &step : steps) {
        QTest::keyClick(m_preview.get(), step.key);
        QCOMPARE(m_preview->Page(), step.page);
        QCOMPARE(shown(*m_preview), step.page == 1 ? first : second);
        QVERIFY(m_preview->State().contains(QStringLiteral("página %1 de 2").arg(step.page)));
    }
}

void tst_UVistaPrevia::pdfZoom()
{
    const QString pdf = path(QStringLiteral("promesa.pdf"));
    m_preview->ShowFile(pdf);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int zoom;
    } steps[] = {{Qt::Key_Plus, {}, 110}, {Qt::Key_Plus, {}, 125}, {Qt::Key_Minus, {}, 110},
                 {Qt::Key_0, Qt::ControlModifier, 100}, {Qt::Key_Minus, {}, 90}, {Qt::Key_0, {}, 90}};
    for (const auto &step : steps) {
        QTest::keyClick(m_preview.get(), step.key, step.modifiers);
        QCOMPARE(m_preview->Zoom(), step.zoom);
        QCOMPARE(shown(*m_preview), pdfPage(pdf, 0, step.zoom / 100.0));
        QVERIFY(m_preview->State().contains(QStringLiteral("%1 %").arg(step.zoom)));
    }
    // The zoom stays for the next document, at its first page.
    QTest::keyClick(m_preview.get(), Qt::Key_PageDown);
    m_preview->ShowFile(pdf);
    QCOMPARE(m_preview->Page(), 1);
    QCOMPARE(shown(*m_preview), pdfPage(pdf, 0, 0.9));
}

// A 4 m square page: at the real size it would take about 0.9 GB, so it is
// drawn at the largest zoom step that stays within the limit, and + does not
// go past it. (It was 5 m, which no longer fits at 25 %: the limit is now
// what draws in about a frame; cannotShow refuses such pages.)
void tst_UVistaPrevia::hugePage()
{
    const QString pdf = path(QStringLiteral("plano.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(4000, 4000), QPageSize::Millimeter));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRect(100, 100, 2000, 2000), kPageColors[1]);
    }
    m_preview->ShowFile(pdf);
    QCOMPARE(m_preview->Zoom(), 25);
    QCOMPARE(shown(*m_preview), pdfPage(pdf, 0, 0.25));
    QTest::keyClick(m_preview.get(), Qt::Key_Plus);
    QCOMPARE(m_preview->Zoom(), 25);
    QTest::keyClick(m_preview.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(m_preview->Zoom(), 25);
    // A page of ordinary size goes on at that zoom and may grow again.
    m_preview->ShowFile(path(QStringLiteral("promesa.pdf")));
    QCOMPARE(m_preview->Zoom(), 25);
    QTest::keyClick(m_preview.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(m_preview->Zoom(), 100);
}

void tst_UVistaPrevia::image()
{
    const QString png = path(QStringLiteral("recibo.png"));
    m_preview->ShowFile(png);
    QCOMPARE(m_preview->property("kind").toString(), QStringLiteral("image"));
    QCOMPARE(m_preview->PageCount(), 1);
    const QImage expected = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown(*m_preview), expected);

    QTest::keyClick(m_preview.get(), Qt::Key_Plus);
    QCOMPARE(shown(*m_preview).size(), QSize(264, 176));
    QTest::keyClick(m_preview.get(), Qt::Key_PageDown);
    QCOMPARE(m_preview->Page(), 1);
    QTest::keyClick(m_preview.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(shown(*m_preview), expected);
}

void tst_UVistaPrevia::text()
{
    m_preview->ShowFile(path(QStringLiteral("certificado.txt")));
    QCOMPARE(m_preview->property("kind").toString(), QStringLiteral("text"));
    auto *view = m_preview->findChild<QPlainTextEdit *>(QStringLiteral("TxtVistaPrevia"));
    QVERIFY(view->isVisible());
    QCOMPARE(view->toPlainText(), QString(longText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // The same text in a plain text view of the same font and size.
    QPlainTextEdit expected;
    expected.setReadOnly(true);
    expected.setFocusPolicy(Qt::NoFocus);
    expected.setFont(view->font());
    expected.setPlainText(longText());
    expected.setFixedSize(view->size());
    expected.show();
    QVERIFY(QTest::qWaitForWindowExposed(&expected));
    QCOMPARE(view->grab().toImage().convertToFormat(QImage::Format_RGB32),
             expected.grab().toImage().convertToFormat(QImage::Format_RGB32));

    // A page of text is a screenful; + makes the letters larger.
    QScrollBar *bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(m_preview.get(), Qt::Key_PageDown);
    QVERIFY(bar->value() >= bar->pageStep());
    QTest::keyClick(m_preview.get(), Qt::Key_PageUp);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(m_preview.get(), Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    const qreal size = view->font().pointSizeF();
    QTest::keyClick(m_preview.get(), Qt::Key_Plus);
    QCOMPARE(view->font().pointSizeF(), size * 1.1);
    QTest::keyClick(m_preview.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view->font().pointSizeF(), size);
}

// Texts past the budget, written here: the preview shows their start, in
// lines no longer than the budget's, and after it a line saying the rest is
// not shown; the start is the file's own text, decoded as UTF-8 even when
// the cut falls inside a character.
void tst_UVistaPrevia::textInPart_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("restLine");
    QTest::newRow("one line of 1 MiB") << QByteArray("0123456789abcdef") << QByteArray() << qint64(1 << 20)
                                       << "[El resto del documento no se muestra: la vista previa muestra sus primeros "
                                          "262.144 bytes, de 1.048.576.]";
    QTest::newRow("2 MiB of lines") << QByteArray("Línea del certificado laboral") << QByteArray("\r\n")
                                    << qint64(2 << 20)
                                    << "[El resto del documento no se muestra: la vista previa muestra sus primeros "
                                       "262.144 bytes, de 2.097.152.]";
    // 262,144 is no multiple of 3: the cut falls inside a euro sign.
    QTest::newRow("cut inside a character") << QByteArray("€€€€€€€€€€ ") << QByteArray() << qint64(300000)
                                            << "[El resto del documento no se muestra: la vista previa muestra sus "
                                               "primeros 262.144 bytes, de 300.000.]";
}

void tst_UVistaPrevia::textInPart()
{
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, separator);
    QFETCH(qint64, bytes);
    QFETCH(QString, restLine);
    const QString file = path(QStringLiteral("extenso.txt"));
    QVERIFY(writeRepeated(file, piece, separator, bytes));
    m_preview->ShowFile(file);
    QCOMPARE(m_preview->property("kind").toString(), QStringLiteral("text"));
    const QString shown = m_preview->findChild<QPlainTextEdit *>(QStringLiteral("TxtVistaPrevia"))->toPlainText();

    QStringList lines = shown.split(u'\n');
    QCOMPARE(lines.takeLast(), restLine);
    QCOMPARE(lines.takeLast(), QString());
    for (const QString &line : std::as_const(lines))
        QVERIFY2(line.size() <= TFrmVistaPrevia::kLineChars, qPrintable(QString::number(line.size())));
    // The file's first bytes but for the lines broken where they were long,
    // without the character the cut fell in.
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QStringDecoder utf8(QStringConverter::Utf8);
    QString start = utf8.decode(read.read(TFrmVistaPrevia::kTextBytes));
    QVERIFY(!utf8.hasError());
    QCOMPARE(lines.join(QString()).remove(u'\r'), start.remove(u'\r').remove(u'\n'));
}

void tst_UVistaPrevia::cannotShow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QByteArray png;
    {
        QFile file(path(QStringLiteral("recibo.png")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        png = file.readAll();
    }
    QTest::newRow("damaged PDF") << "promesa.pdf" << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog") << "no es un PDF válido o está dañado";
    QTest::newRow("not a PDF, named one") << "informe.pdf" << QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8) << "no es un PDF válido o está dañado";
    QTest::newRow("truncated PNG") << "recibo.png" << png.left(40) << "la imagen no se puede leer";
    QTest::newRow("program") << "instalar.exe" << QByteArray("MZ\x90\x00\x03\x00", 6)
                             << "la vista previa muestra documentos PDF, imágenes y texto";
    // A few hundred bytes whose page would take 3.6 GB at 25 %: refused, not
    // drawn, and not shown as an empty page when drawing it fails.
    QTest::newRow("page of 90,000 points") << "plano.pdf" << oversizedPdf({90000})
                                           << "su página 1 mide 90.000 × 90.000 puntos, demasiado grande para "
                                              "dibujarla aun al 25 %.";
    // Every page is looked at before the first is shown.
    QTest::newRow("second page too large") << "anexos.pdf" << oversizedPdf({600, 13000})
                                           << "su página 2 mide 13.000 × 13.000 puntos, demasiado grande para "
                                              "dibujarla aun al 25 %.";
    // An image is decoded at its real size, and its header is enough to
    // refuse it: the rest is not read.
    QTest::newRow("image of 20 million pixels") << "escaneo.pgm" << QByteArray("P5\n5000 4000\n255\n") + QByteArray(64, '\x80')
                                                << "la imagen mide 5.000 × 4.000 píxeles, más de los que la vista "
                                                   "previa dibuja (16 millones).";
}

void tst_UVistaPrevia::cannotShow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    write(file, bytes);
    m_preview->ShowFile(path(QStringLiteral("promesa.pdf")));

    QString message;
    try {
        m_preview->ShowFile(file);
    } catch (const Exception &e) {
        message = e.Message();
    }
    const QString start = QStringLiteral("No se puede mostrar el documento %1: %2").arg(name, reason);
    QVERIFY2(message.startsWith(start), qPrintable(message));
    QCOMPARE(m_preview->property("kind").toString(), QStringLiteral("notice"));
    QCOMPARE(m_preview->property("notice").toString(), message);
    QCOMPARE(m_preview->Page(), 0);
    QVERIFY(m_preview->findChild<QLabel *>(QStringLiteral("LblAviso"))->isVisible());
    // The keys do nothing on a notice, and the next document shows.
    QTest::keyClick(m_preview.get(), Qt::Key_PageDown);
    QTest::keyClick(m_preview.get(), Qt::Key_Plus);
    QTest::keyClick(m_preview.get(), Qt::Key_0, Qt::ControlModifier);
    m_preview->ShowFile(path(QStringLiteral("promesa.pdf")));
    QCOMPARE(m_preview->Page(), 1);
    QCOMPARE(shown(*m_preview), pdfPage(path(QStringLiteral("promesa.pdf")), 0, 1.0));
}

void tst_UVistaPrevia::keysAreTold()
{
    m_preview->ShowFile(path(QStringLiteral("promesa.pdf")));
    for (const QString &told : {m_preview->toolTip(), m_preview->findChild<QLabel *>(QStringLiteral("LblEstado"))->text()})
        for (const char *key : {"RePág/AvPág", "+/-", "Ctrl+0"})
            QVERIFY2(told.contains(QString::fromUtf8(key)), qPrintable(told));
    QVERIFY(m_preview->State().startsWith(QStringLiteral("PDF · página 1 de 2 · 100 %")));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_UVistaPrevia)
#include "tst_UVistaPrevia.moc"
