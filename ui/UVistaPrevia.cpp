#include "UVistaPrevia.h"

#include "Exception.h"
#include "FormFont.h"
#include "TApplication.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <array>

namespace {

// The zoom steps, in percent; + and - move one step.
constexpr std::array<int, 15> kZoomSteps{25, 33, 50, 67, 75, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400};
// An index into kZoomSteps, counted from 0; the assertion below stops the build if a step is
// inserted before 100 and this is not moved.
constexpr int kRealSizeStep = 6;
static_assert(kZoomSteps[kRealSizeStep] == 100);

// A PDF point is 1/72 inch; the screen is taken at 96 pixels per inch.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The bytes looked at to tell text from binary content.
constexpr qsizetype kSniffBytes = 64 * 1024;

constexpr QStringView kKeys = u"RePág/AvPág: página anterior/siguiente · Inicio/Fin: primera/última · "
                             u"+/-: acercar/alejar · Ctrl+0: tamaño real";

// Whether a page of this real size in pixels is drawn within the budget at
// this zoom step.
bool fitsAt(const QSizeF &realSize, int step)
{
    const QSizeF size = realSize * (kZoomSteps[size_t(step)] / 100.0);
    return size.width() * size.height() <= TFrmVistaPrevia::kPagePixels;
}

// Either sign is enough. A file merely named .pdf comes here too, and showPdf then refuses it with
// the PDF error. The suffix must already be in lower case.
bool isPdf(const QString &suffix, const QByteArray &start)
{
    return suffix == QLatin1String("pdf") || start.startsWith("%PDF-");
}

// The suffix test lets in an image whose content is not recognised, so that showImage can report
// the reader's error instead of the general "none of these types".
bool isImage(const QString &path, const QString &suffix)
{
    return !QImageReader::imageFormat(path).isEmpty() || QImageReader::supportedImageFormats().contains(suffix.toLatin1());
}

// Text has no NUL byte; a text file's name may say so even when empty.
bool isText(const QString &suffix, const QByteArray &start)
{
    static const QStringList textSuffixes{QStringLiteral("txt"), QStringLiteral("text"), QStringLiteral("csv"),
                                          QStringLiteral("log")};
    // An empty file passes by its suffix alone. UTF-16 text is full of NUL bytes and also needs a
    // text suffix to get in; a NUL beyond the sniffed bytes goes unnoticed.
    return textSuffixes.contains(suffix) || (!start.isEmpty() && !start.contains('\0'));
}

// UTF-8 (or what a byte-order mark says); a file that is not is taken as
// Latin-1, the nearest to the Windows code page it most likely came in. The
// bytes may end inside a character, which is then left out.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    // The QString type matters: decode() returns a lazy object that is converted on this
    // assignment, and hasError() below means nothing before that.
    const QString text = decoder.decode(bytes);
    // One bad sequence makes the whole file Latin-1. The bytes 61 F1 6F, for example, are not
    // valid UTF-8 and come out as "año".
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

// A line longer than the view lays out at once goes on in the next lines,
// as the view would wrap it; a pair of surrogates stays together.
QString breakLongLines(const QString &text)
{
    const qsizetype longest = TFrmVistaPrevia::kLineChars;
    QString broken;
    broken.reserve(text.size() + text.size() / longest);
    qsizetype lineStart = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'\n') {
            lineStart = at + 1;
        } else if (at - lineStart >= longest && !text[at].isLowSurrogate()) {
            broken += u'\n';
            lineStart = at;
        }
        broken += text[at];
    }
    return broken;
}

// A count with its thousands grouped by points, as Spanish writes it
// ("1.048.576"; Qt's Spanish locale leaves four digits ungrouped everywhere).
QString grouped(qint64 count)
{
    QString digits = QString::number(count);
    for (qsizetype at = digits.size() - 3; at > (digits.startsWith(u'-') ? 1 : 0); at -= 3)
        digits.insert(at, u'.');
    return digits;
}

// "90.000 × 90.000".
QString dimensions(const QSizeF &size)
{
    return QStringLiteral("%1 × %2").arg(grouped(qRound64(size.width())), grouped(qRound64(size.height())));
}

