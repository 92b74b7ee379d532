#pragma once

// The request record of the document client: which request's document an
// operation concerns and, for filing, under whose Windows credentials.

#include <QString>
#include <QtGlobal>

struct TPeticion
{
    qint32 Empresa = 0;
    qint32 Empleado = 0;
    qint32 Caso = 0;
    QString Tabla;
    qint32 Codigo = 0;
    qint32 Registro = 0;
    QString Usuario;
    QString Clave;
};
