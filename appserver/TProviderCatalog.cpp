#include "TProviderCatalog.h"
#include "Exception.h"
#include "TConditionClause.h"
#include "TSqlTokenizer.h"

#include <algorithm>

namespace {

// The request query of the module's request data set: the provider's own text
// until the client sends its filtered one.
const char kRequestQuery[] =
    " SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA, A.CAS_CONT, A.COD_EMPR, B.COD_RESP,"
    " A.RMT_TIPO, A.EST_SOLI, A.COD_EMPL, A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,"
    " A.COD_RETI, A.FEC_DOCU, A.FEC_LEGA, A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,"
    " A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA, A.DIR_INMU, A.DES_CRIP, A.MOT_RECH,"
    " A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA, BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL, A.FEC_ESCR"
    " FROM NM_TERET A, WF_NHTAR B, BI_EMPLE"
    " WHERE A.COD_EMPR = B.COD_EMPR AND A.CAS_CONT = B.CAS_CONT"
    " AND BI_EMPLE.COD_EMPR = B.COD_EMPR AND BI_EMPLE.COD_EMPL = B.COD_RESP AND B.RMT_CONT = 1";

// The requests of a list (R) with the rows their calculated fields' lookups
// find, restricted to the call's company: the applicant's employee row, the
// severance fund, the withdrawal reason (the rows DtsPBiEmple, DtsPNmEntid
// and DtsPNmMreti give) and the program's registry entry, which the module
// looks up by the applicant's code rounded half away from zero (0 for none)
// and the case. Each lookup's columns come under its tag: SOL_ (applicant),
// ENT_, RET_, REG_. Each join matches a whole primary key, so it finds one
// row at most and the list keeps exactly the rows of R. The list stands on
// lines of its own, so that a comment that ends it ends there.
const char kRequestLookupsHead[] =
    "SELECT R.*, E.NOM_EMPL AS SOL_NOM_EMPL, E.APE_EMPL AS SOL_APE_EMPL, E.COD_INTE AS SOL_COD_INTE,"
    " N.NOM_ENTI AS ENT_NOM_ENTI, M.NOM_RETI AS RET_NOM_RETI,"
    " L.LOG_IDFL AS REG_LOG_IDFL, L.LOG_USCO AS REG_LOG_USCO FROM (\n";
const char kRequestLookupsTail[] =
    "\n) R"
    " LEFT JOIN BI_EMPLE E ON E.COD_EMPR = :EMPRESA_CONEXION AND E.COD_EMPL = R.COD_EMPL"
    " LEFT JOIN NM_ENTID N ON N.COD_EMPR = :EMPRESA_CONEXION AND N.COD_ENTI = R.COD_ENTI"
    " AND N.TIP_ENTI = 'AFC' AND N.COD_SUCU = 0"
    " LEFT JOIN NM_MRETI M ON M.COD_EMPR = :EMPRESA_CONEXION AND M.COD_RETI = R.COD_RETI"
    " LEFT JOIN GN_LOGFI L ON L.COD_EMPR = :EMPRESA_CONEXION AND L.COD_PROG = 'VZelvano'"
    " AND L.RMT_REGI = COALESCE(R.CAS_CONT, 0)"
    " AND L.COD_EMPL = SIGN(COALESCE(R.COD_EMPL, 0)) * (FLOOR(ABS(COALESCE(R.COD_EMPL, 0)))"
    " + CASE WHEN ABS(COALESCE(R.COD_EMPL, 0)) - FLOOR(ABS(COALESCE(R.COD_EMPL, 0))) >= 0.5 THEN 1 ELSE 0 END)";

const TProviderDef kProviders[] = {
    {"DtsPNmTeret", "NM_TERET", kRequestQuery, true},
    // The request list of DtsPNmTeret with its requests' lookups: the
    // module's list in one call per packet, however many rows it shows.
    {"DtsPNmTeretCalc", "NM_TERET", kRequestQuery, true, true},
    {"DtsPBiEmple", "BI_EMPLE",
     "SELECT NOM_EMPL, APE_EMPL, COD_INTE FROM BI_EMPLE"
     " WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL",
     false},
    {"DtsPGnWebse", "GN_WEBSE",
     "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, TIP_SERV, WES_WSDL, WES_URLU, WES_SERV,"
     " WES_PEUR, BDE_SERV, BDE_NOBD, BDE_USER, BDE_PASS, BDE_MOTO, CAS_CONT, EMP_CODA,"
     " MAN_CONT, MAN_PROX, RUT_CONT, DIR_PROX FROM GN_WEBSE"
     " WHERE COD_EMPR = :P_COD_EMPR ORDER BY TIP_SERV",
     false},
    // The user code matches in any letter case, as the mailbox lookup does.
    {"DtsPGnUsuari", "GN_USUAR",
     "SELECT COD_EMPL, USU_WIND FROM GN_USUAR WHERE UPPER(COD_USUA) = UPPER(:P_COD_USUA)", false},
    // The data set names only the case: the company is the call's, since
    // companies number their cases independently. The first task comes first.
    {"DtsPWfNhtar", "WF_NHTAR",
     "SELECT CAS_CONT, COD_RESP, COD_FLUJ FROM WF_NHTAR"
     " WHERE COD_EMPR = :EMPRESA_CONEXION AND CAS_CONT = :P_CAS_CONT ORDER BY RMT_CONT",
     false},
    // Severance funds of the head office only, as the base query names them.
    {"DtsPNmEntid", "NM_ENTID",
     "SELECT NOM_ENTI FROM NM_ENTID WHERE COD_EMPR = :P_COD_EMPR AND COD_ENTI = :P_COD_ENTI"
     " AND TIP_ENTI = 'AFC' AND COD_SUCU = 0",
     false},
    {"DtsPTemporal", "", "", true},
    {"DtsPNmMreti", "NM_MRETI",
     "SELECT NOM_RETI FROM NM_MRETI WHERE COD_EMPR = :P_COD_EMPR AND COD_RETI = :P_COD_RETI", false},
    {"DtsPGnInfno", "GN_INFNO",
     "SELECT COD_EMPR, COD_PROG, ASU_NTOM, CUE_RPOM, COR_EMPL, TIP_MAIL FROM GN_INFNO"
     " WHERE COD_EMPR = :P_COD_EMPR AND COD_PROG = :P_COD_PROG AND TIP_MAIL = :P_TIP_MAIL",
     false},
    {"DtsPNmPlaca", "NM_PLACA", "SELECT NOM_FUAU, CAR_FUAU FROM NM_PLACA WHERE COD_EMPR = :COD_EMPR",
     false},
    // Ordered so that the last row is the latest record.
    {"DtsPNmProar", "NM_PROAR",
     "SELECT RMT_PROA, INI_PRTI FROM NM_PROAR WHERE COD_EMPR = :COD_EMPR AND COD_RESP = :COD_RESP"
     " ORDER BY RMT_PROA",
     false},
    // The notices a resend has taken, by the token it took them with, oldest
    // first. Neither outbox provider stores rows: the outbox changes only
    // through its statements.
    {"DtsPNmAvpen", "",
     "SELECT NUM_AVIS, CAS_CONT, TIP_MAIL, COD_EMPL, COD_RESP, DIR_PARA, DIR_COPI, ASU_NTOM, CUE_RPOM"
     " FROM NM_AVPEN WHERE COD_EMPR = :EMPRESA_CONEXION AND EST_AVIS = 'R' AND TOK_RECL = :P_TOK_RECL"
     " ORDER BY NUM_AVIS",
     false},
    // The notices still to be sent, those a resend is sending now included.
    {"DtsPNmAvpenPend", "",
     "SELECT NUM_AVIS, CAS_CONT, TIP_MAIL, DIR_PARA, ERR_ENVI, FEC_AVIS, FEC_ERRO FROM NM_AVPEN"
     " WHERE COD_EMPR = :EMPRESA_CONEXION AND EST_AVIS <> 'E' ORDER BY NUM_AVIS",
     false},
    // The history of a case of the call's company, newest first; it
    // stores nothing. A workflow row keeps no reason of its own: a
    // rejection's is the one its request holds.
    {"DtsPWfHistorial", "",
     "SELECT W.FEC_REGI, W.COD_RESP, CONCAT(CONCAT(E.NOM_EMPL, ' '), E.APE_EMPL) AS NOM_RESP,"
     " CASE W.COD_ESTA WHEN 1 THEN 'Pendiente' WHEN 2 THEN 'Aprobada' WHEN 3 THEN 'Rechazada' END AS DES_ESTA,"
     " CASE WHEN W.COD_ESTA = 3 THEN (SELECT MAX(T.MOT_RECH) FROM NM_TERET T"
     " WHERE T.COD_EMPR = W.COD_EMPR AND T.CAS_CONT = W.CAS_CONT) END AS MOT_RECH,"
     " W.ACT_USUA FROM WF_NHTAR W"
     " LEFT JOIN BI_EMPLE E ON E.COD_EMPR = W.COD_EMPR AND E.COD_EMPL = W.COD_RESP"
     " WHERE W.COD_EMPR = :EMPRESA_CONEXION AND W.CAS_CONT = :P_CAS_CONT"
     " ORDER BY W.FEC_REGI DESC, W.RMT_CONT DESC",
     false},
    // The summary of the call's company's requests, each figure counted by
    // the database in one statement: the requests by state; the pending
    // ones by days waiting (the bounds are the earliest days of each range,
    // given by the caller as text, so that one text serves every
    // database; one row a type, one column a range, so that the few groups
    // are counted as the rows go by) and by withdrawal type;
    // and the oldest pending one.
    {"DtsPNmTeretEstados", "",
     "SELECT EST_SOLI, COUNT(*) AS NUM_SOLI FROM NM_TERET WHERE COD_EMPR = :EMPRESA_CONEXION"
     " GROUP BY EST_SOLI ORDER BY EST_SOLI",
     false},
    {"DtsPNmTeretEspera", "",
     "SELECT TIP_RETI,"
     " SUM(CASE WHEN FEC_INIC >= :P_FEC_DIAS2 THEN 1 ELSE 0 END) AS NUM_RANGO1,"
     " SUM(CASE WHEN FEC_INIC >= :P_FEC_DIAS2 THEN 0 WHEN FEC_INIC >= :P_FEC_DIAS5 THEN 1 ELSE 0 END) AS NUM_RANGO2,"
     " SUM(CASE WHEN FEC_INIC >= :P_FEC_DIAS5 THEN 0 WHEN FEC_INIC >= :P_FEC_DIAS10 THEN 1 ELSE 0 END) AS NUM_RANGO3,"
     " SUM(CASE WHEN FEC_INIC >= :P_FEC_DIAS10 THEN 0 WHEN FEC_INIC >= :P_FEC_DIAS20 THEN 1 ELSE 0 END) AS NUM_RANGO4,"
     " SUM(CASE WHEN FEC_INIC >= :P_FEC_DIAS20 THEN 0 ELSE 1 END) AS NUM_RANGO5"
     " FROM NM_TERET WHERE COD_EMPR = :EMPRESA_CONEXION AND EST_SOLI = 'P' GROUP BY TIP_RETI",
     false},
    // Of requests dated the same moment, the lowest case comes first.
    {"DtsPNmTeretAntigua", "",
     "SELECT A.CAS_CONT, A.FEC_INIC, A.TIP_RETI, A.COD_EMPL,"
     " CONCAT(CONCAT(E.NOM_EMPL, ' '), E.APE_EMPL) AS NOM_EMPL FROM NM_TERET A"
     " LEFT JOIN BI_EMPLE E ON E.COD_EMPR = A.COD_EMPR AND E.COD_EMPL = A.COD_EMPL"
     " WHERE A.COD_EMPR = :EMPRESA_CONEXION AND A.EST_SOLI = 'P' AND A.FEC_INIC ="
     " (SELECT MIN(O.FEC_INIC) FROM NM_TERET O WHERE O.COD_EMPR = :EMPRESA_CONEXION AND O.EST_SOLI = 'P')"
     " ORDER BY A.CAS_CONT",
     false},
};

} // namespace