// The line after a text shown in part.
QString restNotShown(qint64 shown, qint64 size)
{
    return QStringLiteral("\n\n[El resto del documento no se muestra: la vista previa muestra sus primeros %1 bytes, "
                          "de %2.]")
        .arg(grouped(shown), grouped(size));
}

// Returns a clause, without capital or full stop, because refuse sets it inside its own sentence.
QString pdfError(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("el archivo no existe");
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("está protegido con contraseña");
    default:
        return QStringLiteral("no es un PDF válido o está dañado");
    }
}

} // namespace

TFrmVistaPrevia::TFrmVistaPrevia(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmVistaPrevia"));
    setFont(FormFont());
    setToolTip(kKeys.toString());
    setAccessibleDescription(kKeys.toString());
    // The window takes every key itself: the views inside never get focus.
    setFocusPolicy(Qt::StrongFocus);
    resize(620, 655);

    m_views = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_views);
    m_scroll->setObjectName(QStringLiteral("ScrVistaPrevia"));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("LblPagina"));
    m_pageView->setContentsMargins(0, 0, 0, 0);
    m_pageView->setAccessibleName(QStringLiteral("Página del documento"));
    m_scroll->setWidget(m_pageView);
    m_textView = new QPlainTextEdit(m_views);
    m_textView->setObjectName(QStringLiteral("TxtVistaPrevia"));
    m_textView->setReadOnly(true);
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->setAccessibleName(QStringLiteral("Texto del documento"));
    m_textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_textPointSize = m_textView->font().pointSizeF() > 0 ? m_textView->font().pointSizeF() : 10.0;
    m_noticeView = new QLabel(m_views);
    m_noticeView->setObjectName(QStringLiteral("LblAviso"));
    m_noticeView->setAlignment(Qt::AlignCenter);
    m_noticeView->setWordWrap(true);
    m_noticeView->setMargin(24);
    m_noticeView->setAccessibleName(QStringLiteral("Aviso de la vista previa"));
    m_views->addWidget(m_scroll);
    m_views->addWidget(m_textView);
    m_views->addWidget(m_noticeView);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblEstado"));
    m_status->setToolTip(kKeys.toString());
    m_status->setAccessibleName(QStringLiteral("Estado de la vista previa"));
    m_status->setFrameShape(QFrame::Panel);
    m_status->setFrameShadow(QFrame::Sunken);
    // The keys' help wraps rather than widen the window.
    m_status->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_views, 1);
    layout->addWidget(m_status);

    setZoomStep(kRealSizeStep);
    ShowNotice(QString());
}

// Defined here because the header only forward-declares QPdfDocument, and unique_ptr needs the
// complete type to delete it.
TFrmVistaPrevia::~TFrmVistaPrevia() = default;

void TFrmVistaPrevia::ShowFile(const QString &path)
{
    m_fileName = QFileInfo(path).fileName();
    setWindowTitle(QStringLiteral("Vista previa del documento - ") + m_fileName);
    m_kind = TKind::Notice;
    m_pdf.reset();
    m_image = QImage();
    m_page = 0;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("no se puede leer (%1)").arg(file.errorString()));
    const QByteArray start = file.read(kSniffBytes);
    file.close();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (isPdf(suffix, start))
        showPdf(path);
    else if (isImage(path, suffix))
        showImage(path);
    else if (isText(suffix, start))
        showText(path);
    else
        refuse(QStringLiteral("la vista previa muestra documentos PDF, imágenes y texto, y este no es de ninguno "
                              "de esos tipos"));
    updateStatus();
}

void TFrmVistaPrevia::showPdf(const QString &path)
{
    auto pdf = std::make_unique<QPdfDocument>();
    const QPdfDocument::Error error = pdf->load(path);
    if (error != QPdfDocument::Error::None)
        refuse(pdfError(error));
    if (pdf->pageCount() < 1)
        refuse(QStringLiteral("el PDF no tiene páginas"));
    m_pdf = std::move(pdf);
    m_kind = TKind::Pdf;
    checkDrawable();
    render();
    m_views->setCurrentWidget(m_scroll);
}

