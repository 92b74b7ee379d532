/*
 * Fills one company with generated cases over a connection of its own. generate() reads the next
 * free case number, then passes the rows of four tables through one TBatchInsert each, inside a
 * single transaction. add() only collects rows and sends them when a batch is full, so the flush()
 * calls after the loop are part of the job: without them the last rows of a table would be lost.
 * An exception inside the transaction rolls all of it back and reaches the caller.
 */
#include "TBulkGenerator.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "TDbConnection.h"
#include "TStatementAdapter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <vector>

namespace {

constexpr int kResponsibles = 25;
constexpr double kFirstResponsible = 70000000;
constexpr double kFirstApplicant = 5000000000.0;

// generate() indexes both lists with % 8, so their length and that number must change together.
const char *const kNames[] = {"José", "María", "Ángela", "Andrés", "Lucía", "Íñigo", "Sofía", "Camilo"};
const char *const kSurnames[] = {"Muñoz", "Peña", "Ordóñez", "Núñez", "Castaño", "Báez", "Zúñiga", "Gómez"};

// Rows of one table sent in multi-row INSERTs: one round trip per batch,
// which is what makes PostgreSQL fast here.
class TBatchInsert
{
public:
    TBatchInsert(TDbConnection &connection, QString head, QString group)
        : m_connection(connection), m_head(std::move(head)), m_group(std::move(group)), m_full(connection.db())
    {
    }

    void add(const QVariantList &row)
    {
        m_rows.append(row);
        if (m_rows.size() == kBatch)
            flush();
    }

    // Sends the collected rows as one INSERT, or does nothing when there are none. A full batch
    // reuses m_full, because its text is the same every time; a shorter remainder needs a text of
    // its own and so a fresh query. The destructor sends nothing, so the owner must call this at
    // the end.
    void flush()
    {
        if (m_rows.isEmpty())
            return;
        QSqlQuery partial(m_connection.db());
        QSqlQuery &q = m_rows.size() == kBatch ? m_full : partial;
        // m_full is prepared on its first use only; a partial query is prepared each time.
        if ((&q == &partial || !m_fullPrepared) && !q.prepare(text(int(m_rows.size()))))
            throw EDatabaseError(QStringLiteral("Error al preparar la carga: %1").arg(q.lastError().text()));
        m_fullPrepared = m_fullPrepared || &q == &m_full;
        // The position runs on across rows: with 6 values a row, the third value of the second row
        // is bound at 8. Each row must therefore hold exactly one value per placeholder of the
        // group, in the same order.
        int position = 0;
        for (const QVariantList &row : std::as_const(m_rows)) {
            for (const QVariant &v : row)
                q.bindValue(position++, m_connection.driver().toDatabase(v));
        }
        if (!q.exec())
            throw EDatabaseError(QStringLiteral("Error al generar datos: %1").arg(q.lastError().text()));
        m_rows.clear();
    }

private:
    static constexpr int kBatch = 200;

    QString text(int rows) const
    {
        QStringList groups;
        for (int i = 0; i < rows; ++i)
            groups.append(m_group);
        return TStatementAdapter(m_connection.driver()).adapt(m_head + groups.join(u',')).text;
    }

    // Held by reference, and m_full is a query on it, so the connection must outlive this object.
    TDbConnection &m_connection;
    QString m_head;
    QString m_group;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    QList<QVariantList> m_rows;
};

} // namespace

