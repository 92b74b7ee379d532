#pragma once

// What a screen reader tells of each control of the approval form: the
// detail view's, named as their labels and captions read, and the frame's
// that the form inherits from the master form.

#include "UAccesibilidad.h"

namespace ZelvanoAccessibility {

inline constexpr TAccessibleControl kControls[] = {
    // The frame.
    {u"MMnFrm", u"Menú de la forma", u"Los comandos de la forma: Registro, Datos, Ver y Avisos"},
    {u"TBtnFiltro", u"Filtro", u"Filtra las solicitudes por ejemplo (Ctrl+F)"},
    {u"TBtnGrilla", u"Grilla", u"Muestra la lista de solicitudes o el detalle de la actual (Ctrl+G)"},
    {u"TBtnNuevo", u"Nuevo", u"Nuevo registro; esta forma no crea solicitudes"},
    {u"TBtnBorrar", u"Borrar", u"Borra el registro; esta forma no borra solicitudes"},
    {u"NotasVelbor", u"Notas", u"Abre las notas de la forma"},
    {u"nbFirst", u"Primera solicitud", u"Va a la primera solicitud de la lista (Ctrl+Inicio)"},
    {u"nbPrior", u"Solicitud anterior", u"Va a la solicitud anterior (Ctrl+RePág)"},
    {u"nbNext", u"Solicitud siguiente", u"Va a la solicitud siguiente (Ctrl+AvPág)"},
    {u"nbLast", u"Última solicitud", u"Va a la última solicitud de la lista (Ctrl+Fin)"},
    {u"nbInsert", u"Insertar", u"Inserta un registro; esta forma no lo ofrece"},
    {u"nbDelete", u"Borrar", u"Borra el registro; esta forma no lo ofrece"},
    {u"nbEdit", u"Editar", u"Edita el registro; esta forma no lo ofrece"},
    {u"nbPost", u"Guardar", u"Guarda los cambios; esta forma no lo ofrece"},
    {u"nbCancel", u"Cancelar", u"Cancela los cambios; esta forma no lo ofrece"},
    {u"nbRefresh", u"Refrescar", u"Vuelve a leer los datos; esta forma no lo ofrece"},
    {u"DBGFrm", u"Solicitudes",
     u"La lista de solicitudes: las flechas eligen una, Enter muestra su detalle"},
    {u"DBEUsuario", u"Usuario", u"El usuario del último cambio de la solicitud"},
    {u"DBEFecha", u"Fecha", u"La fecha del último cambio de la solicitud"},
    // Panel1: case and responsible, employee.
    {u"DBECasCont", u"Caso", u"El número de caso de la solicitud"},
    {u"DBEdit4", u"Responsable", u"El código del empleado responsable de aprobar la solicitud"},
    {u"DBEdit2", u"Nombre Responsable", u"Los nombres del responsable"},
    {u"DBEdit3", u"Apellido Responsable", u"Los apellidos del responsable"},
    {u"DBECodEmpl", u"Identificación", u"La identificación del empleado que pide el retiro"},
    {u"DBENroCont", u"Contrato", u"El número de contrato del empleado"},
    {u"DBEDtfNomEmpl", u"Nombre Empleado", u"El nombre completo del empleado"},
    {u"DBEDtfCodInte", u"Código Interno", u"El código interno del empleado"},
    // Panel3: entity, withdrawal, beneficiary, property.
    {u"DBEdtCodEnti", u"Entidad", u"El código del fondo de cesantías"},
    {u"DBEdtEntidad", u"Nombre Entidad", u"El nombre del fondo de cesantías"},
    {u"DBRgpTipReti", u"Tipo Retiro", u"Si el retiro es parcial o definitivo"},
    {u"DBECodReti", u"Cód. Retiro", u"El código del motivo del retiro"},
    {u"DBEDtfNomMotReti", u"Descripción Motivo Retiro", u"La descripción del motivo del retiro"},
    {u"DBEFecVenc", u"Fecha de Solicitud", u"La fecha en que se hizo la solicitud"},
    {u"DBEValMont", u"Valor Monto", u"El valor que se pide retirar"},
    {u"DBEdtNombepa", u"Nombres beneficiario pago", u"El nombre de quien recibe el pago"},
    {u"DBEdtIdeBepa", u"Identificación beneficiario pago", u"La identificación de quien recibe el pago"},
    {u"DBEDirInmu", u"Matrícula Inmobiliaria", u"La matrícula inmobiliaria del inmueble"},
    {u"DBEAteLoca", u"Centro de Atención Local", u"El centro de atención que recibió la solicitud"},
    {u"DBEFecEscr", u"Fecha Estimada de Escrituración", u"La fecha estimada de la escritura del inmueble"},
    // The reason, the document, the filing, the state and the decision.
    {u"GroupBox4", u"Motivo de Rechazo", u"El motivo que recibe el empleado si se rechaza la solicitud"},
    {u"DBMMotRech", u"Motivo de Rechazo",
     u"Escriba el motivo antes de rechazar la solicitud; Tab pasa al documento"},
    {u"SpdBttnDocumentos", u"Visualización de Archivos",
     u"Descarga y abre el documento de la solicitud; hay que verlo antes de decidir"},
    {u"DBEdit1", u"Nro. Radicado", u"El número de radicado del documento"},
    {u"DBCheckBox1", u"Contingencia", u"Marcado si el documento se radicó en contingencia"},
    {u"DBRadioGroup1", u"Estado Solicitud", u"El estado de la solicitud: pendiente, aprobada o rechazada"},
    {u"BitBtnAprobar", u"Aprobar",
     u"Aprueba la solicitud: pide confirmación y la contraseña de Windows, radica el documento y avisa "
     u"al empleado (Alt+A)"},
    {u"BitBtnRechazar", u"Rechazar",
     u"Rechaza la solicitud con el motivo escrito: pide confirmación y avisa al empleado (Alt+R)"},
};

} // namespace ZelvanoAccessibility
