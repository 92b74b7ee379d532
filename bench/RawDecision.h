#pragma once

// The floor of a decision's writes: what Procesar writes for an approval -
// the withdrawal row (NM_RETCE), the request's update (NM_TERET, found by its
// key and the values it had before, as the optimistic post finds it) and the
// workflow row (WF_NHTAR) - as one transaction (BEGIN IMMEDIATE ... COMMIT)
// straight through the sqlite3 C API, each statement prepared, bound and
// stepped. What the writes need of the request is read beforehand, outside
// the timing.

#include <QString>
#include <QVariant>

struct sqlite3;

class TRawDecision
{
public:
    // What an approval of one pending request writes besides the clock.
    struct TRequest
    {
        QVariantList key;        // COD_EMPR, CAS_CONT, RMT_TIPO
        QVariantList before;     // ACT_USUA, ACT_HORA, ACT_ESTA, EST_SOLI
        QVariantList values;     // COD_EMPL, NRO_CONT, TIP_RETI, COD_RETI, VAL_MONT, NOM_BEPA, IDE_BEPA, DES_CRIP, DIR_INMU, FEC_ESCR
        QVariantList task;       // COD_FLUJ, COD_RESP of the first workflow task
    };

    explicit TRawDecision(const QString &file);
    ~TRawDecision();
    TRawDecision(const TRawDecision &) = delete;
    TRawDecision &operator=(const TRawDecision &) = delete;

    TRequest read(int company, int caseNumber);
    // The approval's three writes in one transaction.
    void approve(const TRequest &request, const QString &user);

private:
    void run(const char *sql, const QVariantList &values, int expectedChanges = -1);
    QVariantList row(const char *sql, const QVariantList &values);

    sqlite3 *m_db = nullptr;
    int m_nextConsecutive = 0;
};