int TBulkGenerator::generate(const TDatabaseLocation &location, int requests, int company)
{
    TDbConnection connection(location);
    const TDbDriver &driver = connection.driver();
    int firstCase = 1;
    {
        // A company without cases starts at 1; one whose highest case is 40 starts at 41. The
        // enclosing block destroys the query before the transaction begins.
        QSqlQuery q(connection.db());
        q.prepare(TStatementAdapter(driver).adapt(QStringLiteral(
                      "SELECT COALESCE(MAX(CAS_CONT), 0) + 1 FROM NM_TERET WHERE COD_EMPR = :EMPR")).text);
        q.addBindValue(company);
        if (!q.exec() || !q.next())
            throw EDatabaseError(QStringLiteral("Error al leer los casos: %1").arg(q.lastError().text()));
        firstCase = q.value(0).toInt();
    }

    driver.beginTransaction(connection.db());
    try {
        TBatchInsert employee(connection,
            QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE, BOX_MAIL) VALUES "),
            QStringLiteral("(:A, :B, :C, :D, :E, :F)"));
        TBatchInsert request(connection,
            QStringLiteral("INSERT INTO NM_TERET (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, RMT_TIPO, EST_SOLI,"
                           " COD_EMPL, NRO_CONT, COD_ENTI, TIP_RETI, COD_RETI, VAL_MONT, NOM_BEPA, DES_CRIP, FEC_INIC,"
                           " FEC_ESCR) VALUES "),
            QStringLiteral("('BULK', :HORA, 'A', :CASO, :EMPR, 700, :ESTA, :EMPL, :CONT, 10, 'P', 'VIV', :MONT,"
                           " :BEPA, :DESC, :INIC, :ESCR)"));
        TBatchInsert task(connection,
            QStringLiteral("INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT, PAD_CONT,"
                           " COD_FLUJ, COD_PROC, COD_RESP, COD_EMPL, NRO_CONT, FEC_REGI, COD_ESTA) VALUES "),
            QStringLiteral("('BULK', :HORA, 'A', :EMPR, :CASO, 1, 0, 7, 1, :RESP, :EMPL, :CONT, :HORA2, 1)"));
        TBatchInsert registry(connection,
            QStringLiteral("INSERT INTO GN_LOGFI (COD_EMPR, COD_EMPL, RMT_REGI, COD_PROG, LOG_IDFL, LOG_USCO) VALUES "),
            QStringLiteral("(:EMPR, :EMPL, :CASO, 'VZelvano', :IDFL, :USCO)"));

        QSqlQuery existing(connection.db());
        existing.prepare(TStatementAdapter(driver).adapt(QStringLiteral(
            "SELECT 1 FROM BI_EMPLE WHERE COD_EMPR = :E AND COD_EMPL = :C")).text);
        // Responsibles left by an earlier run are kept, since their codes do not depend on the
        // case number. At most 25 rows are collected here, fewer than a batch, so no INSERT runs
        // between these lookups.
        for (int r = 0; r < kResponsibles; ++r) {
            // Company 1 with r = 3 gives 70001003. Companies are 1000 codes apart, which leaves
            // room for the 25.
            const double code = kFirstResponsible + company * 1000 + r;
            existing.bindValue(0, company);
            existing.bindValue(1, code);
            if (existing.exec() && existing.next())
                continue;
            employee.add({company, code, QString::fromUtf8(kNames[r % 8]),
                          QString::fromUtf8(kSurnames[(r / 8) % 8]), QStringLiteral("R-%1").arg(r),
                          QStringLiteral("responsable%1@velbor.example").arg(r)});
        }
        existing.finish();

        // Wall-clock readings: the same rows in every zone, none lost to a
        // daylight-saving change.
        const QDateTime start = NaiveDateTime(QDate(2024, 1, 2), QTime(8, 0));
        const char states[] = {'P', 'A', 'R'};
        for (int i = 0; i < requests; ++i) {
            const int caseNumber = firstCase + i;
            // Company 1, case 5 gives 5100000005, which does not fit a 32-bit int, hence the
            // double. The case number makes the code new on every run.
            const double applicant = kFirstApplicant + company * 100000000.0 + caseNumber;
            const double responsible = kFirstResponsible + company * 1000 + i % kResponsibles;
            // Cases are 97 seconds apart, so the second falls at 08:01:37. The cast comes before
            // the product because an int would overflow beyond some 22 million requests.
            const QDateTime when = start.addSecs(qint64(i) * 97);
            const QString contract = QStringLiteral("BK-%1").arg(caseNumber);
            employee.add({company, applicant, QString::fromUtf8(kNames[i % 8]),
                          QString::fromUtf8(kSurnames[(i / 8) % 8]), QStringLiteral("B%1").arg(i % 100000),
                          QStringLiteral("empleado%1@correo.example").arg(caseNumber)});
            // Amounts cycle through 50 steps from 1,000,000 to 13,250,000; i = 3 gives 1,750,000
            // and state P again. The value order must match the placeholders of the group above.
            request.add({when, caseNumber, company, QString(QChar::fromLatin1(states[i % 3])), applicant,
                         contract, 1000000.0 + (i % 50) * 250000.0, QStringLiteral("Beneficiario %1").arg(i),
                         QStringLiteral("Solicitud generada %1").arg(i), when, when.addDays(-3)});
            task.add({when, company, caseNumber, responsible, applicant, contract, when});
            // Even indexes get a registry row, alternating S and N: 0 is S, 2 is N, 4 is S.
            if (i % 2 == 0)
                registry.add({company, applicant, caseNumber, QStringLiteral("RAD-%1").arg(caseNumber),
                              i % 4 == 0 ? QStringLiteral("S") : QStringLiteral("N")});
        }
        // Sends what is left below a full batch. The tables fill at different moments, because the
        // responsibles take up employee rows too, so a request can be written before its
        // applicant's row.
        employee.flush();
        request.flush();
        task.flush();
        registry.flush();
    } catch (...) {
        // Calls Qt's rollback directly: rollbackTransaction() throws when it fails, which would
        // replace the exception being passed on.
        connection.db().rollback();
        throw;
    }
    driver.commitTransaction(connection.db());
    return firstCase;
}
