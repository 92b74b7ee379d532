// The blocking SMTP client of the mail layer.

#include "TSmtpClient.h"

#include "ESmtpError.h"
#include "TMailMessage.h"
#include "TMessageWriter.h"
#include "TTextosIni.h"
#include "TTlsHandler.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QSslSocket>
#include <QSysInfo>

namespace {

// Runs one SMTP session by strict turns: a command line is written, its whole reply is read, and
// expect turns an unwanted code into an ESmtpError. Connect must succeed before Send, which logs
// in when needed and then runs the mail transaction; Disconnect ends the session. Received bytes
// wait in m_input until a line is complete. A refusal leaves m_usable set, while a broken stream
// clears it, and that flag decides whether RSET or QUIT may still be sent.
constexpr qsizetype kMaxReplyLine = 64 * 1024;
constexpr int kQuitTimeout = 5000;

// The machine name is used only if it has letters, digits, dots and hyphens alone and begins and
// ends with a letter or digit; "my_pc" gives "localhost".
QString defaultHeloName()
{
    const QString name = QSysInfo::machineHostName();
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return hostName.match(name).hasMatch() ? name : QStringLiteral("localhost");
}

// RFC 5321 4.5.2: a line of the message that starts with a dot gets another.
QByteArray dotStuffed(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 64 + 8);
    // Starts true because the first line of the data needs the same treatment. A body line "."
    // leaves as "..", as a lone dot would end DATA early.
    bool lineStart = true;
    for (const char c : data) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

// Three significant digits with the Spanish decimal comma: 30000 gives "30", 1500 gives "1,5".
QString seconds(int ms)
{
    return QLocale(QLocale::Spanish).toString(ms / 1000.0, 'g', 3);
}

} // namespace

QString TSmtpClient::Reply::text() const
{
    return lines.join(u' ');
}

TSmtpClient::TSmtpClient() : m_heloName(defaultHeloName())
{
}

TSmtpClient::~TSmtpClient()
{
    abortConnection();
}

bool TSmtpClient::Connected() const
{
    return m_connected && m_usable && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TSmtpClient::implicitTls() const
{
    return m_tlsMode == TSmtpTlsMode::Implicit || (m_tlsMode == TSmtpTlsMode::Auto && m_port == 465);
}

// Loopback is judged by the address actually reached, not by the configured name, so a socket must
// exist when this is called.
bool TSmtpClient::plainTextLoginAllowed() const
{
    return m_socket->peerAddress().isLoopback()
           || (!m_plainTextServer.isEmpty() && m_host.compare(m_plainTextServer, Qt::CaseInsensitive) == 0);
}

// Drops the session but keeps the settings. Clearing the input and capabilities here keeps
// leftovers of one connection out of the next.
void TSmtpClient::abortConnection()
{
    if (m_socket)
        m_socket->abort();
    m_socket.reset();
    m_input.clear();
    m_capabilities.clear();
    m_connected = false;
    m_loggedIn = false;
    m_usable = false;
}

// Returns one line without its line end and leaves later bytes in m_input for the next call. The
// deadline comes from the caller, so a server sending a reply in small pieces cannot stretch the
// wait.
QByteArray TSmtpClient::readLine(const QDeadlineTimer &deadline)
{
    for (;;) {
        const qsizetype end = m_input.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_input.left(end);
            m_input.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        // Reached only while no line end is buffered, so this bounds a single unfinished line, not
        // a reply of many lines.
        if (m_input.size() > kMaxReplyLine) {
            m_usable = false;
            throw ESmtpError(QStringLiteral("El servidor SMTP envió una línea de respuesta demasiado larga."));
        }
        // Waiting bytes are taken before the state is checked, so a last reply sent just before
        // the server closed is still read.
        if (m_socket->bytesAvailable() > 0) {
            m_input += m_socket->readAll();
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_usable = false;
            throw ESmtpError(QStringLiteral("El servidor SMTP cerró la conexión."));
        }
        if (!m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
            m_usable = false;
            // The deadline is checked too, because it may have run out without the socket itself
            // reporting a time-out.
            if (m_socket->error() == QAbstractSocket::SocketTimeoutError || deadline.hasExpired())
                throw ESmtpError(QStringLiteral("El servidor SMTP no respondió en %1 s.").arg(seconds(m_readTimeout)));
            throw ESmtpError(QStringLiteral("Se perdió la conexión con el servidor SMTP: %1").arg(m_socket->errorString()));
        }
    }
}

// RFC 5321 4.2: "250-first", "250-second", "250 last"; the code is the same on every line.
TSmtpClient::Reply TSmtpClient::readReply()
{
    const QDeadlineTimer deadline(m_readTimeout);
    Reply reply;
    for (;;) {
        const QByteArray line = readLine(deadline);
        // Accepts "250", "250 text" and "250-text"; "25" and "250x" fail.
        const bool valid = line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) {
            return c >= '0' && c <= '9';
        }) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!valid) {
            // After a malformed line there is no telling where the next reply begins, so the
            // session cannot go on.
            m_usable = false;
            throw ESmtpError(QStringLiteral("Respuesta no válida del servidor SMTP: %1")
                                 .arg(QString::fromUtf8(line.left(200))));
        }
        reply.code = line.left(3).toInt();
        reply.lines.append(QString::fromUtf8(line));
        if (line.size() == 3 || line[3] == ' ')
            return reply;
    }
}

