#pragma once

// The statements of zelvano-recordatorios, each written once, in the
// module's dialect (colon markers), which TStatementAdapter turns into the
// database's. The sender's mailbox and the outbox are read and written with
// the module's own texts (ZelvanoStatements.h).

#include <QLatin1StringView>

namespace ReminderStatements {

// The kind of notice of a reminder: its template in GN_INFNO and its notices
// in the outbox.
inline constexpr QLatin1StringView kReminderKind("RP");

// The pending requests of a company (every company when P_TODAS is 1) waiting
// since before P_FEC_LIMI, with the responsible of the case's first workflow
// task (RMT_CONT 1), the responsible's name and address, and the applicant's
// name; by responsible, oldest first.
inline constexpr QLatin1StringView kPendingRequests(
    "SELECT A.COD_EMPR, B.COD_RESP, R.NOM_EMPL AS NOM_RESP, R.APE_EMPL AS APE_RESP, R.BOX_MAIL,"
    " A.CAS_CONT, A.TIP_RETI, A.FEC_INIC, E.NOM_EMPL, E.APE_EMPL"
    " FROM NM_TERET A"
    " JOIN WF_NHTAR B ON B.COD_EMPR = A.COD_EMPR AND B.CAS_CONT = A.CAS_CONT AND B.RMT_CONT = 1"
    " LEFT JOIN BI_EMPLE R ON R.COD_EMPR = B.COD_EMPR AND R.COD_EMPL = B.COD_RESP"
    " LEFT JOIN BI_EMPLE E ON E.COD_EMPR = A.COD_EMPR AND E.COD_EMPL = A.COD_EMPL"
    " WHERE A.EST_SOLI = 'P' AND A.FEC_INIC < :P_FEC_LIMI"
    " AND (:P_TODAS = 1 OR A.COD_EMPR = :P_COD_EMPR)"
    " ORDER BY A.COD_EMPR, B.COD_RESP, A.FEC_INIC, A.CAS_CONT");

// The company's template of the reminder.
inline constexpr QLatin1StringView kTemplate(
    "SELECT ASU_NTOM, CUE_RPOM FROM GN_INFNO"
    " WHERE COD_EMPR = :P_COD_EMPR AND COD_PROG = :P_COD_PROG AND TIP_MAIL = :P_TIP_MAIL");

// The day's reminder of a responsible, as recorded.
inline constexpr QLatin1StringView kRecordState(
    "SELECT EST_RECO, FEC_TOMA, NUM_AVIS FROM NM_RECOR"
    " WHERE COD_EMPR = :P_COD_EMPR AND COD_RESP = :P_COD_RESP AND FEC_RECO = :P_FEC_RECO");

// Takes the day's reminder of a responsible for this run: inserted once per
// key, whoever inserts it first.
inline constexpr QLatin1StringView kRecordClaim(
    "INSERT INTO NM_RECOR (COD_EMPR, COD_RESP, FEC_RECO, EST_RECO, TOK_RECO, FEC_TOMA, NUM_SOLI, DIR_PARA)"
    " VALUES (:P_COD_EMPR, :P_COD_RESP, :P_FEC_RECO, 'T', :P_TOK_RECO, :P_FEC_TOMA, :P_NUM_SOLI, :P_DIR_PARA)"
    " ON CONFLICT DO NOTHING");

// Takes again a reminder whose run took it before P_FEC_VENC and never
// marked it (it ended between taking and marking).
inline constexpr QLatin1StringView kRecordRetake(
    "UPDATE NM_RECOR SET TOK_RECO = :P_TOK_RECO, FEC_TOMA = :P_FEC_TOMA, NUM_SOLI = :P_NUM_SOLI,"
    " DIR_PARA = :P_DIR_PARA"
    " WHERE COD_EMPR = :P_COD_EMPR AND COD_RESP = :P_COD_RESP AND FEC_RECO = :P_FEC_RECO"
    " AND EST_RECO = 'T' AND FEC_TOMA < :P_FEC_VENC");

inline constexpr QLatin1StringView kRecordSent(
    "UPDATE NM_RECOR SET EST_RECO = 'E', FEC_ENVI = :P_FEC_ENVI"
    " WHERE COD_EMPR = :P_COD_EMPR AND COD_RESP = :P_COD_RESP AND FEC_RECO = :P_FEC_RECO");

inline constexpr QLatin1StringView kRecordKept(
    "UPDATE NM_RECOR SET EST_RECO = 'G', NUM_AVIS = :P_NUM_AVIS, ERR_ENVI = :P_ERR_ENVI"
    " WHERE COD_EMPR = :P_COD_EMPR AND COD_RESP = :P_COD_RESP AND FEC_RECO = :P_FEC_RECO");

// Reminders of earlier days that a run took and never marked become this
// run's to report (of every company when P_TODAS is 1): whether they went
// out is not known.
inline constexpr QLatin1StringView kRecordAbandon(
    "UPDATE NM_RECOR SET EST_RECO = 'N', TOK_RECO = :P_TOK_RECO WHERE EST_RECO = 'T' AND FEC_RECO < :P_FEC_RECO"
    " AND (:P_TODAS = 1 OR COD_EMPR = :P_COD_EMPR)");
inline constexpr QLatin1StringView kRecordAbandoned(
    "SELECT COD_EMPR, COD_RESP, FEC_RECO, DIR_PARA FROM NM_RECOR WHERE EST_RECO = 'N' AND TOK_RECO = :P_TOK_RECO"
    " ORDER BY FEC_RECO, COD_EMPR, COD_RESP");

} // namespace ReminderStatements
