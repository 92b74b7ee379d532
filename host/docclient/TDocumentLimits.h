#pragma once

// How long the document client waits for the document service, how large a
// document it takes and how it logs on to the service: section DOCUMENTOS of
// Textos.ini, one member per key, read afresh for each route. A number that
// is not a positive whole number gives the default.

#include "TTextosIni.h"
#include "VelborDocClientExport.h"

#include <QString>
#include <QtGlobal>

struct VELBORDOCCLIENT_EXPORT TDocumentLimits : private TTextosIni::TSection
{
    explicit TDocumentLimits(const TTextosIni &file) : TSection(file, TTextosIni::TSectionName::Documentos) {}

    // TIEMPOCONEXION: seconds to connect.
    int ConnectSeconds = positive(u"TIEMPOCONEXION", 10);
    // TIEMPORESPUESTA: seconds to wait for each part of an answer.
    int AnswerSeconds = positive(u"TIEMPORESPUESTA", 120);
    // TAMANOMAXIMO: the largest document, given in kilobytes.
    qint64 MaxBytes = qint64(positive(u"TAMANOMAXIMO", 64 * 1024)) * 1024;
    // CREDENCIALES: the file of the host's service account for reading and
    // deleting documents (TServiceAccount), a Windows path resolved here;
    // none by default.
    QString ServiceAccountFile = localPath(u"CREDENCIALES");
    // SINCIFRAR: the one server other than loopback that may get credentials
    // over plain http://; none by default.
    QString PlainTextServer = String(u"SINCIFRAR", QString());

    // The refusal of a document above MaxBytes.
    QString TooLargeMessage() const;
    // Whether credentials may go to host over plain HTTP: loopback, or the
    // server an administrator named.
    bool AllowsPlainText(const QString &host) const;

private:
    int positive(QStringView key, int defaultValue) const;
    QString localPath(QStringView key) const;
};
