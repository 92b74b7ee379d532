#pragma once

// The section DOCUMENTOS of Textos.ini that gives the document client the
// host's account on the tests' document service (its credentials file comes
// from the service fixture, tests/services/DocService.cmake). A test adds
// its own DOCUMENTOS lines after it: the first section of a name wins.

#include <QString>

inline QString DocServiceAccountSection()
{
    return QStringLiteral("[DOCUMENTOS]\r\nCREDENCIALES=%1\r\n")
        .arg(qEnvironmentVariable("ZELVANO_DOCSERVICE_ACCOUNT_FILE"));
}
