// The document preview beside the approval form, end to end: its documents
// in the run's document service over HTTP, the decisions on the real
// application server, mail through the SMTP server and the approval's
// credentials through PAM. Off by default, where the form behaves as
// without it; opened by Textos.ini or the "Ver" menu, showing the current
// request's document counts as viewing it and the decision proceeds; it
// follows the current request and never counts as viewed what it did not show
// (a damaged file, a page too large to draw).

#include "E2EFixture.h"

#include "DZelvano.h"
#include "Dialogs.h"
#include "OversizedDocuments.h"
#include "SClientDataSet.h"
#include "TDBMemo.h"
#include "TField.h"
#include "UVistaPrevia.h"
#include "UZelvano.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTcpServer>
#include <QToolButton>
#include <QTest>

namespace {

const QString kApprove = QStringLiteral("¿Confirma la aprobación de la solicitud?");
const QString kReject = QStringLiteral("¿Confirma el rechazo de la solicitud?");
const QString kNotViewed = QStringLiteral("No ha Visualizado el archivo Por Favor Verifique...");
const QString kNoAttachments = QStringLiteral("No hay archivos adjuntos para esta persona.");

// Two pages, each with its own number.
QByteArray pdfBytes(int caseNumber)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    for (int page = 1; page <= 2; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(QPoint(200, 400), QStringLiteral("Solicitud %1, página %2").arg(caseNumber).arg(page));
    }
    painter.end();
    return buffer.data();
}

QByteArray pngBytes()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 40));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_VistaPrevia : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void cleanup() { m_env.tearDown(); }

    void offByDefault();
    void settingOpensItWithTheForm();
    void decisionAfterPreview_data();
    void decisionAfterPreview();
    void followsCurrentRequest();
    void closedFollowsNothing();
    void serviceGone();

private:
    TFrmVistaPrevia *preview() const { return FrmZelvano->Preview; }
    // Whether the approval of the current request gets as far as its
    // confirmation (answered No), or is refused as not viewed.
    bool countsAsViewed();
    QString shows() const;

    E2EFixture m_env;
};

bool tst_VistaPrevia::countsAsViewed()
{
    m_env.errors.clear();
    m_env.confirmations.clear();
    m_env.answerConfirmation(mrNo);
    m_env.clickApprove();
    m_env.answerConfirmation(mrYes);
    if (m_env.confirmations == QStringList{kApprove} && m_env.errors.isEmpty())
        return true;
    if (m_env.confirmations.isEmpty() && m_env.errors == QStringList{kNotViewed}) {
        m_env.errors.clear();
        return false;
    }
    qWarning() << "neither viewed nor refused:" << m_env.confirmations << m_env.errors;
    return false;
}

// "kind file page/count", or the notice.
QString tst_VistaPrevia::shows() const
{
    if (preview()->Kind() == TFrmVistaPrevia::TKind::Notice)
        return preview()->Notice();
    return QStringLiteral("%1 %2 %3/%4")
        .arg(preview()->KindName(), preview()->FileName())
        .arg(preview()->Page())
        .arg(preview()->PageCount());
}

void tst_VistaPrevia::offByDefault()
{
    m_env.setUp();
    m_env.placeDocument(1001, QStringLiteral("promesa.pdf"), pdfBytes(1001));
    // The item is offered in "Ver", unchecked, and nothing is previewed.
    auto *view = FrmZelvano->MMnFrm->findChild<QMenu *>(QStringLiteral("MnuVer"));
    QVERIFY(view->actions().contains(FrmZelvano->MniVistaPrevia));
    QVERIFY(FrmZelvano->MniVistaPrevia->isCheckable());
    QVERIFY(!FrmZelvano->MniVistaPrevia->isChecked());
    QVERIFY(!preview());
    QVERIFY(!FrmZelvano->findChild<TFrmVistaPrevia *>());

    // Moving fetches nothing; viewing opens the document in its program.
    m_env.select(1008);
    m_env.select(1001);
    QVERIFY(m_env.serviceRequests(QStringLiteral("archivo")).isEmpty());
    QVERIFY(!countsAsViewed());
    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
    QCOMPARE(m_env.shellFiles, QStringList{m_env.localDocument(QStringLiteral("promesa.pdf"))});
    QVERIFY(!preview());
    QVERIFY(countsAsViewed());
}

