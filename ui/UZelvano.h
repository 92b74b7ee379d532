#pragma once

// TFrmZelvano, the approval form: the module's main window, whose handle the
// load returns to the host. It derives from the framework's master form and
// binds it to the request data set of the data module it is given, which it
// hands its connection and the user code; its detail view shows one withdrawal request,
// opens the request's document and carries the two decision buttons, enabled
// while the data module allows a decision. Its document preview, a window
// beside it (ui/UZelvanoVistaPrevia.cpp), shows the current request's
// document fetched as the document button fetches it.
//
// A decision (approve or reject) checks that the approver is the request's
// responsible and has viewed this request's document, asks for confirmation
// and then records it, composes the notice and mails it while the progress
// window shows, and leaves its one outcome in the mail log, which it shows.
// An approval first verifies the approver's Windows credentials (once per
// form) and that the document service still holds the document, and files
// the document there once the approval is recorded, so that a request left
// pending never has a filing. Once the decision is recorded (and an
// approval's document filed) the downloaded document is deleted here and in
// the service; when recording it or filing it fails both copies stay, and a
// request still pending can be decided again. While one decision runs, a
// further click on either decision button (reaching the form from a dialog's
// or the progress window's event processing) starts none. A notice that cannot be sent is kept in the
// outbox; the menu Avisos lists the pending ones and sends them again.
//
// Its Ver menu opens the current request's history beside it (TFrmHistorial),
// and the summary of the company's requests (TFrmResumen), whose oldest
// pending request the approver may choose to make current in the list.
// A decision works from the keyboard alone: every control tells a screen
// reader its name and description (UZelvanoAccesible.h) and the focused one
// is framed (TMarcoFoco).

#include "TfrmFormaMaestro.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
class TDBRadioGroup;
class TDtmZelvano;
class TFrmVistaPrevia;
class TFrmHistorial;
class TFrmResumen;
class THTTPrioClientObject;
struct TPeticion;

class TFrmZelvano : public TfrmFormaMaestro
{
    Q_OBJECT
public:
    // Works on dataModule from the moment it is built: dataModule must
    // outlive it.
    explicit TFrmZelvano(TDtmZelvano &dataModule, QWidget *parent = nullptr);
    ~TFrmZelvano() override;

    // Creation handler; runs the master form's own after its first steps.
    void FormCreate(QObject *Sender);

    // The host's current user code, as it is (empty too).
    QString CodiUsua() const;
    // Opens the mail log with the text viewer; the outcome is not examined.
    void MostrarMailLog();
    // Fetches the current request's document, stores it in the integration
    // folder and opens it, unless its type is a program's or a script's.
    void SpdBttnDocumentosClick(QObject *Sender);
    // Approves the current request (click handler of BitBtnAprobar).
    void BitBtnAprobarClick(QObject *Sender);
    // Rejects the current request with the reason typed in DBMMotRech
    // (click handler of BitBtnRechazar).
    void BitBtnRechazarClick(QObject *Sender);
    // Opens (true) or closes the document preview beside the form. While it
    // is open it shows the current request's document, fetched and kept as
    // the document button's viewing is, so that showing it counts as viewing
    // it; a document it cannot show does not count. Menu item MniVistaPrevia
    // ("Ver", Ctrl+Shift+V); VISTAPREVIA=S of Textos.ini opens it when the
    // form first shows.
    void ShowPreview(bool visible);
    // Sends the company's notices that could not be sent again, in one SMTP
    // session, and shows what became of each (menu item MniReenviarAvisos,
    // Ctrl+Shift+R); MniAvisosPendientes shows which are pending.
    void ReenviarAvisosClick(QObject *Sender);
    void AvisosPendientesClick(QObject *Sender);

