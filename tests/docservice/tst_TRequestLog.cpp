// The request log stays small under garbage: every caller's text is cut, and
// of a run of refusals from one address only the first few are written, the
// rest counted in one summary line when the run ends (another answer for the
// address, the log closed, or the address pushed out by others); other
// addresses and answers are written whole.

#include "TRequestLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject entry(const char *address, int status, const QString &user = QStringLiteral("jperez"))
{
    return {{QStringLiteral("Direccion"), QLatin1String(address)},
            {QStringLiteral("Estado"), status},
            {QStringLiteral("Usuario"), user}};
}

} // namespace

class tst_TRequestLog : public QObject
{
    Q_OBJECT
private slots:
    void textsCut();
    void refusalsSummarised_data();
    void refusalsSummarised();

private:
    QList<QJsonObject> lines(const QString &path) const;
};

QList<QJsonObject> tst_TRequestLog::lines(const QString &path) const
{
    QFile file(path);
    QList<QJsonObject> read;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                read << QJsonDocument::fromJson(line).object();
    return read;
}

void tst_TRequestLog::textsCut()
{
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("log"));
    {
        TRequestLog log(path);
        log.Write(entry("192.0.2.7", 200, QString(6000, QLatin1Char('u'))));
    }
    const QList<QJsonObject> written = lines(path);
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().value(QLatin1String("Usuario")).toString(),
             QString(TRequestLog::MaxText, QLatin1Char('u')) + QStringLiteral("…"));
    QCOMPARE(written.first().value(QLatin1String("Estado")).toInt(), 200);
}

void tst_TRequestLog::refusalsSummarised_data()
{
    QTest::addColumn<int>("refusals");
    QTest::addColumn<bool>("endedBySuccess"); // else by closing the log
    QTest::addColumn<int>("written");         // lines for the address
    QTest::addColumn<int>("omitted");
    const int logged = TRequestLog::RefusalsLogged;
    QTest::newRow("a few, then a success") << 3 << true << 4 << 0;
    QTest::newRow("exactly the logged ones") << logged << false << logged << 0;
    QTest::newRow("4000, then a success") << 4000 << true << logged + 2 << 4000 - logged;
    QTest::newRow("4000, then the log closed") << 4000 << false << logged + 1 << 4000 - logged;
}

void tst_TRequestLog::refusalsSummarised()
{
    QFETCH(int, refusals);
    QFETCH(bool, endedBySuccess);
    QFETCH(int, written);
    QFETCH(int, omitted);
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("log"));
    {
        TRequestLog log(path);
        for (int i = 0; i < refusals; ++i) {
            log.Write(entry("192.0.2.7", i % 2 ? 401 : 429));
            log.Write(entry("192.0.2.8", 200)); // another address's answers end nothing of it
        }
        if (endedBySuccess)
            log.Write(entry("192.0.2.7", 200));
    }
    int forAddress = 0;
    int counted = 0;
    int others = 0;
    for (const QJsonObject &line : lines(path)) {
        if (line.value(QLatin1String("Direccion")).toString() == QLatin1String("192.0.2.7")) {
            ++forAddress;
            counted += line.value(QLatin1String("RechazosOmitidos")).toInt();
        } else {
            ++others;
        }
    }
    QCOMPARE(forAddress, written);
    QCOMPARE(counted, omitted);
    QCOMPARE(others, refusals);
}

QTEST_GUILESS_MAIN(tst_TRequestLog)
#include "tst_TRequestLog.moc"
