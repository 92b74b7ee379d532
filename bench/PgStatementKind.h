#pragma once

// What a PostgreSQL client sends, read as it passes a relay: the messages of
// the protocol's client half, the statements in them, and each statement's
// kind, for counting where a slow link's round trips go.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

// The kind of one statement by what it does for the client: driver set-up
// (SET, SHOW, a SELECT without FROM such as version()), catalog queries (the
// server's pg_* tables), PREPARE, EXECUTE, DEALLOCATE, transactions and
// cursors, SELECT, writes, other. The client stream adds the messages before
// the first query ("connection start-up and login") and tells an EXECUTE by
// the statement it runs (a lookup, a write, a catalog query), and so a Bind
// of a statement prepared by name at the protocol's level.
QString pgStatementKind(const QByteArray &sql);

class TPgClientStream
{
public:
    using TStatementSeen = std::function<void(const QString &kind, const QByteArray &sql)>;

    explicit TPgClientStream(TStatementSeen seen);

    // Bytes the client sent, in order.
    void read(const char *data, qsizetype size);
    // The first byte the server sent after a request for TLS: 'S' agrees,
    // and from then on the stream is encrypted and no longer read.
    void serverAnswered(char first);
    bool awaitsTlsAnswer() const { return m_awaitsTlsAnswer; }
    // The kind of the client's last statement: a server's answer now is an
    // answer to it.
    const QString &lastKind() const { return m_lastKind; }

private:
    void message(char type, const QByteArray &body);
    void startupMessage(const QByteArray &body);
    void statement(const QByteArray &sql);
    void counted(const QString &kind, const QByteArray &sql);

    TStatementSeen m_seen;
    QByteArray m_pending;
    bool m_startup = true;          // messages without a type byte
    bool m_awaitsTlsAnswer = false;
    bool m_encrypted = false;
    QString m_lastKind;
    // Statements prepared by name (PREPARE name AS ..., or a Parse with a
    // name): an EXECUTE or a Bind of one is told by the prepared statement's
    // own kind.
    QHash<QByteArray, QString> m_prepared;
    QByteArray m_parsed;   // the name of the last Parse, until the next Bind
};
