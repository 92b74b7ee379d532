#pragma once

// The response record of the document client, filled by the filing call:
// HayError non-zero means the document was refused, Mensaje says why.

#include <QString>
#include <QtGlobal>

struct TRespuesta
{
    qint32 HayError = 0;
    QString Mensaje;
};
