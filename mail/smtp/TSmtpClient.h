#pragma once

// A blocking SMTP client (RFC 5321) on the calling thread. Every wait is a
// socket wait with a time-out; no event loop runs meanwhile, so no user event
// can start a second action in between.
//
// The transport is plain TCP unless a TLS handler is attached (not owned).
// With a handler, TLS starts from the first byte on port 465 and by STARTTLS
// (RFC 3207) on any other port, unless SetTlsMode says otherwise; a server
// that does not offer STARTTLS then is an error, never plain text. In the
// mode IfOffered, STARTTLS starts when the server offers it and the session
// stays plain otherwise; a certificate that fails is an error all the same.
//
// Login (RFC 4954) happens when sending, once per session, not on connecting:
// a connection stands whatever the mailbox, and a refused login is a refusal
// of the sending. It uses PLAIN or LOGIN, whichever the server offers, and
// only when a user name is set and the authentication type is Default.
// Credentials go over plain text only to a server on the loopback interface
// or to the one server SetPlainTextServer names; elsewhere they need TLS. A server that offers no AUTH at all gets no login,
// and refuses the mail itself if it needs one.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QDeadlineTimer;
class QSslSocket;
class TMailMessage;
class TTlsHandler;

// The two-valued authentication setting: None sends no login whatever the
// user name (servers such as Exchange relays that accept the sender's host),
// Default logs in as described above.
enum class TSmtpAuthType { None = 0, Default = 1 };

enum class TSmtpTlsMode { Auto, Implicit, StartTls, IfOffered };

class TSmtpClient
{
public:
    TSmtpClient();
    // Aborts a connection still open, without QUIT; call Disconnect first.
    ~TSmtpClient();

    void SetHost(const QString &host) { m_host = host; }
    const QString &Host() const { return m_host; }
    void SetPort(quint16 port) { m_port = port; }
    quint16 Port() const { return m_port; }
    void SetUsername(const QString &username) { m_username = username; }
    const QString &Username() const { return m_username; }
    void SetPassword(const QString &password) { m_password = password; }
    void SetAuthType(TSmtpAuthType type) { m_authType = type; }
    TSmtpAuthType AuthType() const { return m_authType; }

    // nullptr: plain transport. The handler must outlive the connection.
    void SetIOHandler(TTlsHandler *handler) { m_tls = handler; }
    TTlsHandler *IOHandler() const { return m_tls; }
    void SetTlsMode(TSmtpTlsMode mode) { m_tlsMode = mode; }
    TSmtpTlsMode TlsMode() const { return m_tlsMode; }
    // The one server besides loopback that may get the login over plain
    // text, compared with the host set, case aside; empty: none.
    void SetPlainTextServer(const QString &host) { m_plainTextServer = host; }

    // The name given in EHLO/HELO; the machine's host name by default.
    void SetHeloName(const QString &name) { m_heloName = name; }
    // Milliseconds; the connect time-out covers the name lookup and the TCP
    // connection, the read time-out each whole reply and each write.
    void SetConnectTimeout(int ms) { m_connectTimeout = ms; }
    int ConnectTimeout() const { return m_connectTimeout; }
    void SetReadTimeout(int ms) { m_readTimeout = ms; }
    int ReadTimeout() const { return m_readTimeout; }

    // Connects, reads the greeting, says EHLO (HELO if refused) and starts
    // TLS; no login yet. Raises ESmtpError; after a refusal the session is
    // ended with QUIT before the error leaves, and Connected() is false.
    void Connect();
    // Logs in as set above unless this session already has, then MAIL FROM
    // the sender, RCPT TO each To and blind-copy recipient, DATA. Raises
    // ESmtpError with the server's reply when anything is refused, the login
    // included; nothing is delivered then and the session stays open for
    // QUIT (a refused transaction is reset first).
    void Send(const TMailMessage &message);
    // QUIT and close; never raises. Does nothing when not connected.
    void Disconnect();
    // A session that can carry a message: false before Connect, after
    // Disconnect, and once the stream broke (closed, silent, TLS failed).
    bool Connected() const;

    // The EHLO keywords of the current session ("AUTH PLAIN LOGIN", "STARTTLS").
    const QStringList &Capabilities() const { return m_capabilities; }

private:
    struct Reply
    {
        int code = 0;
        QStringList lines;
        QString text() const;
    };

    Reply readReply();
    QByteArray readLine(const QDeadlineTimer &deadline);
    void writeData(const QByteArray &data);
    Reply command(const QByteArray &line);
    void expect(const Reply &reply, std::initializer_list<int> codes, const QString &what);
    void greet();
    void startTls();
    void login();
    bool offers(const QString &keyword) const;
    QStringList authMechanisms() const;
    void abortConnection();
    bool implicitTls() const;
    bool plainTextLoginAllowed() const;

    QString m_host;
    quint16 m_port = 0;
    QString m_username;
    QString m_password;
    TSmtpAuthType m_authType = TSmtpAuthType::Default;
    TTlsHandler *m_tls = nullptr;
    TSmtpTlsMode m_tlsMode = TSmtpTlsMode::Auto;
    QString m_plainTextServer;
    QString m_heloName;
    int m_connectTimeout = 30000;
    int m_readTimeout = 60000;

    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_input;
    QStringList m_capabilities;
    bool m_connected = false;
    bool m_loggedIn = false;
    // False once the stream is broken (time-out, TLS failure): no QUIT then.
    bool m_usable = false;
};
