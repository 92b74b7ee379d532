#pragma once

// The host's account on the document service, under which documents are read
// and deleted (filing goes under the approver's own credentials). It is kept
// in the file that CREDENCIALES of section DOCUMENTOS of Textos.ini names
// (TDocumentLimits), as "usuario:clave" on one line or the user and the
// password on two. The file must not be readable by group or others; such a
// file is refused before it is read. The password is wiped on destruction.

#include "VelborDocClientExport.h"

#include <QString>

struct VELBORDOCCLIENT_EXPORT TServiceAccount
{
    QString Usuario;
    QString Clave;

    ~TServiceAccount();

    // Throws Exception when no file is set, it is readable by others or is
    // not in either form, EInOutError when it cannot be read.
    static TServiceAccount FromFile(const QString &path);
};