void TFrmVistaPrevia::showImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // An image is decoded at its real size: the budget holds it there.
    if (!fitsAt(QSizeF(reader.size()), kRealSizeStep))
        refuse(QStringLiteral("la imagen mide %1 píxeles, más de los que la vista previa dibuja (%2 millones)")
                   .arg(dimensions(reader.size()))
                   .arg(kPagePixels / 1e6));
    // Nor does decoding it take more memory than such a page.
    reader.setAllocationLimit(int(kPagePixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        refuse(QStringLiteral("la imagen no se puede leer (%1)").arg(reader.errorString()));
    m_image = std::move(image);
    m_kind = TKind::Image;
    render();
    m_views->setCurrentWidget(m_scroll);
}

void TFrmVistaPrevia::showText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("no se puede leer (%1)").arg(file.errorString()));
    const QByteArray start = file.read(kTextBytes);
    QString text = breakLongLines(decodeText(start));
    if (file.size() > start.size())
        text += restNotShown(start.size(), file.size());
    m_textView->setPlainText(text);
    m_kind = TKind::Text;
    render();
    m_views->setCurrentWidget(m_textView);
}

void TFrmVistaPrevia::refuse(const QString &reason)
{
    const QString message = QStringLiteral("No se puede mostrar el documento %1: %2.").arg(m_fileName, reason);
    ShowNotice(message);
    throw Exception(message);
}

void TFrmVistaPrevia::ShowNotice(const QString &text)
{
    m_kind = TKind::Notice;
    m_fileName.clear();
    setWindowTitle(QStringLiteral("Vista previa del documento"));
    m_pdf.reset();
    m_image = QImage();
    m_pageView->clear();
    m_textView->clear();
    m_noticeView->setText(text);
    m_views->setCurrentWidget(m_noticeView);
    updateStatus();
}

QString TFrmVistaPrevia::KindName() const
{
    switch (m_kind) {
    case TKind::Pdf:
        return QStringLiteral("pdf");
    case TKind::Image:
        return QStringLiteral("image");
    case TKind::Text:
        return QStringLiteral("text");
    case TKind::Notice:
        break;
    }
    return QStringLiteral("notice");
}

int TFrmVistaPrevia::PageCount() const
{
    switch (m_kind) {
    case TKind::Pdf:
        // m_pdf is not null here: it is set before the kind becomes Pdf, and the kind changes
        // before it is released.
        return m_pdf->pageCount();
    case TKind::Image:
    case TKind::Text:
        return 1;
    case TKind::Notice:
        break;
    }
    return 0;
}

int TFrmVistaPrevia::Zoom() const
{
    return kZoomSteps[size_t(m_zoomStep)];
}

QString TFrmVistaPrevia::Notice() const
{
    // The label keeps its last text while a document shows, so the kind decides and not the label.
    return m_kind == TKind::Notice ? m_noticeView->text() : QString();
}

QString TFrmVistaPrevia::State() const
{
    static const QStringList kinds{QString(), QStringLiteral("PDF"), QStringLiteral("Imagen"), QStringLiteral("Texto")};
    if (m_kind == TKind::Notice)
        return kKeys.toString();
    return QStringLiteral("%1 · página %2 de %3 · %4 % · %5")
        .arg(kinds[int(m_kind)])
        .arg(Page())
        .arg(PageCount())
        .arg(Zoom())
        .arg(kKeys);
}

// Text counts as a single page, so the scroll bar moves instead. Otherwise setPage ignores a
// number out of range, and the last page simply stays.
void TFrmVistaPrevia::NextPage()
{
    if (m_kind == TKind::Text)
        m_textView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else
        setPage(m_page + 1);
}

void TFrmVistaPrevia::PriorPage()
{
    if (m_kind == TKind::Text)
        m_textView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    else
        setPage(m_page - 1);
}

void TFrmVistaPrevia::FirstPage()
{
    if (m_kind == TKind::Text)
        m_textView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    else
        setPage(0);
}

void TFrmVistaPrevia::LastPage()
{
    if (m_kind == TKind::Text)
        m_textView->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    else
        setPage(PageCount() - 1);
}

void TFrmVistaPrevia::ZoomIn()
{
    setZoomStep(m_zoomStep + 1);
}

