#pragma once

// The filing rules of the integration store, the same whether the document
// service or the client's folder route files: the document must not be empty,
// the Windows credentials of the request must pass the domain logon, and the
// request must have an upload, whose file name the filed copy takes. A
// refusal is an answer (HayError 1 and the reason), not an exception; an
// invalid key throws EConvertError and a failed write EInOutError.

#include "TLogonSettings.h"
#include "TRespuesta.h"
#include "VelborDocStoreExport.h"

#include <QByteArray>

class TDocumentStore;
struct TPeticion;

VELBORDOCSTORE_EXPORT TRespuesta IntegrarDocumento(TDocumentStore &store, const TPeticion &peticion,
                                                   const QByteArray &bytes,
                                                   const TLogonSettings &logon);
