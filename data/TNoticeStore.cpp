#include "TNoticeStore.h"

#include "DZelvano.h"
#include "ZelvanoStatements.h"

#include "IAppServer.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "StatementArray.h"
#include "TApplication.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"

#include <QUuid>
#include <QVariantList>

namespace {

using ZelvanoStatements::kNoticeFailed;
using ZelvanoStatements::kNoticeInsert;
using ZelvanoStatements::kNoticeSent;
using ZelvanoStatements::kNoticeTake;

qint32 company()
{
    // Narrowed to the 16 bits of a smallint company code, then widened so that the value travels
    // as an ordinary integer. The code must lie between -32768 and 32767.
    return qint32(qint16(Application().Tag));
}

// A text as the outbox stores it: never null (its columns take no nulls).
QString stored(const QString &text)
{
    // Qt tells a null QString from an empty one: a default-constructed text, such as copia when
    // nothing was assigned to it, is null and is replaced here by an empty one.
    return text.isNull() ? QStringLiteral("") : text;
}

// Reads the row the data set stands on, so it must be open and not past its end.
QString text(const SClientDataSet &dataSet, const char *column)
{
    return dataSet.FieldByName(QLatin1String(column))->AsString();
}

} // namespace

// Keeps a reference, so the data module must outlive the store.
TNoticeStore::TNoticeStore(TDtmZelvano &dataModule) : m_dataModule(dataModule)
{
}

void TNoticeStore::Save(TNoticeRecord notice, const QString &userCode, const QString &error)
{
    IAppServer &server = m_dataModule.appServer();
    QVariantList numbering{QVariant(company()), QVariant(QStringLiteral("NM_AVPEN")), QVariant(QStringLiteral("NUM_AVIS"))};
    QVariantList args{QVariant(numbering)};
    notice.number = server.Invoke(QStringLiteral("GenerarRMT"), args).toInt();

    const QVariantList statement = BuildStatementArray(kNoticeInsert, {
        {QStringLiteral("P_COD_EMPR"), company()},
        {QStringLiteral("P_NUM_AVIS"), notice.number},
        {QStringLiteral("P_CAS_CONT"), notice.caseNumber},
        {QStringLiteral("P_TIP_MAIL"), notice.kind},
        {QStringLiteral("P_COD_EMPL"), notice.employee},
        {QStringLiteral("P_COD_RESP"), notice.responsible},
        {QStringLiteral("P_DIR_PARA"), stored(notice.to)},
        {QStringLiteral("P_DIR_COPI"), stored(notice.bcc)},
        {QStringLiteral("P_ASU_NTOM"), stored(notice.subject)},
        {QStringLiteral("P_CUE_RPOM"), stored(notice.message)},
        {QStringLiteral("P_USU_DECI"), stored(userCode)},
        {QStringLiteral("P_FEC_AVIS"), NaiveNow()},
        {QStringLiteral("P_ERR_ENVI"), stored(error)},
    });
    ExecuteStatement(server, statement, QStringLiteral("Error al guardar el aviso en NM_AVPEN. "));
}

QList<TNoticeRecord> TNoticeStore::Claim(const QString &userCode)
{
    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_takenAt = NaiveNow();
    const QVariantList statement = BuildStatementArray(kNoticeTake, {
        {QStringLiteral("P_TOK_RECL"), m_token},
        {QStringLiteral("P_USU_RECL"), stored(userCode)},
        {QStringLiteral("P_FEC_RECL"), m_takenAt},
        {QStringLiteral("P_COD_EMPR"), company()},
        {QStringLiteral("P_FEC_VENC"), m_takenAt.addSecs(-std::chrono::seconds(kTakenFor).count())},
    });
    ExecuteStatement(m_dataModule.appServer(), statement, QStringLiteral("Error al tomar los avisos pendientes. "));

    SClientDataSet &taken = *m_dataModule.QryNmAvpen;
    taken.Close();
    taken.Params().ParamByName(QStringLiteral("P_TOK_RECL")).setAsString(m_token);
    taken.Open();
    QList<TNoticeRecord> notices;
    for (taken.First(); !taken.Eof(); taken.Next()) {
        TNoticeRecord notice;
        notice.number = taken.FieldByName(QStringLiteral("NUM_AVIS"))->AsInteger();
        notice.caseNumber = taken.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger();
        notice.kind = text(taken, "TIP_MAIL").trimmed();
        notice.employee = taken.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat();
        notice.responsible = taken.FieldByName(QStringLiteral("COD_RESP"))->AsFloat();
        notice.to = text(taken, "DIR_PARA");
        notice.bcc = text(taken, "DIR_COPI");
        notice.subject = text(taken, "ASU_NTOM");
        notice.message = text(taken, "CUE_RPOM");
        notices.append(notice);
    }
    taken.Close();
    return notices;
}

void TNoticeStore::MarkSent(const TNoticeRecord &notice, const QString &userCode)
{
    const QVariantList statement = BuildStatementArray(kNoticeSent, {
        {QStringLiteral("P_DIR_PARA"), stored(notice.to)},
        {QStringLiteral("P_DIR_COPI"), stored(notice.bcc)},
        {QStringLiteral("P_USU_ENVI"), stored(userCode)},
        {QStringLiteral("P_FEC_ENVI"), NaiveNow()},
        {QStringLiteral("P_COD_EMPR"), company()},
        {QStringLiteral("P_NUM_AVIS"), notice.number},
    });
    ExecuteStatement(m_dataModule.appServer(), statement,
                     QStringLiteral("Error al marcar como enviado el aviso del caso %1. ").arg(notice.caseNumber));
}

void TNoticeStore::MarkFailed(const TNoticeRecord &notice, const QString &error)
{
    const QVariantList statement = BuildStatementArray(kNoticeFailed, {
        {QStringLiteral("P_ERR_ENVI"), stored(error)},
        {QStringLiteral("P_FEC_ERRO"), NaiveNow()},
        {QStringLiteral("P_COD_EMPR"), company()},
        {QStringLiteral("P_NUM_AVIS"), notice.number},
        {QStringLiteral("P_TOK_RECL"), m_token},
    });
    ExecuteStatement(m_dataModule.appServer(), statement,
                     QStringLiteral("Error al dejar pendiente el aviso del caso %1. ").arg(notice.caseNumber));
}

QList<TPendingNotice> TNoticeStore::Pending()
{
    SClientDataSet &pending = *m_dataModule.QryNmAvpenPend;
    pending.Close();
    pending.Open();
    QList<TPendingNotice> notices;
    for (pending.First(); !pending.Eof(); pending.Next()) {
        TPendingNotice notice;
        notice.number = pending.FieldByName(QStringLiteral("NUM_AVIS"))->AsInteger();
        notice.caseNumber = pending.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger();
        notice.kind = text(pending, "TIP_MAIL").trimmed();
        notice.to = text(pending, "DIR_PARA");
        notice.error = text(pending, "ERR_ENVI");
        notice.firstFailedAt = pending.FieldByName(QStringLiteral("FEC_AVIS"))->AsDateTime();
        notice.lastFailedAt = pending.FieldByName(QStringLiteral("FEC_ERRO"))->AsDateTime();
        notices.append(notice);
    }
    pending.Close();
    return notices;
}
