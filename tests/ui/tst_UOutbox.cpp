// What the approver reads of the pending notices: one line per notice, named
// by what it is about, its failure on that one line.

#include "NaiveDateTime.h"
#include "TNoticeStore.h"
#include "UOutbox.h"

#include <QTest>

class tst_UOutbox : public QObject
{
    Q_OBJECT

private slots:
    void pendingNoticeLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint32>("caseNumber");
        QTest::addColumn<QString>("line");
        const QString tail = QStringLiteral(" sin enviar desde el 03/01/2027 07:00. Último error: Conexión rechazada.");
        QTest::newRow("approval") << "AP" << 1001 << "Caso 1001: aviso de aprobación" + tail;
        QTest::newRow("rejection") << "RZ" << 1002 << "Caso 1002: aviso de rechazo" + tail;
        // A reminder tells about several requests: it is kept with case 0.
        QTest::newRow("reminder") << "RP" << 0 << "Caso 0: aviso de recordatorio de solicitudes pendientes" + tail;
    }
    void pendingNoticeLine()
    {
        QFETCH(QString, kind);
        QFETCH(qint32, caseNumber);
        QFETCH(QString, line);
        TPendingNotice notice;
        notice.number = 7;
        notice.caseNumber = caseNumber;
        notice.kind = kind;
        notice.error = QStringLiteral("Conexión\r\nrechazada.");
        notice.firstFailedAt = NaiveDateTime(QDate(2027, 1, 3), QTime(7, 0));
        notice.lastFailedAt = notice.firstFailedAt;
        QCOMPARE(PendingNoticesText({notice}), QStringLiteral("Avisos pendientes de envío:\n") + line);
    }
};

QTEST_MAIN(tst_UOutbox)
#include "tst_UOutbox.moc"
