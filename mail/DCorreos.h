#pragma once

// The mail service: the SMTP connection of one notice, built afresh from the
// local Textos.ini and the sender's mailbox in GN_USUAR, and the sending of
// the approval and rejection notices to the addresses of the employee master
// (BI_EMPLE). Its statements run through the scratch data set QryTemporal of
// the request data module it is given.
//
// Nothing is kept between notices, so a changed Textos.ini or mailbox counts
// from the next notice on.

#include "TComponent.h"

#include <QString>
#include <memory>

class SClientDataSet;
class TDtmZelvano;
class TMailMessage;
class TSmtpClient;
class TTlsHandler;

class TDtmCorreo : public TDataModule
{
    Q_OBJECT
public:
    // Works through dataModule, which must outlive it.
    explicit TDtmCorreo(TDtmZelvano &dataModule, QObject *parent = nullptr);

    // Creates the client, an empty message and the TLS handler and puts them
    // into the three slots before anything can fail: the caller holds them,
    // and releases them, whatever happens. Then configures the client from
    // section CORREO of Textos.ini and the user's mailbox and connects it.
    // Always true on return; every failure raises an Exception whose message
    // starts with "Error Conectando al SMTP :" and a carriage return.
    bool ConfigurarSmtp(const QString &pStCodUsua, std::unique_ptr<TSmtpClient> &Smtp,
                               std::unique_ptr<TMailMessage> &Mensaje, std::unique_ptr<TTlsHandler> &Ssl);

    // The user's display name (NOM_USUA, or the company's NOM_MAIL variable
    // when it is set), mailbox account and mailbox password, each trimmed;
    // all three empty for an unknown user. True when account or password is
    // not empty. Database errors propagate unchanged.
    bool LeerMailBox(const QString &pStCodUsua, QString &pStNomMail, QString &pStUsuMail,
                            QString &pStPasMail);

    // The approval notice to the employee's BOX_MAIL, as it stands.
    void EnviarCorreo(const QString &pStCodUsua, const QString &pStAsunto, const QString &pStMensaje,
                             qint16 pInCodEmpr, double pDbCodEmpl);
    // The rejection notice to the employee with a blind copy to the
    // responsible; both addresses must pass ValidarCorreo, or nothing is sent.
    void EnviarCorreoConCopia(const QString &pStCodUsua, const QString &pStAsunto,
                                     const QString &pStMensaje, qint16 pInCodEmpr, double pDbCodEmpl,
                                     double pDbCodResp);

    // True when the address, with A to Z lower-cased, matches the address
    // pattern; ASCII word characters only. Never raises.
    static bool ValidarCorreo(const QString &pStCorreo);

    // BI_EMPLE.BOX_MAIL of the employee in the company, trimmed; raises the
    // missing-address message, and with pBoValidar the invalid-address one.
    QString ReadAddress(qint16 pInCodEmpr, double pDbCodEmpl, bool pBoValidar);

private:
    SClientDataSet &scratch() const;

    TDtmZelvano &m_dataModule;
};

// One SMTP session from a user's mailbox, as a notice opens it: connected by
// the mail service's ConfigurarSmtp and the sender read by its LeerMailBox
// when it is made (raising
// what they raise), disconnected and its three objects released when it goes.
// It may carry several messages.
class TMailSession
{
public:
    TMailSession(TDtmCorreo &service, const QString &pStCodUsua);
    ~TMailSession();
    TMailSession(const TMailSession &) = delete;
    TMailSession &operator=(const TMailSession &) = delete;

    // A message from the mailbox to the To list, with the blind-copy list
    // when not empty. Raises the SMTP layer's error; a refusal leaves the
    // session open, a broken connection ends it.
    void Send(const QString &pStAsunto, const QString &pStPara, const QString &pStCopia,
                const QString &pStMensaje);
    // Whether it can still carry a message.
    bool IsOpen() const;

private:
    struct TObjects;
    std::unique_ptr<TObjects> m_objects;
    QString m_displayName;
    QString m_account;
};