const TProviderDef *TProviderCatalog::find(const QString &name)
{
    for (const TProviderDef &p : kProviders) {
        if (name.compare(QLatin1StringView(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

QStringList TProviderCatalog::names()
{
    QStringList list;
    for (const TProviderDef &p : kProviders)
        list.append(QString::fromLatin1(p.name));
    return list;
}

QString TProviderCatalog::queryText(const TProviderDef &provider, const QString &commandText)
{
    return provider.clientText && !commandText.trimmed().isEmpty() ? commandText : QString::fromUtf8(provider.text);
}

namespace {

// A list and the order it asks for: the ORDER BY of its outer SELECT, if any,
// taken off the text and written against the list's columns as the wrapping
// query names them (R.column). A sub-query's order does not survive the joins
// around it (SQLite even drops it), so the order must be the outer query's.
struct TListOrder
{
    QString list;
    QString outerOrder;   // " ORDER BY R.X DESC, R.Y", or empty
};

bool isWordToken(const TSqlToken &token, const char *word)
{
    return token.isWord(QLatin1StringView(word));
}

// One term of the client's order: a column of the list's select list, bare or
// qualified, and its direction. Anything else cannot be named outside the list.
QString outerOrderTerm(const QList<TSqlToken> &term, const QStringList &selected, const QString &clause)
{
    qsizetype end = term.size();
    QStringList tail;
    if (end >= 2 && isWordToken(term[end - 2], "NULLS")
        && (isWordToken(term[end - 1], "FIRST") || isWordToken(term[end - 1], "LAST"))) {
        tail.prepend(term[end - 1].text.toUpper());
        tail.prepend(QStringLiteral("NULLS"));
        end -= 2;
    }
    if (end >= 1 && (isWordToken(term[end - 1], "ASC") || isWordToken(term[end - 1], "DESC"))) {
        tail.prepend(term[end - 1].text.toUpper());
        --end;
    }
    QString column;
    if (end == 1 && term[0].kind == TSqlToken::Identifier)
        column = term[0].text;
    else if (end == 3 && term[0].kind == TSqlToken::Identifier && term[1].isPunct(u'.')
             && term[2].kind == TSqlToken::Identifier)
        column = term[2].text;
    const bool isSelected = !column.isEmpty() && std::any_of(selected.cbegin(), selected.cend(), [&](const QString &item) {
        return item.section(QLatin1Char('.'), -1).compare(column, Qt::CaseInsensitive) == 0;
    });
    if (!isSelected)
        throw EDatabaseError(QStringLiteral("La lista con sus búsquedas solo se ordena por columnas que ella selecciona; "
                                            "se recibió: %1").arg(clause));
    return (QStringList{QStringLiteral("R.") + column} + tail).join(QLatin1Char(' '));
}

TListOrder splitOrder(const QString &query)
{
    const QList<TSqlToken> tokens = TSqlTokenizer::tokenize(query);
    // The last ORDER BY outside parentheses, and where its text starts.
    qsizetype orderAt = -1, byAt = -1, position = 0, orderPosition = 0;
    int depth = 0;
    for (qsizetype i = 0; i < tokens.size(); position += tokens[i].text.size(), ++i) {
        const TSqlToken &t = tokens[i];
        if (t.isPunct(u'('))
            ++depth;
        else if (t.isPunct(u')'))
            --depth;
        else if (depth == 0 && isWordToken(t, "ORDER")) {
            qsizetype next = i + 1;
            while (next < tokens.size() && tokens[next].isTrivia())
                ++next;
            if (next < tokens.size() && isWordToken(tokens[next], "BY")) {
                orderAt = i;
                byAt = next;
                orderPosition = position;
            }
        }
    }
    if (orderAt < 0)
        return {query, {}};

    const QStringList selected = TConditionClause::SelectListColumns(query);
    QStringList terms;
    QList<TSqlToken> term;
    const QString clause = query.mid(orderPosition).simplified();
    depth = 0;
    for (qsizetype i = byAt + 1; i <= tokens.size(); ++i) {
        const bool atEnd = i == tokens.size();
        if (!atEnd) {
            const TSqlToken &t = tokens[i];
            if (t.isPunct(u'('))
                ++depth;
            else if (t.isPunct(u')'))
                --depth;
            if (!(depth == 0 && t.isPunct(u','))) {
                if (!t.isTrivia())
                    term << t;
                continue;
            }
        }
        terms << outerOrderTerm(term, selected, clause);
        term.clear();
    }
    return {query.left(orderPosition), QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "))};
}

} // namespace

QString TProviderCatalog::runText(const TProviderDef &provider, const QString &query)
{
    if (!provider.requestLookups)
        return query;
    const TListOrder order = splitOrder(query);
    return QLatin1StringView(kRequestLookupsHead) + order.list + QLatin1StringView(kRequestLookupsTail)
           + order.outerOrder;
}
