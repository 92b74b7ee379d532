#pragma once

// TFrmVistaPrevia, the document preview: a window of its own that shows one
// file as the approver reads it, a PDF page by page (Qt PDF), an image
// (Qt's image readers) or plain text, or else a notice in its place (no
// document, or why it cannot be shown). It knows nothing of requests or of
// the document service: the approval form hands it the file it downloaded.
//
// Keyboard, said in the window's tooltip and its status line: PgUp and PgDn
// turn the page (in text, a screenful), Home and End go to the first and the
// last page, + and - zoom in and out through fixed steps, Ctrl+0 goes back to
// the real size. A page too large to draw at a zoom is drawn at the largest
// zoom step it fits.
//
// Whatever the document, what showing it costs is bounded: a page is drawn
// within kPagePixels at every zoom, and a PDF with a page that does not fit
// even at the smallest step is refused, as is an image larger than that at
// its real size (it is decoded whole); a text shows its first kTextBytes, in
// lines of at most kLineChars characters (a longer line goes on in the
// next), and a last line says when the rest is not shown.
//
// What it shows is readable as properties (kind, page, pageCount, zoom,
// notice, fileName), so that a host reads it without linking the module.

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPdfDocument;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;

class TFrmVistaPrevia : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString kind READ KindName)
    Q_PROPERTY(int page READ Page)
    Q_PROPERTY(int pageCount READ PageCount)
    Q_PROPERTY(int zoom READ Zoom)
    Q_PROPERTY(QString notice READ Notice)
    Q_PROPERTY(QString fileName READ FileName)
public:
    enum class TKind { Notice, Pdf, Image, Text };

    // The largest page drawn, in pixels (64 MB): an A0 page at the real size.
    static constexpr double kPagePixels = 16e6;
    // The bytes of a text read, and the longest line laid out.
    static constexpr qint64 kTextBytes = 256 * 1024;
    static constexpr qsizetype kLineChars = 1000;

    explicit TFrmVistaPrevia(QWidget *parent = nullptr);
    ~TFrmVistaPrevia() override;

    // Shows the file at its first page, at the zoom chosen last. A file that is
    // none of the three kinds, or that cannot be read as its kind, raises
    // Exception with the reason, which the window then shows as its notice.
    void ShowFile(const QString &path);
    // Shows a text in place of a document.
    void ShowNotice(const QString &text);

    TKind Kind() const { return m_kind; }
    // "pdf", "image", "text" or "notice".
    QString KindName() const;
    // 1-based; 0 while a notice shows.
    int Page() const { return m_kind == TKind::Notice ? 0 : m_page + 1; }
    int PageCount() const;
    // In percent.
    int Zoom() const;
    QString Notice() const;
    // The file shown; empty while a notice shows.
    QString FileName() const { return m_fileName; }
    // The status line: kind, page n of m, zoom, and the keys.
    QString State() const;

    void NextPage();
    void PriorPage();
    void FirstPage();
    void LastPage();
    void ZoomIn();
    void ZoomOut();
    void RealSize();

signals:
    // The approver closed the window.
    void Closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void handleKey(QKeyEvent *event);
    void showPdf(const QString &path);
    void showImage(const QString &path);
    void showText(const QString &path);
    [[noreturn]] void refuse(const QString &reason);
    void setPage(int page);
    void setZoomStep(int step);
    QSizeF pageSize(int page) const;
    // Whether the page at this zoom step is not too large to draw.
    bool fits(int step) const;
    // Refuses the document when one of its pages does not fit at any step.
    void checkDrawable();
    void render();
    void updateStatus();

    QStackedWidget *m_views = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageView = nullptr;
    QPlainTextEdit *m_textView = nullptr;
    QLabel *m_noticeView = nullptr;
    QLabel *m_status = nullptr;

    TKind m_kind = TKind::Notice;
    QString m_fileName;
    std::unique_ptr<QPdfDocument> m_pdf;
    QImage m_image;
    int m_page = 0;
    int m_zoomStep = 0;
    double m_textPointSize = 10.0;
};