void TFrmVistaPrevia::ZoomOut()
{
    setZoomStep(m_zoomStep - 1);
}

void TFrmVistaPrevia::RealSize()
{
    setZoomStep(kRealSizeStep);
}

void TFrmVistaPrevia::setPage(int page)
{
    // m_page counts from 0, while Page() shows it from 1. Asking for the current page returns here
    // and so keeps the scroll position.
    if (m_kind == TKind::Notice || page < 0 || page >= PageCount() || page == m_page)
        return;
    m_page = page;
    render();
    // A new page starts at its top, wherever the previous one had been scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
    updateStatus();
}

void TFrmVistaPrevia::setZoomStep(int step)
{
    // The range tests must come before fits, which indexes kZoomSteps with the step. A refused
    // step leaves the current zoom untouched.
    if (step < 0 || step >= int(kZoomSteps.size()) || !fits(step))
        return;
    m_zoomStep = step;
    render();
    updateStatus();
}

// A page at the real size, in pixels (PDF and image).
QSizeF TFrmVistaPrevia::pageSize(int page) const
{
    if (m_kind == TKind::Pdf)
        return m_pdf->pagePointSize(page) * kPixelsPerPoint;
    if (m_kind == TKind::Image)
        return QSizeF(m_image.size());
    return {};
}

bool TFrmVistaPrevia::fits(int step) const
{
    return fitsAt(pageSize(m_page), step);
}

// Every page, before any is shown: the approver turns to any of them.
void TFrmVistaPrevia::checkDrawable()
{
    for (int page = 0; page < PageCount(); ++page)
        if (!fitsAt(pageSize(page), 0))
            refuse(QStringLiteral("su página %1 mide %2 puntos, demasiado grande para dibujarla aun al %3 %")
                       .arg(page + 1)
                       .arg(dimensions(m_pdf->pagePointSize(page)))
                       .arg(kZoomSteps.front()));
}

// The page drawn at the zoom on white paper, as it is printed.
void TFrmVistaPrevia::render()
{
    while (m_zoomStep > 0 && !fits(m_zoomStep))
        --m_zoomStep;
    const double scale = Zoom() / 100.0;
    if (m_kind == TKind::Text) {
        QFont font = m_textView->font();
        font.setPointSizeF(m_textPointSize * scale);
        m_textView->setFont(font);
        return;
    }
    QImage page;
    if (m_kind == TKind::Pdf) {
        page = m_pdf->render(m_page, (pageSize(m_page) * scale).toSize());
    } else if (m_kind == TKind::Image) {
        page = scale == 1.0 ? m_image
                            : m_image.scaled((QSizeF(m_image.size()) * scale).toSize(), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
    } else {
        return;
    }
    // What cannot be drawn (no memory for it) is not shown as an empty page.
    if (page.isNull())
        refuse(QStringLiteral("la página %1 no se pudo dibujar").arg(m_page + 1));
    // A page with no transparency is its own paper.
    if (page.hasAlphaChannel()) {
        QImage paper(page.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter(&paper).drawImage(0, 0, page);
        page = std::move(paper);
    }
    const QSize size = page.size();
    m_pageView->setPixmap(QPixmap::fromImage(std::move(page)));
    m_pageView->resize(size);
}

void TFrmVistaPrevia::updateStatus()
{
    m_status->setText(State());
}

// A page that cannot be drawn is refused in place of the document (render),
// and the error is shown as any handler's.
void TFrmVistaPrevia::keyPressEvent(QKeyEvent *event)
{
    TApplication::Guarded([this, event] { handleKey(event); });
}

void TFrmVistaPrevia::handleKey(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        NextPage();
        break;
    case Qt::Key_PageUp:
        PriorPage();
        break;
    case Qt::Key_Home:
        FirstPage();
        break;
    case Qt::Key_End:
        LastPage();
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomIn();
        break;
    case Qt::Key_Minus:
        ZoomOut();
        break;
    case Qt::Key_0:
        if (!control) {
            QWidget::keyPressEvent(event);
            return;
        }
        RealSize();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TFrmVistaPrevia::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit Closed();
}
