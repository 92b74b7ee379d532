// The outbox of notices through the data module's server, as two approvers'
// modules share it: each on a connection of its own (a server instance of
// its own), on SQLite and on the run's PostgreSQL server. A notice taken by
// one resend is taken by no other until it is marked pending again or its
// taking lapses, also when several take at the same moment from threads of
// their own.

#include "DZelvano.h"
#include "ServerFixture.h"
#include "TNoticeStore.h"

#include "SDCOMConnection.h"
#include "NaiveDateTime.h"
#include "TApplication.h"

#include <QMutex>
#include <QSet>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// One approver's module on a connection of its own.
struct TApprover
{
    explicit TApprover(const ServerFixture &fixture) : connection(fixture.connect())
    {
        module.setRemoteServer(connection.get());
    }
    std::unique_ptr<SDCOMConnection> connection;
    TDtmZelvano module;
    TNoticeStore store{module};
};

QList<int> cases(const QList<TNoticeRecord> &notices)
{
    QList<int> list;
    for (const TNoticeRecord &notice : notices)
        list << notice.caseNumber;
    return list;
}

TNoticeRecord noticeOf(int caseNumber)
{
    TNoticeRecord notice;
    notice.caseNumber = caseNumber;
    notice.kind = QStringLiteral("RZ");
    notice.employee = 1032456789;
    notice.responsible = 79845123;
    notice.to = QStringLiteral("jose.munoz@correo.example");
    notice.bcc = QStringLiteral("andres.gomez@velbor.example");
    notice.subject = QStringLiteral("Rechazo de su solicitud");
    notice.message = QStringLiteral("Su solicitud %1 fue rechazada.").arg(caseNumber);
    return notice;
}

} // namespace

class tst_TNoticeStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keepsTheNoticeAsComposed();
    void takenNoticesAreNoOneElses();
    void lapsedTakingIsTakenAgain();
    void simultaneousTakersShareNothing();

private:
    QString column(int caseNumber, const char *name);

    ServerFixture m_fixture;
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TApprover> m_first;
    std::unique_ptr<TApprover> m_second;
};

void tst_TNoticeStore::init()
{
    m_fixture.reset();
    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_first = std::make_unique<TApprover>(m_fixture);
    m_second = std::make_unique<TApprover>(m_fixture);
}

void tst_TNoticeStore::cleanup()
{
    m_second.reset();
    m_first.reset();
    m_application.reset();
}

QString tst_TNoticeStore::column(int caseNumber, const char *name)
{
    return m_fixture
        .row(*m_first->connection, QStringLiteral("SELECT %1 FROM NM_AVPEN WHERE COD_EMPR = 1 AND CAS_CONT = %2")
                                       .arg(QLatin1String(name))
                                       .arg(caseNumber))
        .value(QString::fromLatin1(name))
        .toString();
}

void tst_TNoticeStore::keepsTheNoticeAsComposed()
{
    m_first->store.Save(noticeOf(1001), QStringLiteral("AGOMEZ"), QStringLiteral("El servidor SMTP cerró la conexión."));
    const QList<TPendingNotice> pending = m_second->store.Pending();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending[0].caseNumber, 1001);
    QCOMPARE(pending[0].kind, QStringLiteral("RZ"));
    QCOMPARE(pending[0].error, QStringLiteral("El servidor SMTP cerró la conexión."));
    QVERIFY(qAbs(pending[0].firstFailedAt.secsTo(NaiveNow())) < 600);

    const QList<TNoticeRecord> taken = m_second->store.Claim(QStringLiteral("LMARTINE"));
    QCOMPARE(taken.size(), 1);
    const TNoticeRecord expected = noticeOf(1001);
    QCOMPARE(taken[0].to, expected.to);
    QCOMPARE(taken[0].bcc, expected.bcc);
    QCOMPARE(taken[0].subject, expected.subject);
    QCOMPARE(taken[0].message, expected.message);
    QCOMPARE(taken[0].employee, expected.employee);
    QCOMPARE(taken[0].responsible, expected.responsible);
    // Another company's approver sees none of it.
    m_application->Tag = 2;
    TApprover otherCompany(m_fixture);
    QVERIFY(otherCompany.store.Pending().isEmpty());
    QVERIFY(otherCompany.store.Claim(QStringLiteral("HZUNIGA")).isEmpty());
}