    // Detail view.
    QFrame *Panel1 = nullptr;
    TDBEdit *DBECasCont = nullptr;
    TDBEdit *DBEdit4 = nullptr;
    TDBEdit *DBEdit2 = nullptr;
    TDBEdit *DBEdit3 = nullptr;
    TDBEdit *DBECodEmpl = nullptr;
    TDBEdit *DBENroCont = nullptr;
    TDBEdit *DBEDtfNomEmpl = nullptr;
    TDBEdit *DBEDtfCodInte = nullptr;
    QFrame *Panel3 = nullptr;
    TDBEdit *DBEdtCodEnti = nullptr;
    TDBEdit *DBEdtEntidad = nullptr;
    TDBRadioGroup *DBRgpTipReti = nullptr;
    QFrame *PnlParcial = nullptr;
    TDBEdit *DBECodReti = nullptr;
    TDBEdit *DBEDtfNomMotReti = nullptr;
    TDBEdit *DBEFecVenc = nullptr;
    TDBEdit *DBEValMont = nullptr;
    TDBEdit *DBEdtNombepa = nullptr;
    TDBEdit *DBEdtIdeBepa = nullptr;
    TDBEdit *DBEDirInmu = nullptr;
    TDBEdit *DBEAteLoca = nullptr;
    TDBEdit *DBEFecEscr = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    TDBMemo *DBMMotRech = nullptr;
    QFrame *Panel5 = nullptr;
    QToolButton *SpdBttnDocumentos = nullptr;
    QFrame *Panel14 = nullptr;
    TDBEdit *DBEdit1 = nullptr;
    TDBCheckBox *DBCheckBox1 = nullptr;
    TDBRadioGroup *DBRadioGroup1 = nullptr;
    // The decision buttons, enabled while the data module allows a decision.
    QPushButton *BitBtnAprobar = nullptr;
    QPushButton *BitBtnRechazar = nullptr;
    QAction *MniVistaPrevia = nullptr;
    // The preview window; null until first opened.
    TFrmVistaPrevia *Preview = nullptr;
    // Menu "Avisos" of the frame's menu bar.
    QAction *MniAvisosPendientes = nullptr;
    QAction *MniReenviarAvisos = nullptr;
    // The current request's history (Ver > Historial, Ctrl+H), beside the form.
    TFrmHistorial *FrmHistorial = nullptr;
    QAction *MniHistorial = nullptr;
    // The summary of the company's requests (Ver > Resumen de solicitudes,
    // Ctrl+Shift+S), beside the form (ui/UZelvanoResumen.cpp).
    TFrmResumen *FrmResumen = nullptr;
    QAction *MniResumen = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class tst_UZelvano;

    // What tells an approval's processing stage from a rejection's.
    struct TDecision;

    void bindDataModule();
    void buildDetail(QWidget *detail);
    void buildGridColumns();
    void buildPreviewCommand();
    void buildSummaryCommand();
    // Makes the request of this case current in the list and shows the list.
    void selectRequest(int caseNumber);
    // Fetches the current request's document into the integration folder
    // and marks it viewed; returns its file name.
    QString downloadDocument();
    void followCurrentRequest();
    void previewCurrentRequest();
    void buildOutboxMenu();
    void checkAuthorised(const QString &refusal) const;
    void checkViewed() const;
    bool confirmed(const QString &question) const;
    TPeticion &newRequestClient();
    void newDecisionClient();
    void processDecision(const TDecision &decision);
    bool fileDocument();
    void discardDocument();
    void sendNotice(const TDecision &decision);

    TDtmZelvano &m_dataModule;
    QString gStRutaArchivo;
    QString gStWebse;
    QString gStPass;
    std::unique_ptr<THTTPrioClientObject> _MTOMClientObject;
    QByteArray ByteDyArray;
    QString _fileUploadName;
    QString lStAccion;
    // The request (company, case) whose document gStRutaArchivo holds.
    int m_viewedCompany = -1;
    int m_viewedCase = -1;
    // The request (company, case) the preview shows; -1: none.
    int m_previewCompany = -1;
    int m_previewCase = -1;
    // The preview opens beside the form when it first shows.
    bool m_previewOnShow = false;
    // A decision handler is running.
    bool m_deciding = false;
};

// The module's approval form; null until created and after it is freed.
extern TFrmZelvano *FrmZelvano;
