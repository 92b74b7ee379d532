#pragma once

// The texts of the statements the module sends to the application server,
// each written once: the data module's, the mail service's and the outbox's,
// and the approval form's base query. The server's own provider texts are the
// server's (appserver/TProviderCatalog.cpp). The texts keep the host's
// spacing to the letter: the server and the host's tables see them as the
// host's own module sends them. Header only, so that what checks the
// statements (the plan checks) reads these very texts without linking the
// data module.

#include <QLatin1StringView>
#include <QString>

namespace ZelvanoStatements {

// The key of this module in the host's tables (registry entries, notice
// templates).
inline constexpr QLatin1StringView kProgramCode("VZelvano");

// The request query: the request, the responsible of the case's first
// workflow task and that responsible's names. It has no company condition
// and no ordering: the master form restricts and re-queries it.
inline constexpr QLatin1StringView kRequestQuery(
    " SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,         A.CAS_CONT, A.COD_EMPR, B.COD_RESP,         "
    "A.RMT_TIPO, A.EST_SOLI, A.COD_EMPL,         A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,         "
    "A.COD_RETI, A.FEC_DOCU, A.FEC_LEGA,         A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,         "
    "A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,         A.DIR_INMU, A.DES_CRIP, A.MOT_RECH,         "
    "A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,         BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL,         "
    "A.FEC_ESCR                             FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE "
    "A.COD_EMPR = B.COD_EMPR    AND A.CAS_CONT = B.CAS_CONT    AND BI_EMPLE.COD_EMPR = B.COD_EMPR    "
    "AND BI_EMPLE.COD_EMPL = B.COD_RESP    AND B.RMT_CONT = 1 ");

// The registry entry of a request (its filing number and contingency
// indicator), looked up for the calculated fields; the program code is a
// parameter.
inline constexpr QLatin1StringView kRegistryQuery(
    " SELECT LOG_IDFL, LOG_USCO FROM GN_LOGFI  WHERE COD_EMPR = :P_COD_EMPR  AND COD_EMPL "
    "= :P_COD_EMPL  AND RMT_REGI = :P_RMT_REGI  AND COD_PROG = :P_COD_PROG ");

// The days a withdrawal reason gives to legalise it, added to the scratch
// data set line by line (its text then ends every line with CR LF).
inline constexpr QLatin1StringView kLegalDaysLines[] = {
    QLatin1StringView("SELECT * FROM NM_MRETI"),
    QLatin1StringView(" WHERE COD_EMPR = :pCOD_EMPR"),
    QLatin1StringView("   AND COD_RETI = :pCOD_RETI"),
};

// The withdrawal of an approval; the database fills ACT_HORA, ACT_ESTA and
// FEC_DOCU itself.
inline constexpr QLatin1StringView kWithdrawalInsert(
    "INSERT INTO NM_RETCE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT,  COD_EMPR, "
    "COD_EMPL, NRO_CONT, NRO_CONS,  TIP_RETI, FEC_DOCU, FEC_LEGA, COD_RETI,  "
    "FEC_VENC, VAL_MONT, NOM_BEPA, IDE_BEPA,                       DES_CRIP, "
    "FNA_CESA,  NUM_CASO, NOM_FUNA, CAR_FUNA, RMT_PROA,   FEC_ESCR, MAT_INMO) "
    "VALUES (:P_ACT_USUA, SYSDATE, 'A', :P_CAS_CONT,         :P_COD_EMPR, :P_COD_EMPL, "
    ":P_NRO_CONT, :P_NRO_CONS,         :P_TIP_RETI, TRUNC(SYSDATE), :P_FEC_LEGA, "
    ":P_COD_RETI,         :P_FEC_VENC, :P_VAL_MONT, :P_NOM_BEPA, :P_IDE_BEPA,                                   "
    ":P_DES_CRIP, :P_FNA_CESA,         :P_NUM_CASO, :P_NOM_FUNA, :P_CAR_FUNA, "
    ":P_RMT_PROA,          :P_FEC_ESCR, :p_MAT_INMO)");

// The workflow row of every decision.
inline constexpr QLatin1StringView kTaskInsert(
    "INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR,                       "
    "CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ,                       COD_PROC, "
    "COD_RESP, COD_EMPL, NRO_CONT,                       FEC_REGI, COD_ESTA) "
    "VALUES (:P_ACT_USUA, :P_ACT_HORA, :P_ACT_ESTA, :P_COD_EMPR,         :P_CAS_CONT, "
    ":P_RMT_CONT, :P_PAD_CONT, :P_COD_FLUJ,         :P_COD_PROC, :P_COD_RESP, "
    ":P_COD_EMPL, :P_NRO_CONT,         :P_FEC_REGI, :P_COD_ESTA) ");

// The sending user's mailbox; the user code matches in any letter case.
inline constexpr QLatin1StringView kMailboxQuery(
    " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) ");
// Completed by the company code written as a decimal integer: the only value
// joined in, and nothing from outside can change it.
inline constexpr QLatin1StringView kMailNameQuery(
    " SELECT NOM_VARI FROM NM_VARIG  WHERE COD_VARI = 'NOM_MAIL'    AND COD_EMPR = ");
// The employee's mail address.
inline constexpr QLatin1StringView kAddressQuery(
    " SELECT BOX_MAIL  FROM BI_EMPLE  WHERE (COD_EMPR = :P_COD_EMPR) AND        (COD_EMPL = :P_COD_EMPL) ");

// The outbox: a notice kept.
inline constexpr QLatin1StringView kNoticeInsert(
    "INSERT INTO NM_AVPEN (COD_EMPR, NUM_AVIS, CAS_CONT, TIP_MAIL, COD_EMPL, COD_RESP, DIR_PARA, DIR_COPI,"
    " ASU_NTOM, CUE_RPOM, USU_DECI, FEC_AVIS, ERR_ENVI, FEC_ERRO, EST_AVIS)"
    " VALUES (:P_COD_EMPR, :P_NUM_AVIS, :P_CAS_CONT, :P_TIP_MAIL, :P_COD_EMPL, :P_COD_RESP, :P_DIR_PARA,"
    " :P_DIR_COPI, :P_ASU_NTOM, :P_CUE_RPOM, :P_USU_DECI, :P_FEC_AVIS, :P_ERR_ENVI, :P_FEC_AVIS, 'P')");

// Pending notices, and those a resend took more than TNoticeStore's kTakenFor
// ago (its host ended before it marked them), become this resend's.
inline constexpr QLatin1StringView kNoticeTake(
    "UPDATE NM_AVPEN SET EST_AVIS = 'R', TOK_RECL = :P_TOK_RECL, USU_RECL = :P_USU_RECL,"
    " FEC_RECL = :P_FEC_RECL WHERE COD_EMPR = :P_COD_EMPR"
    " AND (EST_AVIS = 'P' OR (EST_AVIS = 'R' AND FEC_RECL < :P_FEC_VENC))");

// Sent is sent, whoever holds the notice now.
inline constexpr QLatin1StringView kNoticeSent(
    "UPDATE NM_AVPEN SET EST_AVIS = 'E', DIR_PARA = :P_DIR_PARA, DIR_COPI = :P_DIR_COPI,"
    " USU_ENVI = :P_USU_ENVI, FEC_ENVI = :P_FEC_ENVI, TOK_RECL = NULL"
    " WHERE COD_EMPR = :P_COD_EMPR AND NUM_AVIS = :P_NUM_AVIS");

// A notice that failed again is pending again, if this resend still holds it.
inline constexpr QLatin1StringView kNoticeFailed(
    "UPDATE NM_AVPEN SET EST_AVIS = 'P', ERR_ENVI = :P_ERR_ENVI, FEC_ERRO = :P_FEC_ERRO, TOK_RECL = NULL"
    " WHERE COD_EMPR = :P_COD_EMPR AND NUM_AVIS = :P_NUM_AVIS AND EST_AVIS = 'R' AND TOK_RECL = :P_TOK_RECL");

// The base query's derived values: each source row is written once, for the
// two values read from it, and the registry entry is the program's, the one
// kRegistryQuery looks up.
inline QString applicantSubselect(QLatin1StringView expression, QLatin1StringView alias)
{
    return QLatin1StringView("(SELECT ") + expression
        + QLatin1StringView("  FROM BI_EMPLE WHERE COD_EMPR = A.COD_EMPR AND COD_EMPL = A.COD_EMPL) AS ") + alias;
}

inline QString registrySubselect(QLatin1StringView column, QLatin1StringView alias)
{
    return QLatin1StringView("(SELECT ") + column
        + QLatin1StringView(" FROM GN_LOGFI GL  WHERE GL.COD_EMPR = A.COD_EMPR AND GL.COD_EMPL = A.COD_EMPL AND "
                            "GL.RMT_REGI = A.CAS_CONT AND GL.COD_PROG = '")
        + kProgramCode + QLatin1StringView("' ) as ") + alias;
}

// The approval form's base query: the request list as one statement that
// computes the six calculated fields' values on the server, with left joins
// so that a request without its first task, its responsible or its reason is
// listed too.
inline QString baseQuery()
{
    return QLatin1StringView(
               "  SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,  A.CAS_CONT, A.COD_EMPR, B.COD_RESP,  A.RMT_TIPO, "
               "A.EST_SOLI, A.COD_EMPL,  A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,  A.COD_RETI, A.FEC_DOCU, "
               "A.FEC_LEGA,  A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,  A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,  "
               "A.DIR_INMU, A.DES_CRIP,   A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,  BI_EMPLE.NOM_EMPL, "
               "BI_EMPLE.APE_EMPL,  ")
        + applicantSubselect(QLatin1StringView("CONCAT(CONCAT(BI_EMPLE.NOM_EMPL,' '), BI_EMPLE.APE_EMPL)"),
                             QLatin1StringView("DtfNomEmpl"))
        + QLatin1StringView(",  ")
        + applicantSubselect(QLatin1StringView("BI_EMPLE.COD_INTE"), QLatin1StringView("DtfCodInte"))
        + QLatin1StringView(",  MR.nom_reti AS DtfNomMotReti,  (SELECT NOM_ENTI FROM NM_ENTID NE WHERE "
                            "NE.COD_EMPR = A.COD_EMPR AND NE.COD_ENTI = a.COD_ENTI AND NE.TIP_ENTI = 'AFC' AND "
                            "NE.COD_SUCU = 0) as DtfEntidad,  ")
        + registrySubselect(QLatin1StringView("LOG_IDFL"), QLatin1StringView("DtfNroRadicado"))
        + QLatin1StringView(",  ")
        + registrySubselect(QLatin1StringView("LOG_USCO"), QLatin1StringView("DtfIndCont"))
        + QLatin1StringView("   FROM NM_TERET A   LEFT JOIN WF_NHTAR B ON A.COD_EMPR = B.COD_EMPR AND A.CAS_CONT = "
                            "B.CAS_CONT AND   B.RMT_CONT = 1  LEFT JOIN BI_EMPLE  ON BI_EMPLE.COD_EMPR = "
                            "B.COD_EMPR AND BI_EMPLE.COD_EMPL = B.COD_RESP  LEFT JOIN NM_MRETI  MR ON "
                            "MR.COD_EMPR = A.COD_EMPR AND MR.COD_RETI = A.COD_RETI ");
}

} // namespace ZelvanoStatements
