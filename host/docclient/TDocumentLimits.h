#pragma once

// How long the document client waits for the document service, how large a
// document it takes and how it logs on to the service. The defaults hold
// unless section DOCUMENTOS of "C:\VELBOR\Version\Textos.ini" sets them:
//   TIEMPOCONEXION=10      seconds to connect
//   TIEMPORESPUESTA=120    seconds to wait for each part of an answer
//   TAMANOMAXIMO=65536     largest document, in kilobytes
//   CREDENCIALES=FILE      the host's service account for reading and deleting
//                          documents (TServiceAccount); no default
//   SINCIFRAR=HOST         the one server other than loopback that may get
//                          credentials over plain http://; none by default
//   VISTAPREVIA=S          the approval form opens its document preview beside
//                          it; any other value, or none, leaves it closed
// A number that is not a positive whole number is ignored.

#include "VelborDocClientExport.h"

#include <QString>
#include <QtGlobal>

struct VELBORDOCCLIENT_EXPORT TDocumentLimits
{
    int ConnectSeconds = 10;
    int AnswerSeconds = 120;
    qint64 MaxBytes = qint64(64) * 1024 * 1024;
    QString ServiceAccountFile; // local path (Windows form resolved)
    QString PlainTextServer;
    bool Preview = false;

    // Raises EInOutError when Textos.ini exists but cannot be read.
    static TDocumentLimits FromTextosIni();

    // The refusal of a document above MaxBytes.
    QString TooLargeMessage() const;
    // Whether credentials may go to host over plain HTTP: loopback, or the
    // server an administrator named.
    bool AllowsPlainText(const QString &host) const;
};
