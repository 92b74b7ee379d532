#pragma once

// The filing rules of the integration store, the same whether the document
// service or the client's folder route files: the Windows credentials of the
// request must pass the domain logon, the document must not be empty, and the
// request must have an upload, whose file name the filed copy takes. A
// refusal is an answer (HayError 1 and the reason), not an exception; an
// invalid key throws EConvertError and a failed write EInOutError.

#include "TLogonSettings.h"
#include "TRespuesta.h"
#include "VelborDocStoreExport.h"

#include <QByteArray>

class TDocumentStore;
struct TPeticion;

// Why the domain logon refuses Peticion's Usuario and Clave; empty when it accepts them.
VELBORDOCSTORE_EXPORT QString CredentialsRefusal(const TPeticion &peticion, const TLogonSettings &logon);

// The filing of a request whose credentials were already checked.
VELBORDOCSTORE_EXPORT TRespuesta FileDocument(TDocumentStore &store, const TPeticion &peticion,
                                                   const QByteArray &bytes);

// The credentials' check (not for an empty document, refused first), then the filing.
VELBORDOCSTORE_EXPORT TRespuesta IntegrarDocumento(TDocumentStore &store, const TPeticion &peticion,
                                                   const QByteArray &bytes,
                                                   const TLogonSettings &logon);
