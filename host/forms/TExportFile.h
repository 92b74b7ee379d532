#pragma once

// The file an export writes. Until Commit it stands under a temporary name
// beside the chosen one (TFolderFile), so that an export that fails or is
// cancelled leaves nothing under the chosen name, and a file that stood
// there stays as it was; Commit puts it under the name whole. It is the
// device the list writers write to, through a buffer of its own. Writers
// cannot take an exception from their device, so a failure to write is kept
// and thrown by Check, with the system's message naming the file and the
// cause ("No se pudo escribir el archivo X: el disco está lleno.").

#include "VelborFormsExport.h"

#include "TFolderFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

class VELBORFORMS_EXPORT TExportFile : public QIODevice
{
    Q_OBJECT
public:
    // Throws EInOutError when the file cannot be made in its folder.
    explicit TExportFile(const QString &path);
    ~TExportFile() override;

    // Throws the first failure to write since the file was made.
    void Check() const;
    // Writes what is buffered, flushes it to disk and puts it under its name;
    // throws EInOutError.
    void Commit();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void writeBuffer();

    TFolderFile m_file;
    QByteArray m_buffer;
    QString m_failure;
};
