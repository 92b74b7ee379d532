// The mail service of the decision notices.
//
// The client is set up from Textos.ini and the mailbox as every sender of
// the system sets it up (SmtpSetup.h, where the keys' meanings are written).
//
// The client logs in when it sends, not when it connects: ConfigurarSmtp
// stands for reaching the server, and a mailbox the server refuses is an
// error of the sending, with the server's reply and no connection prefix.

#include "DCorreos.h"

#include "DZelvano.h"
#include "Exception.h"
#include "FloatToStr.h"
#include "SClientDataSet.h"
#include "SmtpSetup.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TField.h"
#include "TMailMessage.h"
#include "TMailSettings.h"
#include "TParam.h"
#include "TParams.h"
#include "TSmtpClient.h"
#include "TTextosIni.h"
#include "TTlsHandler.h"
#include "ZelvanoStatements.h"

#include <QStringView>
#include <optional>

namespace {

using ZelvanoStatements::kAddressQuery;
using ZelvanoStatements::kMailboxQuery;
using ZelvanoStatements::kMailNameQuery;

// One notice from the user's mailbox to the employee and, for the rejection,
// in blind copy to the responsible; the rejection's addresses are validated.
void sendNotice(TDtmCorreo &service, const QString &userCode, const QString &subject, const QString &body,
                 qint16 company, double employee, std::optional<double> responsible)
{
    TMailSession session(service, userCode);
    const bool withBcc = responsible.has_value();
    const QString lStPara = service.ReadAddress(company, employee, withBcc);
    const QString lStCopia = withBcc ? service.ReadAddress(company, *responsible, true) : QString();
    session.Send(subject, lStPara, lStCopia, body);
}

} // namespace

bool TDtmCorreo::ConfigurarSmtp(const QString &pStCodUsua, std::unique_ptr<TSmtpClient> &Smtp,
                                std::unique_ptr<TMailMessage> &Mensaje, std::unique_ptr<TTlsHandler> &Ssl)
{
    auto smtp = std::make_unique<TSmtpClient>();
    auto message = std::make_unique<TMailMessage>();
    auto ssl = std::make_unique<TTlsHandler>();
    Smtp = std::move(smtp);
    Mensaje = std::move(message);
    Ssl = std::move(ssl);

    try {
        const TMailSettings settings{TTextosIni()};
        RequireMailServer(settings);

        QString lStNombre;
        QString lStCuenta;
        QString lStClave;
        LeerMailBox(pStCodUsua, lStNombre, lStCuenta, lStClave);
        if (lStCuenta.isEmpty() && lStClave.isEmpty())
            throw Exception(MailboxMissing(pStCodUsua));

        ConfigureSmtp(*Smtp, *Ssl, settings, lStCuenta, lStClave);
        Smtp->Connect();
        return true;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Error Conectando al SMTP :") + u'\r' + exceptionMessage(e));
    }
}

bool TDtmCorreo::LeerMailBox(const QString &pStCodUsua, QString &pStNomMail, QString &pStUsuMail,
                             QString &pStPasMail)
{
    SClientDataSet &query = scratch();
    query.Close();
    query.setCommandText(kMailboxQuery.toString());
    query.Params().ParamByName(QStringLiteral("P_COD_USUA")).setAsString(pStCodUsua);
    query.Open();
    pStNomMail = Trim(query.FieldByName(QStringLiteral("NOM_USUA"))->AsString());
    pStUsuMail = Trim(query.FieldByName(QStringLiteral("USU_MBOX"))->AsString());
    pStPasMail = Trim(query.FieldByName(QStringLiteral("PAS_MBOX"))->AsString());
    query.Close();

    query.setCommandText(kMailNameQuery.toString() + QString::number(Application().Tag));
    query.Open();
    if (!query.IsEmpty()) {
        const TField *variable = query.FieldByName(QStringLiteral("NOM_VARI"));
        if (!variable->IsNull())
            pStNomMail = Trim(variable->AsString());
    }
    const bool result = !pStUsuMail.isEmpty() || !pStPasMail.isEmpty();
    query.Close();
    return result;
}

