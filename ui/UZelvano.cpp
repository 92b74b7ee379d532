#include "UZelvano.h"

#include "UZelvanoAccesible.h"
#include "UZelvanoLayout.h"

#include "ControlSupport.h"
#include "CreationSteps.h"
#include "DCorreos.h"
#include "DZelvano.h"
#include "FormFont.h"
#include "Dialogs.h"
#include "Exception.h"
#include "FixedPaths.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SecureWipe.h"
#include "ServerIdentity.h"
#include "TApplication.h"
#include "TDBCheckBox.h"
#include "TDBEdit.h"
#include "TDBMemo.h"
#include "TDBRadioGroup.h"
#include "TDataSource.h"
#include "TField.h"
#include "TFolderFile.h"
#include "TFormPreferences.h"
#include "TFrmInfoP50.h"
#include "THTTPrioClientObject.h"
#include "TLogon.h"
#include "TNoticeOutbox.h"
#include "TNoticeStore.h"
#include "TShell.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVSDBQbe.h"
#include "TVelborDBgrid.h"
#include "TextConvert.h"
#include "UHistorial.h"
#include "UMarcoFoco.h"
#include "UOutbox.h"
#include "UResumen.h"
#include "UUsuario.h"
#include "WinPath.h"
#include "ZelvanoStatements.h"

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStringEncoder>
#include <QStyle>
#include <QToolButton>

TFrmZelvano *FrmZelvano = nullptr;

namespace {

// The entity key of requests' documents in the document service.
constexpr QLatin1StringView kDocumentTable("VNmRetce");

// The display-only fields' grey.
constexpr QColor kGrey(0xE9, 0xE9, 0xE9);

QLabel *label(QWidget *parent, const ZelvanoLayout::TLabelItem &item)
{
    auto *text = new QLabel(item.caption.toString(), parent);
    text->setObjectName(item.name.toString());
    text->move(item.left, item.top);
    text->adjustSize();
    return text;
}

QColor shadeColor(ZelvanoLayout::TShade shade)
{
    return shade == ZelvanoLayout::TShade::Grey ? kGrey : QApplication::palette().color(QPalette::Midlight);
}

TDBEdit *edit(QWidget *parent, TDataSource *source, const ZelvanoLayout::TEditItem &item)
{
    auto *control = new TDBEdit(parent);
    control->setObjectName(item.name.toString());
    control->setGeometry(item.left, item.top, item.width, ZelvanoLayout::kEditHeight);
    control->setDataSource(source);
    control->setDataField(item.field.toString());
    control->SetReadOnly(item.readOnly);
    if (item.shade != ZelvanoLayout::TShade::Own)
        SetControlColor(control, shadeColor(item.shade));
    if (!item.tabStop)
        control->setFocusPolicy(Qt::ClickFocus);
    control->setEnabled(item.enabled);
    return control;
}

QFrame *panel(QWidget *parent, const ZelvanoLayout::TPanelItem &item)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(item.name.toString());
    if (item.lowered) {
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
    } else {
        frame->setFrameShape(QFrame::NoFrame);
    }
    frame->setGeometry(item.geometry);
    frame->setEnabled(item.enabled);
    return frame;
}

QStringList texts(std::span<const QStringView> views)
{
    QStringList list;
    for (QStringView view : views)
        list.append(view.toString());
    return list;
}

TDBRadioGroup *radioGroup(QWidget *parent, TDataSource *source, const ZelvanoLayout::TRadioGroupItem &item)
{
    auto *group = new TDBRadioGroup(parent);
    group->setObjectName(item.name.toString());
    group->setTitle(item.title.toString());
    group->setGeometry(item.geometry);
    group->SetItems(texts(item.items), texts(item.values), item.columns);
    group->setDataSource(source);
    group->setDataField(item.field.toString());
    group->setEnabled(false);
    return group;
}

// The file-name part of a name the service reports, without drive or folders.
QString baseName(const QString &name)
{
    QString base = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    if (base.size() >= 2 && base[1] == QLatin1Char(':'))
        base = base.mid(2);
    return base.trimmed();
}

