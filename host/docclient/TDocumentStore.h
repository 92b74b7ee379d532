#pragma once

// The documents of requests kept in folders, shared by the document service
// and the client's folder route (the contingency path), so both read and
// write the same tree:
//
//   <uploads>/<empresa>/<empleado>/<caso>/<tabla>/<file name>        uploaded document
//   <integration>/<empresa>/<empleado>/<caso>/<tabla>/<file name>    filed document
//
// Each key's folder holds one document, under its own (safe) file name; a new
// one replaces it (should a killed writer leave the one it replaced beside
// it, the one put in place last is the document). Files are written whole, through a temporary file, so a
// reader never sees half a document, and never through a symbolic link
// planted in the tree (TFolderFile). A temporary name is never a document: it
// is not listed, served or given as the upload's name, whatever a killed
// writer left under it. Failures throw EInOutError.

#include "TDocumentKey.h"
#include "VelborDocStoreExport.h"

#include <QByteArray>
#include <QString>

class VELBORDOCSTORE_EXPORT TDocumentStore
{
public:
    TDocumentStore(QString uploadsRoot, QString integrationRoot);
    // The layout of a single root folder: uploads at its top, filings in "integracion".
    static TDocumentStore ForFolder(const QString &root);

    // Empty when the key has no upload.
    QString UploadName(const TDocumentKey &key) const;
    // maxBytes >= 0 refuses a larger document.
    QByteArray UploadBytes(const TDocumentKey &key, qint64 maxBytes = -1) const;

    // Stores bytes as the key's upload. The name is reduced by SafeFileName;
    // a name that reduces to nothing fails with Exception.
    void PutUpload(const TDocumentKey &key, const QString &name, const QByteArray &bytes);
    // Removes every file of the key's folder; false when there was no document.
    bool RemoveUpload(const TDocumentKey &key);

    // Files bytes in the integration tree under the key's upload name.
    void FileIntegration(const TDocumentKey &key, const QString &name, const QByteArray &bytes);

    // Removes the temporary files of both trees: what writers killed before
    // they finished left (the service at its start). A writer at work
    // meanwhile loses its file and fails; nothing half-written remains.
    void RemoveLeftovers();

    QString UploadFolder(const TDocumentKey &key) const;
    QString IntegrationFolder(const TDocumentKey &key) const;

private:
    QString m_uploadsRoot;
    QString m_integrationRoot;
};