// One deadline covers the whole buffer: a large message must leave within the read time-out, not
// merely keep moving.
void TSmtpClient::writeData(const QByteArray &data)
{
    const QDeadlineTimer deadline(m_readTimeout);
    m_socket->write(data);
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(int(deadline.remainingTime()))) {
            m_usable = false;
            throw ESmtpError(QStringLiteral("No se pudo escribir al servidor SMTP: %1").arg(m_socket->errorString()));
        }
    }
}

// The reply is consumed before the next command goes out; skipping one would pair each later
// command with the wrong answer. Refusals are returned, not raised, so callers must check the
// code.
TSmtpClient::Reply TSmtpClient::command(const QByteArray &line)
{
    writeData(line + "\r\n");
    return readReply();
}

// Raises with the server's own text and code but leaves m_usable alone: a refusal is a proper
// answer and the stream is still in step.
void TSmtpClient::expect(const Reply &reply, std::initializer_list<int> codes, const QString &what)
{
    if (std::find(codes.begin(), codes.end(), reply.code) == codes.end())
        throw ESmtpError(what + QStringLiteral(": ") + reply.text(), reply.code);
}

// Compares the first word only, so "SIZE 1000" matches SIZE.
bool TSmtpClient::offers(const QString &keyword) const
{
    return std::any_of(m_capabilities.cbegin(), m_capabilities.cend(), [&](const QString &c) {
        return c.section(u' ', 0, 0).compare(keyword, Qt::CaseInsensitive) == 0;
    });
}

// "AUTH PLAIN LOGIN", and the older "AUTH=PLAIN LOGIN" some servers still send.
QStringList TSmtpClient::authMechanisms() const
{
    QStringList mechanisms;
    for (const QString &c : m_capabilities) {
        // The size test guards the index that follows. Upper case lets login compare exactly:
        // "AUTH=plain login" yields PLAIN and LOGIN.
        if (c.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive) && c.size() > 4
            && (c[4] == u' ' || c[4] == u'='))
            mechanisms += c.mid(5).toUpper().split(u' ', Qt::SkipEmptyParts);
    }
    return mechanisms;
}

