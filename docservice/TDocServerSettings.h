#pragma once

// What the document service is started with (command-line options of
// zelvano-docservice, see main.cpp).

#include "TLogonSettings.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>

struct TDocServerSettings
{
    QString UploadsRoot;
    QString IntegrationRoot;
    QString Address = QStringLiteral("127.0.0.1");
    int Port = 8750;                 // 0 picks a free port
    QString TlsCertificate;          // both set: HTTPS
    QString TlsKey;
    qint64 MaxBytes = 20 * 1024 * 1024;
    QString ReadyFile;               // receives the URL once the port is bound
    QString RequestLog;              // JSON lines, one per request
    TLogonSettings Logon;
    // Accounts and groups ("@name") that may read and delete, and file (TAccessPolicy).
    QStringList Readers = {QStringLiteral("zelvano-docs")}; // the host's service account
    QStringList Filers;

    // Under load: a connection has Timeout for its TLS handshake and whole
    // request head together, and for each read of a body; connections beyond
    // the limits are closed at once.
    std::chrono::seconds Timeout{10};
    int MaxConnections = 256;
    int MaxConnectionsPerAddress = 16;
    // Requests that hold a document in memory at once (filings and reads);
    // the others wait for their turn. The service's memory grows by up to
    // twice MaxBytes for each.
    int ParallelDocuments = 4;
    // How long a stop waits for the requests in flight.
    std::chrono::seconds StopTimeout{30};
};
