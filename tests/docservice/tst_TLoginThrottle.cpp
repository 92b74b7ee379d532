// The login throttle: no wait after one failure, then the wait grows with an
// address's failures in a row and is capped, a success clears it, addresses
// are kept apart, and the number of addresses remembered is bounded (the one
// that failed longest ago goes).

#include "TLoginThrottle.h"

#include <QTest>

using namespace std::chrono_literals;

class tst_TLoginThrottle : public QObject
{
    Q_OBJECT
private slots:
    void delayGrowsUpToTheCap();
    void successClears();
    void addressesApart();
    void memoryBounded();
};

void tst_TLoginThrottle::delayGrowsUpToTheCap()
{
    TLoginThrottle throttle;
    const std::string address = "192.0.2.7";
    QList<qint64> delays;
    for (int i = 0; i < 9; ++i) {
        delays << throttle.Delay(address).count();
        throttle.Failed(address);
    }
    QCOMPARE(delays, (QList<qint64>{0, 0, 250, 500, 1000, 2000, 4000, 8000, 8000}));
    for (int i = 0; i < 100; ++i)
        throttle.Failed(address);
    QCOMPARE(throttle.Delay(address), TLoginThrottle::MaxDelay);
}

void tst_TLoginThrottle::successClears()
{
    TLoginThrottle throttle;
    throttle.Failed("192.0.2.7");
    throttle.Failed("192.0.2.7");
    throttle.Succeeded("192.0.2.7");
    QCOMPARE(throttle.Delay("192.0.2.7"), 0ms);
    QCOMPARE(throttle.Remembered(), std::size_t(0));
    throttle.Failed("192.0.2.7");
    QCOMPARE(throttle.Delay("192.0.2.7"), 0ms);
    throttle.Failed("192.0.2.7");
    QCOMPARE(throttle.Delay("192.0.2.7"), TLoginThrottle::FirstDelay);
}

void tst_TLoginThrottle::addressesApart()
{
    TLoginThrottle throttle;
    for (int i = 0; i < 3; ++i)
        throttle.Failed("192.0.2.7");
    QCOMPARE(throttle.Delay("192.0.2.8"), 0ms);
    throttle.Succeeded("192.0.2.8");
    QCOMPARE(throttle.Delay("192.0.2.7"), 500ms);
}

void tst_TLoginThrottle::memoryBounded()
{
    TLoginThrottle throttle(3);
    for (const char *address : {"a", "a", "b", "b", "c", "c", "a", "d", "d"})
        throttle.Failed(address); // "d" takes the place of "b", which failed longest ago
    QCOMPARE(throttle.Remembered(), std::size_t(3));
    QCOMPARE(throttle.Delay("b"), 0ms);
    QCOMPARE(throttle.Delay("a"), 500ms);
    QCOMPARE(throttle.Delay("c"), TLoginThrottle::FirstDelay);
    QCOMPARE(throttle.Delay("d"), TLoginThrottle::FirstDelay);
    for (int i = 0; i < 1000; ++i)
        throttle.Failed("x" + std::to_string(i));
    QCOMPARE(throttle.Remembered(), std::size_t(3));
}

QTEST_GUILESS_MAIN(tst_TLoginThrottle)
#include "tst_TLoginThrottle.moc"