// RFC 5321 4.1.1.1: EHLO, and HELO from a server that does not know EHLO.
void TSmtpClient::greet()
{
    const QByteArray name = m_heloName.toLatin1();
    // Emptied first, so a session that falls back to HELO offers neither STARTTLS nor AUTH.
    m_capabilities.clear();
    const Reply ehlo = command("EHLO " + name);
    if (ehlo.code == 250) {
        for (qsizetype i = 1; i < ehlo.lines.size(); ++i)
            m_capabilities.append(ehlo.lines[i].mid(4).trimmed());
        return;
    }
    // Only 500 to 504 lead to HELO. Any other code, such as 421, is not 250 either, so expect
    // raises here.
    if (ehlo.code < 500 || ehlo.code > 504)
        expect(ehlo, {250}, QStringLiteral("El servidor SMTP rechazó el saludo EHLO"));
    expect(command("HELO " + name), {250}, QStringLiteral("El servidor SMTP rechazó el saludo HELO"));
}

// RFC 3207: STARTTLS, then the session starts again with EHLO over TLS.
void TSmtpClient::startTls()
{
    if (!offers(QStringLiteral("STARTTLS")))
        throw ESmtpError(QStringLiteral("El servidor SMTP %1 no ofrece STARTTLS y se pidió conexión segura; "
                                        "no se envía nada sin cifrar.").arg(m_host));
    expect(command("STARTTLS"), {220}, QStringLiteral("El servidor SMTP rechazó STARTTLS"));
    // Bytes buffered up to now arrived unencrypted and must not pass for replies of the TLS
    // session.
    m_input.clear();
    // Cleared during the handshake: if it raises, Disconnect sees a broken stream and sends no
    // QUIT.
    m_usable = false;
    m_tls->StartClient(*m_socket, m_host, m_readTimeout);
    m_usable = true;
    // Replaces the capabilities read in plain text, as a server may offer different ones, often
    // AUTH, once TLS is on.
    greet();
}

// RFC 4954 with PLAIN (RFC 4616) or LOGIN. The password never appears in an error.
void TSmtpClient::login()
{
    if (m_loggedIn || m_authType == TSmtpAuthType::None || m_username.isEmpty())
        return;
    const QStringList mechanisms = authMechanisms();
    if (mechanisms.isEmpty())
        return;
    if (!m_socket->isEncrypted() && !plainTextLoginAllowed())
        throw ESmtpError(QStringLiteral("No se envían credenciales sin cifrar al servidor SMTP %1; "
                                        "se requiere conexión segura (TLS), salvo que un administrador nombre "
                                        "ese servidor en %2.")
                                 .arg(m_host, TTextosIni::Place(TTextosIni::TSectionName::Correo, u"SINCIFRAR")));
    const QByteArray user = m_username.toUtf8();
    const QByteArray password = m_password.toUtf8();
    const QString refused = QStringLiteral("El servidor SMTP rechazó el usuario o la contraseña");
    if (mechanisms.contains(QLatin1String("PLAIN"))) {
        expect(command("AUTH PLAIN " + (QByteArray(1, '\0') + user + '\0' + password).toBase64()), {235}, refused);
    } else if (mechanisms.contains(QLatin1String("LOGIN"))) {
        expect(command("AUTH LOGIN"), {334}, refused);
        expect(command(user.toBase64()), {334}, refused);
        expect(command(password.toBase64()), {235}, refused);
    } else {
        throw ESmtpError(QStringLiteral("El servidor SMTP no ofrece un mecanismo de autenticación compatible "
                                        "(PLAIN o LOGIN): %1").arg(mechanisms.join(u' ')));
    }
    m_loggedIn = true;
}