void tst_TNoticeStore::takenNoticesAreNoOneElses()
{
    for (int caseNumber : {1001, 1002, 1008})
        m_first->store.Save(noticeOf(caseNumber), QStringLiteral("AGOMEZ"), QStringLiteral("sin servidor"));
    const QList<TNoticeRecord> taken = m_first->store.Claim(QStringLiteral("AGOMEZ"));
    QCOMPARE(cases(taken), (QList<int>{1001, 1002, 1008}));
    QVERIFY(m_second->store.Claim(QStringLiteral("LMARTINE")).isEmpty());
    // Still listed as pending while they are being sent.
    QCOMPARE(m_second->store.Pending().size(), 3);

    m_first->store.MarkSent(taken[0], QStringLiteral("AGOMEZ"));
    m_first->store.MarkFailed(taken[1], QStringLiteral("550 buzón lleno"));
    const QList<TNoticeRecord> again = m_second->store.Claim(QStringLiteral("LMARTINE"));
    QCOMPARE(cases(again), QList<int>{1002});
    // The first approver's failure no longer touches a notice the second holds.
    m_first->store.MarkFailed(taken[1], QStringLiteral("tarde"));
    QCOMPARE(column(1002, "EST_AVIS"), QStringLiteral("R"));
    QCOMPARE(column(1002, "ERR_ENVI"), QStringLiteral("550 buzón lleno"));
    QCOMPARE(column(1001, "EST_AVIS"), QStringLiteral("E"));
    QCOMPARE(column(1001, "USU_ENVI"), QStringLiteral("AGOMEZ"));
    QCOMPARE(m_second->store.Pending().size(), 2);
}

// A resend whose host ended before marking leaves its notices taken; once
// the taking is older than kTakenFor, another resend takes them.
void tst_TNoticeStore::lapsedTakingIsTakenAgain()
{
    m_first->store.Save(noticeOf(1001), QStringLiteral("AGOMEZ"), QStringLiteral("sin servidor"));
    QCOMPARE(m_first->store.Claim(QStringLiteral("AGOMEZ")).size(), 1);
    m_fixture.exec(*m_first->connection, QStringLiteral("UPDATE NM_AVPEN SET FEC_RECL = :F"),
                   {NaiveNow().addSecs(-60 * 59)});
    QVERIFY(m_second->store.Claim(QStringLiteral("LMARTINE")).isEmpty());
    m_fixture.exec(*m_first->connection, QStringLiteral("UPDATE NM_AVPEN SET FEC_RECL = :F"),
                   {NaiveNow().addSecs(-60 * 61)});
    QCOMPARE(cases(m_second->store.Claim(QStringLiteral("LMARTINE"))), QList<int>{1001});
}

// Four approvers take at once, each from a thread with its own module and
// connection: every notice is taken by exactly one of them.
void tst_TNoticeStore::simultaneousTakersShareNothing()
{
    constexpr int kNotices = 40;
    constexpr int kTakers = 4;
    for (int i = 0; i < kNotices; ++i)
        m_first->store.Save(noticeOf(5000 + i), QStringLiteral("AGOMEZ"), QStringLiteral("sin servidor"));

    std::atomic<int> ready{0};
    QList<QList<int>> taken(kTakers);
    QStringList failures;
    QMutex failuresMutex;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kTakers; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            try {
                TApprover approver(m_fixture);
                ++ready;
                while (ready.load() < kTakers)
                    QThread::yieldCurrentThread();
                taken[t] = cases(approver.store.Claim(QStringLiteral("USUARIO%1").arg(t)));
            } catch (const std::exception &e) {
                QMutexLocker lock(&failuresMutex);
                failures << QString::fromLocal8Bit(e.what());
            }
        }));
    }
    for (const auto &thread : threads)
        thread->start();
    for (const auto &thread : threads)
        QVERIFY(thread->wait(60000));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QSet<int> all;
    qsizetype total = 0;
    for (const QList<int> &list : std::as_const(taken)) {
        total += list.size();
        for (int caseNumber : list)
            all.insert(caseNumber);
    }
    QCOMPARE(total, qsizetype(kNotices));
    QCOMPARE(all.size(), qsizetype(kNotices));
}

QTEST_MAIN(tst_TNoticeStore)
#include "tst_TNoticeStore.moc"
