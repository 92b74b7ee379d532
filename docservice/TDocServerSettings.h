#pragma once

// What the document service is started with (command-line options of
// zelvano-docservice, see main.cpp).

#include "TLogonSettings.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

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
};