void TSmtpClient::Connect()
{
    if (Connected())
        throw ESmtpError(QStringLiteral("El cliente SMTP ya está conectado a %1.").arg(m_host));
    // A broken session is not Connected() yet may still hold its socket and input.
    abortConnection();
    const QString where = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
    if (m_host.trimmed().isEmpty())
        throw ESmtpError(QStringLiteral("No se indicó el servidor SMTP."));
    if (m_port == 0)
        throw ESmtpError(QStringLiteral("No se pudo conectar a %1: el puerto 0 no es válido.").arg(where));

    m_socket = std::make_unique<QSslSocket>();
    m_socket->connectToHost(m_host, m_port);
    if (!m_socket->waitForConnected(m_connectTimeout)) {
        // The reason is read before abortConnection destroys the socket.
        const QString reason = m_socket->error() == QAbstractSocket::SocketTimeoutError
                                   ? QStringLiteral("no hubo respuesta en %1 s").arg(seconds(m_connectTimeout))
                                   : m_socket->errorString();
        abortConnection();
        throw ESmtpError(QStringLiteral("No se pudo conectar a %1: %2").arg(where, reason));
    }
    try {
        // Implicit TLS comes before the greeting is read, and m_usable is still false, so a failed
        // handshake leads to no QUIT.
        if (m_tls && implicitTls())
            m_tls->StartClient(*m_socket, m_host, m_readTimeout);
        m_usable = true;
        expect(readReply(), {220}, QStringLiteral("El servidor SMTP %1 rechazó la conexión").arg(where));
        greet();
        // Without an offer only IfOffered stays plain; Auto and StartTls still enter startTls,
        // which raises.
        if (m_tls && !implicitTls()
            && (m_tlsMode != TSmtpTlsMode::IfOffered || offers(QStringLiteral("STARTTLS"))))
            startTls();
        m_connected = true;
    } catch (const ESmtpError &) {
        // Set although connecting failed, because Disconnect sends QUIT only when this is true; it
        // then clears the flag.
        m_connected = true;
        Disconnect();
        throw;
    }
}

void TSmtpClient::Send(const TMailMessage &message)
{
    if (!Connected())
        throw ESmtpError(QStringLiteral("El cliente SMTP no está conectado."));
    const QList<TMailAddress> recipients = message.Recipients() + message.BccList();
    if (recipients.isEmpty())
        throw ESmtpError(QStringLiteral("El mensaje no tiene destinatarios."));
    // Built before login and MAIL FROM, so a message that cannot be written raises before anything
    // is sent.
    const QByteArray data = dotStuffed(TMessageWriter::Write(message));
    // RFC 4954 4: a refused AUTH leaves no transaction open, so nothing to reset.
    login();

    try {
        const QByteArray from = message.From().Address.toLatin1();
        expect(command("MAIL FROM:<" + from + ">"), {250},
               QStringLiteral("El servidor SMTP rechazó el remitente <%1>").arg(message.From().Address));
        // A single refused recipient stops the whole message. 251 also counts as accepted: the
        // server will forward.
        for (const TMailAddress &to : recipients)
            expect(command("RCPT TO:<" + to.Address.toLatin1() + ">"), {250, 251},
                   QStringLiteral("El servidor SMTP rechazó el destinatario <%1>").arg(to.Address));
        expect(command("DATA"), {354}, QStringLiteral("El servidor SMTP rechazó el envío del mensaje"));
        // The dot must stand alone on its line, which relies on the data ending in CR LF.
        writeData(data + ".\r\n");
        expect(readReply(), {250}, QStringLiteral("El servidor SMTP rechazó el mensaje"));
    } catch (const ESmtpError &) {
        // A refused step leaves the transaction open: reset it so the session
        // can still QUIT cleanly.
        if (m_usable) {
            try {
                // The reply code is not examined. If the stream fails here, the session is marked
                // broken and the first error is still the one that leaves.
                command("RSET");
            } catch (const ESmtpError &) {
                m_usable = false;
            }
        }
        throw;
    }
}

void TSmtpClient::Disconnect()
{
    if (m_connected && m_usable && m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        const int readTimeout = m_readTimeout;
        // Caps the wait for the QUIT reply: 60000 becomes 5000 for this command, then the setting
        // is restored.
        m_readTimeout = qMin(m_readTimeout, kQuitTimeout);
        try {
            command("QUIT");
        } catch (const ESmtpError &) {
            // The server went away first: nothing left to end.
        }
        m_readTimeout = readTimeout;
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->disconnectFromHost();
            if (m_socket->state() != QAbstractSocket::UnconnectedState)
                m_socket->waitForDisconnected(kQuitTimeout);
        }
    }
    // Runs even when no QUIT was due, releasing a broken socket.
    abortConnection();
}
