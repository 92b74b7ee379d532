#pragma once

// Which document of the store an operation concerns: company, employee, case
// and entity table of a request. Every value is validated before it becomes
// part of a path, so a key can never name a folder outside the store. A value
// matches whole ("\A...\z"): "$" alone would let a final line break through.

#include "VelborDocStoreExport.h"

#include <QString>
#include <QtGlobal>

struct TPeticion;

struct VELBORDOCSTORE_EXPORT TDocumentKey
{
    qint32 Empresa = 0;
    qint32 Empleado = 0;
    qint32 Caso = 0;
    QString Tabla;

    // Throw EConvertError with the offending value when a number is negative
    // or the table name is not a plain identifier (letters, digits, "_").
    static TDocumentKey FromPeticion(const TPeticion &peticion);
    static TDocumentKey FromText(const QString &company, const QString &employee,
                                 const QString &caseNumber, const QString &table);

    // "<empresa>/<empleado>/<caso>/<tabla>"
    QString RelativeFolder() const;
    // "empresa 1, empleado 123, caso 5 (VNmRetce)", for messages.
    QString Describe() const;
};