void tst_VistaPrevia::settingOpensItWithTheForm()
{
    // The first request of the list gets a document before the form is made.
    m_env.setUp();
    const int first = DtmZelvano->QryNmTeretCAS_CONT->AsInteger();
    // A PDF carries its creation time: the fetched copy is compared with
    // these very bytes.
    const QByteArray document = pdfBytes(first);
    m_env.placeDocument(first, QStringLiteral("primera.pdf"), document);
    m_env.tearDown();

    m_env.addDocumentSettings(QStringLiteral("VISTAPREVIA=S\r\n"));
    m_env.setUp();
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), first);
    QVERIFY(preview());
    QVERIFY(preview()->isVisible());
    QVERIFY(FrmZelvano->MniVistaPrevia->isChecked());
    QCOMPARE(shows(), QStringLiteral("pdf primera.pdf 1/2"));
    QCOMPARE(readBytes(m_env.localDocument(QStringLiteral("primera.pdf"))), document);
    QVERIFY(m_env.shellFiles.isEmpty());
    // Beside the form.
    QVERIFY(preview()->x() >= FrmZelvano->x() + FrmZelvano->width());

    // The menu item closes it, and opens it again.
    FrmZelvano->MniVistaPrevia->trigger();
    QVERIFY(!preview()->isVisible());
    QVERIFY(!FrmZelvano->MniVistaPrevia->isChecked());
    FrmZelvano->MniVistaPrevia->trigger();
    QVERIFY(preview()->isVisible());
    QCOMPARE(shows(), QStringLiteral("pdf primera.pdf 1/2"));
}

void tst_VistaPrevia::decisionAfterPreview_data()
{
    QTest::addColumn<bool>("aprobar");
    QTest::newRow("aprobada") << true;
    QTest::newRow("rechazada") << false;
}

// The preview alone counts as the viewing: the decision is made, the
// approval files the document the preview fetched.
void tst_VistaPrevia::decisionAfterPreview()
{
    QFETCH(bool, aprobar);
    m_env.setUp();
    const QByteArray pdf = pdfBytes(1001);
    m_env.placeDocument(1001, QStringLiteral("promesa.pdf"), pdf);
    m_env.select(1001);
    const int employee = DtmZelvano->QryNmTeretCOD_EMPL->AsInteger();
    // Ctrl+Shift+V, the item's shortcut, anywhere in the form.
    FrmZelvano->DBMMotRech->setFocus();
    QTest::keyClick(FrmZelvano->DBMMotRech, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(preview() && preview()->isVisible());
    QCOMPARE(shows(), QStringLiteral("pdf promesa.pdf 1/2"));
    QCOMPARE(m_env.serviceRequests(QStringLiteral("archivo")).size(), 1);
    QVERIFY(m_env.shellFiles.isEmpty());

    m_env.decide(aprobar, QStringLiteral("La promesa no trae la firma del vendedor."));
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(m_env.confirmations, QStringList{aprobar ? kApprove : kReject});
    QCOMPARE(m_env.mailLog(), QByteArray("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1001"))
                 .value(QStringLiteral("EST_SOLI"))
                 .toString(),
             aprobar ? QStringLiteral("A") : QStringLiteral("R"));
    QCOMPARE(m_env.integrated(employee, 1001), aprobar ? pdf : QByteArray());
    // Deleted here and in the service, as after any decision.
    QVERIFY(!QFile::exists(m_env.localDocument(QStringLiteral("promesa.pdf"))));
    QVERIFY(!m_env.uploaded(employee, 1001));
}