// The progress window of one decision, owned by the application as the
// framework's windows are, and freed on every way out of the decision.
class TProgressOwner
{
public:
    TProgressOwner() { Application().CreateForm(m_window); }
    ~TProgressOwner() { Free(); }
    TProgressOwner(const TProgressOwner &) = delete;
    TProgressOwner &operator=(const TProgressOwner &) = delete;

    TFrmInfoP50 *operator->() const { return m_window; }
    void Free()
    {
        if (m_window)
            Application().FreeComponent(std::exchange(m_window, nullptr));
    }

private:
    TFrmInfoP50 *m_window = nullptr;
};

// The mail log of one decision: created anew and empty as the decision
// starts (an earlier log, or whatever was planted under its name, is
// replaced and never written through) and given one entry in the locale's
// encoding, ending with CR LF. Failures are run-time I/O errors naming the cause.
class TMailLog
{
public:
    TMailLog() : m_file(ResolveWindowsPath(kMailLog), kMailLog) { m_file.Commit(); }

    void Write(const QString &entry)
    {
        QStringEncoder encoder(QStringConverter::System);
        m_file.Write(encoder.encode(entry + QStringLiteral("\r\n")));
    }

    void Close() { m_file.Close(); }

private:
    TFolderFile m_file;
};

// The decision's outcome goes to the log; when the log cannot take it, the
// approver still reads it, after the cause, in the error the host shows.
void writeOutcome(TMailLog &log, const QString &entry)
{
    try {
        log.Write(entry);
    } catch (const EInOutError &e) {
        throw EInOutError(e.Message() + QStringLiteral("\rNo quedó registrado: ") + entry);
    }
}

} // namespace

// The values in which an approval's processing stage differs from a rejection's.
struct TFrmZelvano::TDecision
{
    QString state;      // for Procesar
    QString mailKind;   // for ArmarCorreo
    QString mark;       // ends each step of the trail
    bool withBcc;       // the rejection's notice copies the responsible
    bool filesDocument; // the approval files the document once it is recorded
};

