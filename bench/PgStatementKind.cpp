#include "PgStatementKind.h"

#include <QRegularExpression>
#include <QtEndian>
#include <cctype>

namespace {

// The codes of the start-up messages that ask for an encrypted link first.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

const QString kStartupKind = QStringLiteral("connection start-up and login");

QByteArray firstWord(const QByteArray &sql)
{
    const QByteArray text = sql.trimmed();
    qsizetype end = 0;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    return text.left(end).toUpper();
}

// The word after the first one: a prepared statement's name.
QByteArray secondWord(const QByteArray &sql)
{
    const QList<QByteArray> words = sql.simplified().split(' ');
    QByteArray name = words.size() > 1 ? words[1] : QByteArray();
    const qsizetype stop = name.indexOf('(');
    return stop < 0 ? name : name.left(stop);
}

// The SQL of PREPARE name [(types)] AS sql.
QByteArray preparedText(const QByteArray &sql)
{
    static const QRegularExpression as(QStringLiteral("\\bAS\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(sql);
    const QRegularExpressionMatch m = as.match(text);
    return m.hasMatch() ? text.mid(m.capturedEnd()).toUtf8() : QByteArray();
}

// An EXECUTE is told by what it runs: a lookup, a write, or a query of the
// catalogs like any other.
QString executedKind(const QString &prepared)
{
    if (prepared == QLatin1String("SELECT"))
        return QStringLiteral("EXECUTE: lookups (a prepared SELECT)");
    if (prepared == QLatin1String("INSERT, UPDATE, DELETE"))
        return QStringLiteral("EXECUTE: writes (a prepared INSERT, UPDATE, DELETE)");
    return prepared;
}

} // namespace

QString pgStatementKind(const QByteArray &sql)
{
    static const QRegularExpression catalog(QStringLiteral("\\b(pg_catalog|pg_[a-z_]+|information_schema)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    const QByteArray word = firstWord(sql);
    const QString text = QString::fromUtf8(sql);
    if (word == "SET" || word == "SHOW" || word == "RESET" || (word == "SELECT" && !from.match(text).hasMatch()))
        return QStringLiteral("driver set-up: SET, SHOW, SELECT without FROM");
    if (word == "PREPARE" || word == "EXECUTE" || word == "DEALLOCATE")
        return QString::fromLatin1(word);
    for (const char *control : {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE", "DECLARE",
                                "FETCH", "MOVE", "CLOSE"})
        if (word == control)
            return QStringLiteral("transactions and cursors: BEGIN, DECLARE, FETCH, CLOSE, COMMIT");
    if (catalog.match(text).hasMatch())
        return QStringLiteral("catalog queries (pg_*)");
    if (word == "SELECT" || word == "WITH")
        return QStringLiteral("SELECT");
    if (word == "INSERT" || word == "UPDATE" || word == "DELETE")
        return QStringLiteral("INSERT, UPDATE, DELETE");
    return QStringLiteral("other");
}

TPgClientStream::TPgClientStream(TStatementSeen seen) : m_seen(std::move(seen)), m_lastKind(kStartupKind)
{
}

void TPgClientStream::read(const char *data, qsizetype size)
{
    if (m_encrypted)
        return;
    m_pending.append(data, size);
    for (;;) {
        const qsizetype header = m_startup ? 4 : 5;
        if (m_pending.size() < header)
            return;
        const quint32 length = qFromBigEndian<quint32>(m_pending.constData() + header - 4);
        const qsizetype whole = header - 4 + qsizetype(length);
        if (length < 4 || m_pending.size() < whole)
            return;
        const QByteArray body = m_pending.mid(header, whole - header);
        const char type = m_startup ? '\0' : m_pending[0];
        m_pending.remove(0, whole);
        if (m_startup)
            startupMessage(body);
        else
            message(type, body);
        if (m_encrypted)
            return;
    }
}

void TPgClientStream::serverAnswered(char first)
{
    m_awaitsTlsAnswer = false;
    m_encrypted = first == 'S' || first == 'G';
    if (m_encrypted)
        m_lastKind = QStringLiteral("encrypted");
}

void TPgClientStream::startupMessage(const QByteArray &body)
{
    const quint32 code = body.size() >= 4 ? qFromBigEndian<quint32>(body.constData()) : 0;
    m_awaitsTlsAnswer = code == kSslRequest || code == kGssRequest;
    m_startup = m_awaitsTlsAnswer;
    m_lastKind = kStartupKind;
}

void TPgClientStream::message(char type, const QByteArray &body)
{
    switch (type) {
    case 'Q':   // simple query: the text, NUL-terminated
        statement(body.left(body.indexOf('\0')));
        break;
    case 'P': {   // Parse: the statement's name, then its text
        const qsizetype end = body.indexOf('\0');
        const QByteArray name = body.left(end);
        const QByteArray rest = body.mid(end + 1);
        const QByteArray sql = rest.left(rest.indexOf('\0'));
        m_parsed = name;
        if (name.isEmpty()) {
            statement(sql);
            break;
        }
        // Prepared by name on the protocol's level, run by Bind from then on.
        m_prepared.insert(name, pgStatementKind(sql));
        counted(QStringLiteral("PREPARE"), sql);
        break;
    }
    case 'B': {   // Bind: the portal's name, then the statement's
        const qsizetype end = body.indexOf('\0');
        const QByteArray rest = body.mid(end + 1);
        const QByteArray name = rest.left(rest.indexOf('\0'));
        // The unnamed statement's, or a named one's just parsed: part of its Parse.
        if (!name.isEmpty()) {
            const QString kind = executedKind(m_prepared.value(name, QStringLiteral("other")));
            if (name == m_parsed)
                m_lastKind = kind;
            else
                counted(kind, "EXECUTE " + name);
        }
        m_parsed.clear();
        break;
    }
    case 'p':   // password, SASL
        m_lastKind = kStartupKind;
        break;
    default:    // Describe, Execute, Sync...: part of the last Parse's or Bind's statement
        break;
    }
}

void TPgClientStream::counted(const QString &kind, const QByteArray &sql)
{
    m_lastKind = kind;
    m_seen(kind, sql);
}

void TPgClientStream::statement(const QByteArray &sql)
{
    QString kind = pgStatementKind(sql);
    if (kind == QLatin1String("PREPARE"))
        m_prepared.insert(secondWord(sql), pgStatementKind(preparedText(sql)));
    else if (kind == QLatin1String("EXECUTE"))
        kind = executedKind(m_prepared.value(secondWord(sql), QStringLiteral("other")));
    m_lastKind = kind;
    m_seen(kind, sql);
}