void tst_VistaPrevia::followsCurrentRequest()
{
    m_env.setUp();
    struct TStep
    {
        int caseNumber;
        QString name;
        QByteArray bytes;   // null: no document
        QString shows;
        bool viewed;
    };
    const TStep steps[] = {
        {1001, QStringLiteral("promesa.pdf"), pdfBytes(1001), QStringLiteral("pdf promesa.pdf 1/2"), true},
        // No document: the preview says so, and the last viewing does not count here.
        {1002, QString(), QByteArray(), kNoAttachments, false},
        {1008, QStringLiteral("recibo.png"), pngBytes(), QStringLiteral("image recibo.png 1/1"), true},
        // A document it cannot show is not viewed through it.
        {1002, QStringLiteral("matricula.pdf"), QByteArray("%PDF-1.4 soporte dañado"),
         QStringLiteral("No se puede mostrar el documento matricula.pdf: no es un PDF válido o está dañado."), false},
        // Nor is a page too large to draw: it is refused, not drawn empty.
        {1008, QStringLiteral("plano.pdf"), oversizedPdf({90000}),
         QStringLiteral("No se puede mostrar el documento plano.pdf: su página 1 mide 90.000 × 90.000 puntos, "
                        "demasiado grande para dibujarla aun al 25 %."),
         false},
        {1001, QStringLiteral("promesa.pdf"), pdfBytes(1001), QStringLiteral("pdf promesa.pdf 1/2"), true},
    };
    for (const TStep &step : steps) {
        m_env.placeDocument(step.caseNumber, step.name, step.bytes);
        m_env.select(step.caseNumber);
        if (!preview())
            FrmZelvano->MniVistaPrevia->trigger();
        QCOMPARE(shows(), step.shows);
        QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
        QCOMPARE(countsAsViewed(), step.viewed);
    }
    // The damaged one is still kept where a viewing keeps it, for its program.
    QCOMPARE(readBytes(m_env.localDocument(QStringLiteral("matricula.pdf"))), QByteArray("%PDF-1.4 soporte dañado"));
    QVERIFY(m_env.shellFiles.isEmpty());

    // Typing the reason changes the row, not the request: nothing is fetched again.
    const qsizetype fetched = m_env.serviceRequests(QStringLiteral("archivo")).size();
    m_env.typeReason(QStringLiteral("Falta una página."));
    QCOMPARE(m_env.serviceRequests(QStringLiteral("archivo")).size(), fetched);
    QCOMPARE(shows(), QStringLiteral("pdf promesa.pdf 1/2"));
}

void tst_VistaPrevia::closedFollowsNothing()
{
    m_env.setUp();
    m_env.placeDocument(1001, QStringLiteral("promesa.pdf"), pdfBytes(1001));
    m_env.placeDocument(1008, QStringLiteral("recibo.png"), pngBytes());
    m_env.select(1001);
    FrmZelvano->MniVistaPrevia->trigger();
    QCOMPARE(shows(), QStringLiteral("pdf promesa.pdf 1/2"));

    // Closed by its window's close button: the item is unchecked and the
    // next request is neither fetched nor viewed.
    preview()->close();
    QVERIFY(!FrmZelvano->MniVistaPrevia->isChecked());
    const qsizetype fetched = m_env.serviceRequests(QStringLiteral("archivo")).size();
    m_env.select(1008);
    QCOMPARE(m_env.serviceRequests(QStringLiteral("archivo")).size(), fetched);
    QVERIFY(!QFile::exists(m_env.localDocument(QStringLiteral("recibo.png"))));
    QVERIFY(!countsAsViewed());

    // Opened again, it shows the request now current.
    FrmZelvano->MniVistaPrevia->trigger();
    QCOMPARE(shows(), QStringLiteral("image recibo.png 1/1"));
    QVERIFY(countsAsViewed());
}

// A service that is not there: the preview tells the client's error, the
// form goes on, and the preview shows again once the service is back.
void tst_VistaPrevia::serviceGone()
{
    m_env.setUp();
    m_env.placeDocument(1001, QStringLiteral("promesa.pdf"), pdfBytes(1001));
    m_env.placeDocument(1008, QStringLiteral("recibo.png"), pngBytes());
    m_env.select(1008);
    FrmZelvano->MniVistaPrevia->trigger();
    QCOMPARE(shows(), QStringLiteral("image recibo.png 1/1"));

    const QString url =
        m_env.row(QStringLiteral("SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = 1")).value(QStringLiteral("WES_URLU")).toString();
    // A port nothing listens on: the connection is refused at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const auto useService = [&](const QString &address) {
        m_env.exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :U WHERE COD_EMPR = 1"), {address});
        DtmZelvano->QryGnWebse->Close();
        DtmZelvano->QryGnWebse->Open();
    };
    useService(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    m_env.select(1001);
    QVERIFY2(preview()->Kind() == TFrmVistaPrevia::TKind::Notice && !preview()->Notice().isEmpty(), qPrintable(shows()));
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY(!countsAsViewed());

    useService(url);
    m_env.select(1008);
    m_env.select(1001);
    QCOMPARE(shows(), QStringLiteral("pdf promesa.pdf 1/2"));
    QVERIFY(countsAsViewed());
}

QTEST_MAIN(tst_VistaPrevia)
#include "tst_VistaPrevia.moc"