void TDtmCorreo::EnviarCorreo(const QString &pStCodUsua, const QString &pStAsunto, const QString &pStMensaje,
                              qint16 pInCodEmpr, double pDbCodEmpl)
{
    sendNotice(*this, pStCodUsua, pStAsunto, pStMensaje, pInCodEmpr, pDbCodEmpl, std::nullopt);
}

void TDtmCorreo::EnviarCorreoConCopia(const QString &pStCodUsua, const QString &pStAsunto,
                                      const QString &pStMensaje, qint16 pInCodEmpr, double pDbCodEmpl,
                                      double pDbCodResp)
{
    sendNotice(*this, pStCodUsua, pStAsunto, pStMensaje, pInCodEmpr, pDbCodEmpl, pDbCodResp);
}

TDtmCorreo::TDtmCorreo(TDtmZelvano &dataModule, QObject *parent) : TDataModule(parent), m_dataModule(dataModule)
{
}

SClientDataSet &TDtmCorreo::scratch() const
{
    return *m_dataModule.QryTemporal;
}

bool TDtmCorreo::ValidarCorreo(const QString &pStCorreo)
{
    return IsMailAddress(pStCorreo);
}

QString TDtmCorreo::ReadAddress(qint16 pInCodEmpr, double pDbCodEmpl, bool pBoValidar)
{
    SClientDataSet &query = scratch();
    query.Close();
    query.setCommandText(kAddressQuery.toString());
    query.Params().ParamByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(pInCodEmpr);
    query.Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsFloat(pDbCodEmpl);
    query.Open();
    const QString address = Trim(query.FieldByName(QStringLiteral("BOX_MAIL"))->AsString());
    if (address.isEmpty())
        throw Exception(QStringLiteral("La cédula: ") + FloatToStr(pDbCodEmpl)
                        + QStringLiteral(" no tiene parametrizado el campo Mail Box en el Maestro de Empleado.")
                        + u'\r' + QStringLiteral("Revise por favor."));
    if (pBoValidar && !ValidarCorreo(address))
        throw Exception(QStringLiteral("La cédula: ") + FloatToStr(pDbCodEmpl)
                        + QStringLiteral(" no tiene parametrizada una dirección de correo válida en el campo "
                                         "Mail Box en el Maestro de Empleado.")
                        + u'\r' + QStringLiteral("Revise por favor."));
    return address;
}

// The three objects of the session. Whatever way it ends, the client is
// disconnected and then client, message and handler are released in this
// order; the client only borrows the handler.
struct TMailSession::TObjects
{
    std::unique_ptr<TSmtpClient> Smtp;
    std::unique_ptr<TMailMessage> Mensaje;
    std::unique_ptr<TTlsHandler> Ssl;

    ~TObjects()
    {
        if (Smtp && Smtp->Connected())
            Smtp->Disconnect();
        Smtp.reset();
        Mensaje.reset();
        Ssl.reset();
    }
};

// ConfigurarSmtp has just accepted the same mailbox; one emptied in between
// would leave the notice unsent yet reported as sent, so it fails instead.
TMailSession::TMailSession(TDtmCorreo &service, const QString &pStCodUsua) : m_objects(std::make_unique<TObjects>())
{
    service.ConfigurarSmtp(pStCodUsua, m_objects->Smtp, m_objects->Mensaje, m_objects->Ssl);
    QString password;
    if (!service.LeerMailBox(pStCodUsua, m_displayName, m_account, password))
        throw Exception(MailboxMissing(pStCodUsua));
}

TMailSession::~TMailSession() = default;

void TMailSession::Send(const QString &pStAsunto, const QString &pStPara, const QString &pStCopia,
                          const QString &pStMensaje)
{
    TMailMessage &message = *m_objects->Mensaje;
    message = TMailMessage();
    message.SetSubject(pStAsunto);
    message.SetFromAddress(m_account);
    message.SetFromName(m_displayName);
    message.SetRecipientsText(pStPara);
    if (!pStCopia.isEmpty())
        message.SetBccText(pStCopia);
    message.SetBodyText(pStMensaje);
    m_objects->Smtp->Send(message);
}

bool TMailSession::IsOpen() const
{
    return m_objects->Smtp->Connected();
}
