// The login throttle: one check at a time per address, no wait after one
// failure, then a wait that grows with an address's failures in a row and is
// capped; a request that may not be checked is told how long to wait instead
// of waiting; a success clears the address, addresses are kept apart, and the
// number of addresses remembered is bounded (the one that failed longest ago
// and has no check running goes).

#include "TLoginThrottle.h"

#include <QTest>

using namespace std::chrono_literals;
using Clock = TLoginThrottle::Clock;

class tst_TLoginThrottle : public QObject
{
    Q_OBJECT
private slots:
    void delayGrowsUpToTheCap();
    void oneCheckAtATime();
    void successClears();
    void addressesApart();
    void memoryBounded();
};

// Each failure is checked as soon as the throttle allows it, and not a
// millisecond before.
void tst_TLoginThrottle::delayGrowsUpToTheCap()
{
    TLoginThrottle throttle;
    const std::string address = "192.0.2.7";
    const QList<qint64> waits = {0, 250, 500, 1000, 2000, 4000, 8000, 8000, 8000};
    Clock::time_point now;
    for (const qint64 wait : waits) {
        QCOMPARE(throttle.Begin(address, now), 0ms);
        throttle.Failed(address, now);
        const TLoginThrottle::Duration delay{wait};
        if (delay > 0ms)
            QCOMPARE(throttle.Begin(address, now + delay - 1ms), 1ms);
        now += delay;
    }
}

void tst_TLoginThrottle::oneCheckAtATime()
{
    TLoginThrottle throttle;
    const Clock::time_point now;
    QCOMPARE(throttle.Begin("192.0.2.7", now), 0ms);
    for (int i = 0; i < 100; ++i)
        QVERIFY(throttle.Begin("192.0.2.7", now + 1s) > 0ms);
    QCOMPARE(throttle.Begin("192.0.2.8", now), 0ms);
    throttle.Failed("192.0.2.7", now + 1s);
    QCOMPARE(throttle.Begin("192.0.2.7", now + 1s), 0ms); // one slip costs nothing
    throttle.Failed("192.0.2.7", now + 1s);
    QCOMPARE(throttle.Begin("192.0.2.7", now + 1s), TLoginThrottle::FirstDelay);
}

void tst_TLoginThrottle::successClears()
{
    TLoginThrottle throttle;
    const Clock::time_point now;
    for (int i = 0; i < 3; ++i) {
        throttle.Begin("192.0.2.7", now + i * 1h);
        throttle.Failed("192.0.2.7", now + i * 1h);
    }
    QCOMPARE(throttle.Begin("192.0.2.7", now + 3h), 0ms);
    throttle.Succeeded("192.0.2.7");
    QCOMPARE(throttle.Remembered(), std::size_t(0));
    QCOMPARE(throttle.Begin("192.0.2.7", now + 3h), 0ms);
    throttle.Failed("192.0.2.7", now + 3h);
    QCOMPARE(throttle.Begin("192.0.2.7", now + 3h), 0ms);
}

void tst_TLoginThrottle::addressesApart()
{
    TLoginThrottle throttle;
    const Clock::time_point now;
    for (int i = 0; i < 3; ++i) {
        throttle.Begin("192.0.2.7", now);
        throttle.Failed("192.0.2.7", now);
    }
    QCOMPARE(throttle.Begin("192.0.2.8", now), 0ms);
    throttle.Succeeded("192.0.2.8");
    QCOMPARE(throttle.Begin("192.0.2.7", now), 500ms);
}

void tst_TLoginThrottle::memoryBounded()
{
    TLoginThrottle throttle(3);
    const Clock::time_point now;
    const auto fail = [&](const std::string &address) {
        throttle.Begin(address, now);
        throttle.Failed(address, now);
    };
    for (const char *address : {"a", "a", "b", "b", "c", "c", "a", "d", "d"})
        fail(address); // "d" takes the place of "b", which failed longest ago
    QCOMPARE(throttle.Remembered(), std::size_t(3));
    QCOMPARE(throttle.Begin("a", now), 500ms);
    QCOMPARE(throttle.Begin("c", now), TLoginThrottle::FirstDelay);
    QCOMPARE(throttle.Begin("d", now), TLoginThrottle::FirstDelay);
    QCOMPARE(throttle.Begin("b", now), 0ms); // forgotten; now its check runs, in "a"'s place
    for (int i = 0; i < 1000; ++i)
        fail("x" + std::to_string(i));
    QCOMPARE(throttle.Remembered(), std::size_t(3));
    QVERIFY(throttle.Begin("b", now) > 0ms); // a running check is never forgotten
}

QTEST_GUILESS_MAIN(tst_TLoginThrottle)
#include "tst_TLoginThrottle.moc"