TFrmZelvano::TFrmZelvano(TDtmZelvano &dataModule, QWidget *parent)
    : TfrmFormaMaestro(parent), m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("FrmZelvano"));
    CreationStep("TFrmZelvano.Create");
    setWindowTitle(QStringLiteral(
        "GESTION ADMON. DE REC. HUMANOS - Nómina - Aprobación Retiro Cesantías Fondo"));
    setFont(FormFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    setPalette(palette);
    resize(898, 655);

    DCOMCnction->setServerGUID(QString::fromUtf16(kServerGUID));
    DCOMCnction->setServerName(QString::fromUtf16(kServerName));

    DBQbe1->Tag = 1;
    DBQbe1->SetPermiteFiltro(false);
    DBQbe1->SetSQLUpperCase(true);
    DBQbe1->SetExcluirCampos({QStringLiteral("RMT_TIPO"), QStringLiteral("DES_CRIP"), QStringLiteral("MOT_RECH"),
                              QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL")});
    NotasVelbor->SetTituloForma(QStringLiteral("Aprobación Retiro Cesantías Fondo"));
    NotasVelbor->SetForma(QStringLiteral("FrmZelvano"));
    NotasVelbor->move(484, 2);
    VNvgdrFrm->resize(224, VNvgdrFrm->height());
    VNvgdrFrm->SetVisibleButtons(nbFirst | nbPrior | nbNext | nbLast);
    VNvgdrFrm->SetHints({});
    DBEUsuario->SetMaxLength(0);

    buildGridColumns();
    buildDetail(ScBFrm->widget());
    buildPreviewCommand();
    buildOutboxMenu();
    // A larger font from the host enlarges the hand-placed parts with it.
    ScaleWithFont(ScBFrm->widget());
    ScaleWithFont(pnlAuditor);
    DefaultButton = BitBtnAprobar;
    CancelButton = BitBtnRechazar;
    bindDataModule();
    NameControls(*this, ZelvanoAccessibility::kControls);
    new TMarcoFoco(*this);
    // The detail takes the keyboard at the document that a decision starts with.
    DetailFocus = SpdBttnDocumentos;

    OnCreate = [this](QObject *Sender) { FormCreate(Sender); };
}

TFrmZelvano::~TFrmZelvano()
{
    // The client's copy of the password goes first, so that gStPass holds
    // the last one and its buffer is wiped.
    _MTOMClientObject.reset();
    SecureWipe(gStPass);
}

// The data module works through this form's connection for the host's user,
// and the decision buttons follow whether it allows a decision; the link
// holds from the moment the form is built.
void TFrmZelvano::bindDataModule()
{
    m_dataModule.setRemoteServer(DCOMCnction);
    m_dataModule.setUserCode(CodiUsua());
    connect(&m_dataModule, &TDtmZelvano::decisionAllowed, BitBtnAprobar, &QWidget::setEnabled);
    connect(&m_dataModule, &TDtmZelvano::decisionAllowed, BitBtnRechazar, &QWidget::setEnabled);
    // An export reads the list through a data module of its own, whose
    // request data set has the same fields and calculations.
    OnListCopy = [this](SDCOMConnection &connection) {
        auto module = std::make_unique<TDtmZelvano>();
        module->setRemoteServer(&connection);
        module->setUserCode(CodiUsua());
        module->DataModuleCreate(module.get());
        SClientDataSet *list = module->QryNmTeret;
        return TListCopy{std::move(module), list};
    };
    FrmHistorial = new TFrmHistorial(m_dataModule, this);
    MniHistorial = command(MMnFrm->findChild<QMenu *>(QStringLiteral("MnuVer")), "MniHistorial",
                           QStringLiteral("&Historial de la solicitud"), QKeySequence(Qt::CTRL | Qt::Key_H),
                           [this] { FrmHistorial->ShowHistory(); });
    buildSummaryCommand();
}

void TFrmZelvano::buildGridColumns()
{
    const auto column = [](const char *field, int width = -1) {
        return TColumn{QString::fromLatin1(field), width, {}};
    };
    DBGFrm->SetColumns({
        column("CAS_CONT"), column("COD_RESP"), column("NOM_EMPL", 64), column("APE_EMPL", 64),
        column("COD_EMPL", 64), column("DtfNomEmpl", 64), column("COD_EMPR"), column("EST_SOLI", 64),
        column("NRO_CONT", 64), column("COD_ENTI"), column("TIP_RETI", 64), column("FEC_DOCU", 64),
        column("FEC_LEGA", 64), column("COD_RETI", 64), column("FEC_VENC", 64), column("VAL_MONT"),
        column("NOM_BEPA", 64), column("IDE_BEPA", 64), column("NOM_FUNA", 64), column("CAR_FUNA", 64),
        column("DIR_INMU", 64), column("ATE_LOCA", 64), column("FEC_ESCR", 64),
    });
    DBGFrm->SetTitleFont(FormFont());
}

void TFrmZelvano::buildOutboxMenu()
{
    QMenu *notices = MMnFrm->addMenu(QStringLiteral("Av&isos"));
    notices->setObjectName(QStringLiteral("MnuAvisos"));
    MniAvisosPendientes = command(notices, "MniAvisosPendientes", QStringLiteral("&Ver avisos pendientes"),
                                  QKeySequence(), [this] { AvisosPendientesClick(MniAvisosPendientes); });
    MniReenviarAvisos = command(notices, "MniReenviarAvisos", QStringLiteral("&Reenviar avisos pendientes"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                                [this] { ReenviarAvisosClick(MniReenviarAvisos); });
}

void TFrmZelvano::buildDetail(QWidget *detail)
{
    TDataSource *source = dtsFrm;

    for (const ZelvanoLayout::TPanelItem &item : ZelvanoLayout::kPanels) {
        QFrame *frame = panel(item.parent ? this->*item.parent : detail, item);
        this->*item.panel = frame;
        for (const ZelvanoLayout::TLabelItem &caption : item.labels)
            label(frame, caption);
        for (const ZelvanoLayout::TEditItem &control : item.edits)
            this->*control.control = edit(frame, source, control);
    }
    for (const ZelvanoLayout::TRadioGroupItem &item : ZelvanoLayout::kRadioGroups)
        this->*item.control = radioGroup(item.parent ? this->*item.parent : detail, source, item);
    DBEValMont->setAlignment(Qt::AlignRight);

    GroupBox4 = new QGroupBox(QStringLiteral("Motivo de Rechazo"), detail);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setGeometry(23, 333, 665, 76);
    DBMMotRech = new TDBMemo(GroupBox4);
    DBMMotRech->setObjectName(QStringLiteral("DBMMotRech"));
    DBMMotRech->setGeometry(15, 16, 634, 50);
    DBMMotRech->setDataSource(source);
    DBMMotRech->setDataField(QStringLiteral("MOT_RECH"));
    DBMMotRech->setTabChangesFocus(true);

    SpdBttnDocumentos = new QToolButton(Panel5);
    SpdBttnDocumentos->setObjectName(QStringLiteral("SpdBttnDocumentos"));
    SpdBttnDocumentos->setGeometry(144, 15, 23, 22);
    SpdBttnDocumentos->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpdBttnDocumentos->setToolTip(QStringLiteral("Ver el documento de la solicitud"));
    SpdBttnDocumentos->setAutoRaise(true);
    connect(SpdBttnDocumentos, &QToolButton::clicked, this, [this] { TApplication::Guarded([this] { SpdBttnDocumentosClick(SpdBttnDocumentos); }); });

    DBCheckBox1 = new TDBCheckBox(Panel14);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setText(QStringLiteral("Contingencia"));
    DBCheckBox1->setGeometry(132, 20, 87, 17);
    DBCheckBox1->SetValueChecked(QStringLiteral("S"));
    DBCheckBox1->SetValueUnchecked(QStringLiteral("N"));
    DBCheckBox1->setDataSource(source);
    DBCheckBox1->setDataField(QStringLiteral("DtfIndCont"));

    BitBtnAprobar = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aprobar"), detail);
    BitBtnAprobar->setObjectName(QStringLiteral("BitBtnAprobar"));
    BitBtnAprobar->setToolTip(QStringLiteral("Aceptar proceso"));
    BitBtnAprobar->setGeometry(282, 475, 76, 25);
    BitBtnAprobar->setDefault(true);
    BitBtnAprobar->setEnabled(false);
    BitBtnRechazar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Rechazar"), detail);
    BitBtnRechazar->setObjectName(QStringLiteral("BitBtnRechazar"));
    BitBtnRechazar->setToolTip(QStringLiteral("Rechazar "));
    BitBtnRechazar->setGeometry(364, 475, 76, 25);
    BitBtnRechazar->setEnabled(false);
    connect(BitBtnAprobar, &QPushButton::clicked, this, [this] { TApplication::Guarded([this] { BitBtnAprobarClick(BitBtnAprobar); }); });
    connect(BitBtnRechazar, &QPushButton::clicked, this, [this] { TApplication::Guarded([this] { BitBtnRechazarClick(BitBtnRechazar); }); });

    // Tab goes from the reason to the document, the filing number and the
    // contingency, as the detail view reads.
    setTabOrder(SpdBttnDocumentos, DBEdit1);
}

void TFrmZelvano::FormCreate(QObject *Sender)
{
    DBQbe1->SetDataset(m_dataModule.QryNmTeret);
    dtsFrm->setDataSet(m_dataModule.QryNmTeret);
    Globals().gStNombProg = toWideString(QStringLiteral("VZelvano"));
    TfrmFormaMaestro::FormCreate(Sender);
    CreationStep("TFrmZelvano.FormCreate");

    m_dataModule.openWebServiceSettings();
    m_dataModule.openUser(Globals().gStCodiUsua);

    gStPass.clear();

    // Requests come from the employees' portal and change only through a
    // decision: the frame's commands for new and deleted records, and for
    // saving an edit by hand, are not offered here.
    TBtnNuevo->setEnabled(false);
    TBtnBorrar->setEnabled(false);
    MniNuevo->setEnabled(false);
    MniBorrar->setEnabled(false);
    MniGuardar->setEnabled(false);

    gStSqlBase = ZelvanoStatements::baseQuery();

    m_previewOnShow = TFormPreferences(TTextosIni()).PreviewOnShow;
}

QString TFrmZelvano::CodiUsua() const
{
    return Globals().gStCodiUsua;
}

void TFrmZelvano::MostrarMailLog()
{
    const QString log = ResolveWindowsPath(kMailLog);
    if (!TShell::Execute(0, QStringLiteral("open"), QStringLiteral("notepad.exe"), {log}, QString(), SW_SHOWNORMAL))
        ShowMessage(QStringLiteral("Ningún programa pudo abrir el registro de correo; está en %1").arg(log));
}

void TFrmZelvano::SpdBttnDocumentosClick(QObject *)
{
    const QString name = downloadDocument();

    // A program or a script is kept for the decision but never started.
    if (TShell::IsProgramFile(gStRutaArchivo)) {
        ShowMessage(QStringLiteral("El documento %1 es un programa o un script: se guardó en %2 pero no se abre.")
                        .arg(name, kIntegrationFolder));
        return;
    }
    if (!TShell::Execute(Handle(), QStringLiteral("open"), gStRutaArchivo, {}, QString(), SW_SHOWNORMAL))
        ShowMessage(QStringLiteral("Ningún programa pudo abrir el documento; está guardado en %1").arg(gStRutaArchivo));
}

QString TFrmZelvano::downloadDocument()
{
    newRequestClient();

    gStWebse = m_dataModule.documentKey();
    ByteDyArray = _MTOMClientObject->GetFileUploadByKey(gStWebse);
    _fileUploadName = _MTOMClientObject->GetFileNameByKey(gStWebse);
    if (ByteDyArray.isEmpty())
        throw Exception(QStringLiteral("No hay archivos adjuntos para esta persona."));

    const QString name = baseName(_fileUploadName);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw Exception(QStringLiteral("El documento adjunto no tiene un nombre de archivo válido (\"%1\"): "
                                       "no se puede guardar en %2.")
                            .arg(_fileUploadName, kIntegrationFolder));
    QString folder = ResolveWindowsPath(kIntegrationFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    gStRutaArchivo = folder + name;
    // Until the document is written whole, no earlier file under the same
    // name counts as this request's viewing.
    m_viewedCompany = -1;
    m_viewedCase = -1;
    _MTOMClientObject->ByteArrayToFile(ByteDyArray, gStRutaArchivo);
    m_viewedCompany = Application().Tag;
    m_viewedCase = m_dataModule.QryNmTeretCAS_CONT->AsInteger();
    return name;
}

void TFrmZelvano::BitBtnAprobarClick(QObject *)
{
    if (m_deciding)
        return;
    const QScopedValueRollback deciding(m_deciding, true);
    checkAuthorised(QStringLiteral("Usted no esta autorizado para aprobar esta solicitud."));
    checkViewed();
    if (!confirmed(QStringLiteral("¿Confirma la aprobación de la solicitud?")))
        return;

    // Held from an accepted validation to the end of this approval.
    std::unique_ptr<TLogon> logon;
    if (gStPass.isEmpty()) {
        if (!m_dataModule.hasWindowsUser())
            throw Exception(QStringLiteral("Usted no tiene asociado su usario de windows, por favor contactar al "
                                           "administrador del sistema."));
        if (FrmUsuario->ShowModal() == mrOk) {
            // A copy of its own, so that it can be wiped when the form goes.
            const QString typed = FrmUsuario->EdtPass->text();
            gStPass = QString(typed.constData(), typed.size());
            logon = FrmUsuario->TakeLogon();
        }
    }
    if (gStPass.isEmpty())
        return;

    newDecisionClient();
    ByteDyArray = _MTOMClientObject->FileToByteArray(gStRutaArchivo);
    // The document is filed only once the approval is recorded, so that no
    // request left pending has a filing; a service that cannot be reached,
    // or no longer holds the document, stops the approval before that.
    if (_MTOMClientObject->GetFileNameByKey(gStWebse).isEmpty()) {
        ShowMessage(QStringLiteral("Operación Fallida..:No hay documento cargado para esta solicitud en el servicio de "
                                   "documentos."));
        return;
    }
    processDecision({QStringLiteral("A"), QStringLiteral("AP"), QStringLiteral("(A)"), false, true});
}

void TFrmZelvano::BitBtnRechazarClick(QObject *)
{
    if (m_deciding)
        return;
    const QScopedValueRollback deciding(m_deciding, true);
    checkAuthorised(QStringLiteral("Usted no esta autorizado para rechazar esta solicitud."));
    checkViewed();
    if (DBMMotRech->toPlainText().isEmpty())
        throw Exception(QStringLiteral("Debe especificar el motivo de rechazo."));
    if (!confirmed(QStringLiteral("¿Confirma el rechazo de la solicitud?")))
        return;
    newDecisionClient();
    processDecision({QStringLiteral("R"), QStringLiteral("RZ"), QStringLiteral("(R)"), true, false});
}

void TFrmZelvano::ReenviarAvisosClick(QObject *)
{
    if (m_deciding)
        return;
    const QScopedValueRollback deciding(m_deciding, true);
    ShowMessage(ResendText(TNoticeOutbox(m_dataModule).Resend(CodiUsua())));
}

void TFrmZelvano::AvisosPendientesClick(QObject *)
{
    ShowMessage(PendingNoticesText(TNoticeOutbox(m_dataModule).Pending()));
}

void TFrmZelvano::checkAuthorised(const QString &refusal) const
{
    if (!m_dataModule.approverIsResponsible())
        throw Exception(refusal);
}

// The document must have been viewed for this very request: a file left by
// the viewing of another request does not count.
void TFrmZelvano::checkViewed() const
{
    const bool sameRequest = m_viewedCompany == Application().Tag
                             && m_viewedCase == m_dataModule.QryNmTeretCAS_CONT->AsInteger();
    if (gStRutaArchivo.isEmpty() || !sameRequest || !QFile::exists(gStRutaArchivo))
        throw Exception(QStringLiteral("No ha Visualizado el archivo Por Favor Verifique..."));
}

bool TFrmZelvano::confirmed(const QString &question) const
{
    return MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

// A new document-service client whose request names the current request's document.
TPeticion &TFrmZelvano::newRequestClient()
{
    _MTOMClientObject = std::make_unique<THTTPrioClientObject>();
    TPeticion &peticion = _MTOMClientObject->Peticion();
    peticion.Empresa = Application().Tag;
    peticion.Empleado = m_dataModule.QryNmTeretCOD_EMPL->AsInteger();
    peticion.Caso = m_dataModule.QryNmTeretCAS_CONT->AsInteger();
    peticion.Tabla = kDocumentTable;
    return peticion;
}

void TFrmZelvano::newDecisionClient()
{
    TPeticion &peticion = newRequestClient();
    peticion.Registro = m_dataModule.QryNmTeretCAS_CONT->AsInteger();
    peticion.Codigo = 700;
    peticion.Usuario = m_dataModule.windowsUser();
    peticion.Clave = gStPass;
}

// Records the decision, composes and sends the notice and logs the outcome.
// A failure of those three steps is logged, not raised. Once the decision is
// recorded an approval's document is filed, and then, unless something
// failed, the document's local and service copies are deleted.
void TFrmZelvano::processDecision(const TDecision &decision)
{
    TProgressOwner progress;
    TMailLog log;

    bool recorded = false;
    std::exception_ptr escaped;
    try {
        progress->Inicializar(1, true);
        progress->MensajeDelProceso(QStringLiteral("Enviando correo..."));
        progress->EmpleadoActual(m_dataModule.QryNmTeretCOD_EMPL->AsFloat(), m_dataModule.QryNmTeretDtfNomEmpl->AsString());
        progress->EmpleadoActualTerminado();
        QString entry;
        try {
            lStAccion = QStringLiteral("Procesando ") + decision.mark;
            m_dataModule.Procesar(decision.state);
            recorded = true;
            lStAccion += QStringLiteral("\r\nArmando Correo ") + decision.mark;
            m_dataModule.ArmarCorreo(decision.mailKind);
            lStAccion += QStringLiteral("\r\nEnviando Correo ") + decision.mark;
            sendNotice(decision);
            entry = QStringLiteral("Correo Enviado Exitosamente");
        } catch (const std::exception &e) {
            // The log tells the failure; what the stage met on its way (a
            // lookup of the request with the database gone) is part of it.
            Application().DiscardQueuedExceptions();
            const QString message = exceptionMessage(e);
            progress->UltimoError(message);
            entry = QStringLiteral("Error ") + lStAccion + QStringLiteral(": ") + message;
        }
        writeOutcome(log, entry);
    } catch (...) {
        escaped = std::current_exception();
    }
    progress->Finalizar();
    progress.Free();
    log.Close();
    MostrarMailLog();
    // A request whose decision was not recorded stays pending, with no
    // filing: it keeps its document, here and in the service, to be decided
    // again. A document that could not be filed is kept as well.
    if (recorded) {
        FrmHistorial->Refresh();
        FrmResumen->Refresh();
    }
    const bool done = recorded && (!decision.filesDocument || fileDocument());
    if (escaped)
        std::rethrow_exception(escaped);
    if (done)
        discardDocument();
}

// Files the approved request's document; false when the service refuses it
// or cannot be reached: the approval stays recorded, and the approver reads
// why and that neither copy of the document was deleted.
bool TFrmZelvano::fileDocument()
{
    QString failure;
    try {
        _MTOMClientObject->LoadInIntegrationServer(ByteDyArray, gStWebse);
        if (_MTOMClientObject->Respuesta().HayError == 0)
            return true;
        failure = QStringLiteral("Operación Fallida..:") + _MTOMClientObject->Respuesta().Mensaje;
    } catch (const Exception &e) {
        failure = e.Message();
    }
    ShowMessage(failure
                + QStringLiteral("\rLa solicitud quedó aprobada, pero su documento no se integró: sigue en %1 y no se "
                                 "borró del servicio de documentos.")
                      .arg(gStRutaArchivo));
    return false;
}

// Once the decision is recorded (and an approval's document filed) the
// downloaded document goes, here and in the service.
void TFrmZelvano::discardDocument()
{
    QFile::remove(gStRutaArchivo);
    try {
        _MTOMClientObject->DeleteFileByKey(gStWebse);
    } catch (const Exception &e) {
        throw Exception(e.Message()
                        + QStringLiteral("\rLa decisión quedó registrada, pero no se pudo borrar su documento del "
                                         "servicio de documentos."));
    }
}

// A notice that cannot be sent is kept in the outbox to be sent again; the
// failure still ends the stage, as the log tells it.
void TFrmZelvano::sendNotice(const TDecision &decision)
{
    const qint16 company = qint16(Application().Tag);
    const double employee = m_dataModule.QryNmTeretCOD_EMPL->AsFloat();
    const double responsible = m_dataModule.QryWfNhtarCOD_RESP->AsFloat();
    try {
        TDtmCorreo mail(m_dataModule);
        if (decision.withBcc)
            mail.EnviarCorreoConCopia(CodiUsua(), m_dataModule.gStAsunto, m_dataModule.gStMensaje, company, employee,
                                      responsible);
        else
            mail.EnviarCorreo(CodiUsua(), m_dataModule.gStAsunto, m_dataModule.gStMensaje, company, employee);
    } catch (const std::exception &e) {
        TNoticeRecord notice;
        notice.caseNumber = m_dataModule.QryNmTeretCAS_CONT->AsInteger();
        notice.kind = decision.mailKind;
        notice.employee = employee;
        notice.responsible = responsible;
        notice.subject = m_dataModule.gStAsunto;
        notice.message = m_dataModule.gStMensaje;
        TNoticeOutbox(m_dataModule).Save(notice, CodiUsua(), exceptionMessage(e));
        throw;
    }
}
