// The data module's reading of the summary of the company's requests
// (TRequestSummary): three read-only data sets, one statement each, that the
// server restricts to the call's company. Each is read whole and closed, so
// that no figure holds a result open on the server.

#include "DZelvano.h"

#include "TRequestSummary.h"

#include "SClientDataSet.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"

#include <QScopeGuard>

namespace {

// The names of the bounds' parameters, in the order of WaitingBounds.
constexpr QStringView kBoundParams[] = {u"P_FEC_DIAS2", u"P_FEC_DIAS5", u"P_FEC_DIAS10", u"P_FEC_DIAS20"};
static_assert(std::size(kBoundParams) == kWaitingRangeCount - 1);

QString nullableText(const TField *field)
{
    return field->IsNull() ? QString() : field->AsString().trimmed();
}

// Opens dataSet, hands each row to read, and closes it on every way out.
template<typename Read>
void readAll(SClientDataSet &dataSet, Read read)
{
    dataSet.Close();
    dataSet.Open();
    const auto close = qScopeGuard([&dataSet] { dataSet.Close(); });
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        read(dataSet);
}

} // namespace

TRequestSummary TDtmZelvano::readSummary(const QDate &today)
{
    TRequestSummary summary;
    summary.today = today;

    readAll(*QryNmTeretEstados, [&summary](const SClientDataSet &rows) {
        summary.states.append({rows.FieldByName(QStringLiteral("EST_SOLI"))->AsString().trimmed(),
                               rows.FieldByName(QStringLiteral("NUM_SOLI"))->AsInteger()});
    });

    // Each bound goes as the day's text, "YYYY-MM-DD": on SQLite it sorts
    // before every text of the day (a request written "2024-05-02 00:00:00"
    // as well as one written with milliseconds), and PostgreSQL reads it as
    // the day's first moment.
    const QList<QDate> bounds = WaitingBounds(today);
    for (int i = 0; i < bounds.size(); ++i)
        QryNmTeretEspera->Params()
            .ParamByName(kBoundParams[i].toString())
            .setAsString(bounds.at(i).toString(Qt::ISODate));
    readAll(*QryNmTeretEspera, [&summary](const SClientDataSet &rows) {
        const QString type = nullableText(rows.FieldByName(QStringLiteral("TIP_RETI")));
        for (int range = 0; range < kWaitingRangeCount; ++range)
            summary.waiting.append(
                {range, type, rows.FieldByName(QStringLiteral("NUM_RANGO%1").arg(range + 1))->AsInteger()});
    });

    readAll(*QryNmTeretAntigua, [&summary, today](const SClientDataSet &rows) {
        if (summary.oldest)
            return;
        TRequestSummary::TOldest oldest;
        oldest.caseNumber = rows.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger();
        oldest.requestDate = rows.FieldByName(QStringLiteral("FEC_INIC"))->AsDateTime();
        oldest.daysWaiting = DaysWaiting(oldest.requestDate, today);
        oldest.type = nullableText(rows.FieldByName(QStringLiteral("TIP_RETI")));
        oldest.employee = rows.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat();
        oldest.employeeName = rows.FieldByName(QStringLiteral("NOM_EMPL"))->AsString().trimmed();
        summary.oldest = oldest;
    });
    return summary;
}
