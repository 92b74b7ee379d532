#pragma once

// The layout of the approval form's detail view, as data: its panels with
// their captions and data-bound edits, and its radio groups, in the order the
// form creates them. Geometry is in the form's pixels, relative to the parent.

#include "UZelvano.h"

#include <QRect>
#include <QStringView>
#include <span>

namespace ZelvanoLayout {

using F = TFrmZelvano;

// Every data-bound edit of the detail view has this height.
inline constexpr int kEditHeight = 21;

struct TLabelItem
{
    QStringView name;
    QStringView caption;
    int left;
    int top;
};

// The background of an edit: its own, the display-only fields' grey, or the
// palette's 3-D light.
enum class TShade { Own, Grey, Light };

struct TEditItem
{
    TDBEdit *F::*control;
    QStringView name;
    QStringView field;
    int left;
    int top;
    int width;
    TShade shade = TShade::Own;
    bool readOnly = false;
    bool tabStop = true;
    // Display-only unless the layout enables it.
    bool enabled = false;
};

struct TPanelItem
{
    QFrame *F::*panel;
    // The panel it lies on; null for the detail view itself.
    QFrame *F::*parent;
    QStringView name;
    QRect geometry;
    // A lowered panel, or a plain area without a frame.
    bool lowered;
    bool enabled;
    std::span<const TLabelItem> labels;
    std::span<const TEditItem> edits;
};

struct TRadioGroupItem
{
    TDBRadioGroup *F::*control;
    QFrame *F::*parent;
    QStringView name;
    QStringView title;
    QRect geometry;
    std::span<const QStringView> items;
    std::span<const QStringView> values;
    int columns;
    QStringView field;
};

// Panel1: case and responsible, employee.
inline constexpr TLabelItem kPanel1Labels[] = {
    {u"LblCasCont", u"Caso", 16, 8},
    {u"LblCodResp", u"Responsable", 122, 8},
    {u"LblNomResp", u"Nombre Responsable", 230, 8},
    {u"LblApeResp", u"Apellido Responsable", 446, 8},
    {u"LblCodEmpl", u"Identificación", 16, 54},
    {u"LblNroCont", u"Contrato", 122, 54},
    {u"LblNomEmpl", u"Nombre Empleado", 228, 54},
    {u"LblCodInte", u"Código Interno", 551, 54},
};
inline constexpr TEditItem kPanel1Edits[] = {
    {&F::DBECasCont, u"DBECasCont", u"CAS_CONT", 16, 23, 100},
    {&F::DBEdit4, u"DBEdit4", u"COD_RESP", 122, 23, 103},
    {&F::DBEdit2, u"DBEdit2", u"NOM_EMPL", 230, 23, 215},
    {&F::DBEdit3, u"DBEdit3", u"APE_EMPL", 446, 23, 203},
    {&F::DBECodEmpl, u"DBECodEmpl", u"COD_EMPL", 16, 70, 100},
    {&F::DBENroCont, u"DBENroCont", u"NRO_CONT", 122, 70, 100},
    {&F::DBEDtfNomEmpl, u"DBEDtfNomEmpl", u"DtfNomEmpl", 228, 70, 317},
    {&F::DBEDtfCodInte, u"DBEDtfCodInte", u"DtfCodInte", 551, 70, 100},
};

// Panel3: entity, beneficiary, property.
inline constexpr TLabelItem kPanel3Labels[] = {
    {u"LblEntidad", u"Entidad", 16, 8},
    {u"LblNombepa", u"Nombres beneficiario pago", 15, 95},
    {u"LblIdeBepa", u"Identificación beneficiario pago", 407, 98},
    {u"LblDirInmu", u"Matrícula Inmobiliaria", 15, 140},
    {u"LblAteLoca", u"Centro de Atención Local", 338, 140},
    {u"LblFecEscr", u"Fecha Estimada de Escrituración", 16, 177},
};
inline constexpr TEditItem kPanel3Edits[] = {
    {&F::DBEdtCodEnti, u"DBEdtCodEnti", u"COD_ENTI", 16, 24, 64, TShade::Grey, true},
    {&F::DBEdtEntidad, u"DBEdtEntidad", u"DtfEntidad", 83, 24, 313, TShade::Grey, true},
    {&F::DBEdtNombepa, u"DBEdtNombepa", u"NOM_BEPA", 15, 115, 381, TShade::Grey},
    {&F::DBEdtIdeBepa, u"DBEdtIdeBepa", u"IDE_BEPA", 407, 115, 148, TShade::Grey},
    {&F::DBEDirInmu, u"DBEDirInmu", u"DIR_INMU", 15, 155, 300},
    {&F::DBEAteLoca, u"DBEAteLoca", u"ATE_LOCA", 338, 155, 300},
    {&F::DBEFecEscr, u"DBEFecEscr", u"FEC_ESCR", 16, 192, 155, TShade::Grey, true, false},
};

// PnlParcial, on Panel3: the withdrawal.
inline constexpr TLabelItem kPartialLabels[] = {
    {u"LblCodReti", u"Cód. Retiro", 2, 0},
    {u"LblFecVenc", u"Fecha de Solicitud", 394, 0},
    {u"LblValMont", u"Valor Monto", 516, 0},
};
inline constexpr TEditItem kPartialEdits[] = {
    {&F::DBECodReti, u"DBECodReti", u"COD_RETI", 2, 16, 64},
    {&F::DBEDtfNomMotReti, u"DBEDtfNomMotReti", u"DtfNomMotReti", 71, 16, 313, TShade::Grey, true, false},
    // Wide enough for a date with its time (the layout it came from gave 89).
    {&F::DBEFecVenc, u"DBEFecVenc", u"FEC_INIC", 394, 16, 112, TShade::Grey, true, false},
    {&F::DBEValMont, u"DBEValMont", u"VAL_MONT", 516, 16, 120},
};

// Panel5: the document's viewing (its button is the form's own).
inline constexpr TLabelItem kPanel5Labels[] = {
    {u"LblVisualizacion", u"Visualización de Archivos", 11, 18},
};

// Panel14: the filing's number (its contingency check box is the form's own).
inline constexpr TLabelItem kPanel14Labels[] = {
    {u"LblNroRadicado", u"Nro. Radicado", 6, 4},
};
inline constexpr TEditItem kPanel14Edits[] = {
    {&F::DBEdit1, u"DBEdit1", u"DtfNroRadicado", 6, 20, 113, TShade::Light, false, true, true},
};

inline constexpr TPanelItem kPanels[] = {
    {&F::Panel1, nullptr, u"Panel1", {23, 10, 665, 95}, true, true, kPanel1Labels, kPanel1Edits},
    {&F::Panel3, nullptr, u"Panel3", {23, 111, 665, 221}, true, true, kPanel3Labels, kPanel3Edits},
    {&F::PnlParcial, &F::Panel3, u"PnlParcial", {13, 49, 641, 45}, false, false, kPartialLabels, kPartialEdits},
    {&F::Panel5, nullptr, u"Panel5", {23, 413, 185, 49}, true, true, kPanel5Labels, {}},
    {&F::Panel14, nullptr, u"Panel14", {211, 413, 223, 49}, true, true, kPanel14Labels, kPanel14Edits},
};

inline constexpr QStringView kWithdrawalKindItems[] = {u"Parcial", u"Definitivo"};
inline constexpr QStringView kWithdrawalKindValues[] = {u"P", u"D"};
inline constexpr QStringView kStateItems[] = {u"&Pendiente", u"&Aprobada", u"&Rechazada"};
inline constexpr QStringView kStateValues[] = {u"P", u"A", u"R"};

// Both show their field only.
inline constexpr TRadioGroupItem kRadioGroups[] = {
    {&F::DBRgpTipReti, &F::Panel3, u"DBRgpTipReti", u"  Tipo Retiro  ", {407, 8, 244, 37}, kWithdrawalKindItems,
     kWithdrawalKindValues, 2, u"TIP_RETI"},
    {&F::DBRadioGroup1, nullptr, u"DBRadioGroup1", u"Estado Solicitud", {440, 409, 248, 53}, kStateItems,
     kStateValues, 3, u"EST_SOLI"},
};

} // namespace ZelvanoLayout
