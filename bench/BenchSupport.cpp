#include "BenchSupport.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <errno.h>

TStat statOf(std::vector<double> values)
{
    // An empty list leaves count at 0, which formatStat shows as "-". The copy is sorted, not the
    // caller's list: {4, 1, 3, 2} has median (2 + 3) / 2 = 2.5, {5, 1, 3} has 3.
    TStat stat;
    if (values.empty())
        return stat;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    stat.count = int(n);
    stat.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    stat.fastest = values.front();
    stat.slowest = values.back();
    return stat;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QString formatMs(double ms)
{
    // The size is judged before rounding, so 9.996 prints as "10.00".
    const int decimals = ms < 1 ? 3 : ms < 10 ? 2 : ms < 100 ? 1 : 0;
    return QString::number(ms, 'f', decimals);
}

QString formatStat(const TStat &stat)
{
    if (stat.count == 0)
        return QStringLiteral("-");
    if (stat.count == 1)
        return formatMs(stat.median);
    return QStringLiteral("%1 (%2)").arg(formatMs(stat.median), formatMs(stat.spread()));
}

namespace {

// A "Name:   123 kB" line of /proc/self/status, in bytes.
qint64 statusBytes(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        benchFail(QStringLiteral("cannot read /proc/self/status"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a longer name with the same start from matching. "VmRSS:  1234 kB" gives
        // 1234 * 1024 = 1263616.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    benchFail(QStringLiteral("/proc/self/status has no %1").arg(QString::fromLatin1(name)));
}

} // namespace

qint64 residentBytes()
{
    return statusBytes("VmRSS");
}

qint64 peakResidentBytes()
{
    return statusBytes("VmHWM");
}

void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        benchFail(QStringLiteral("cannot reset the peak resident memory (/proc/self/clear_refs)"));
}

void benchFail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(message));
    // Automatic objects of the callers are not destroyed.
    std::exit(1);
}

double median(const std::vector<double> &values)
{
    return statOf(values).median;
}

void printLine(const QStringList &cells)
{
    std::printf("| %s |\n", qPrintable(cells.join(QStringLiteral(" | "))));
}

void printHeader(const QStringList &cells)
{
    printLine(cells);
    QStringList rule;
    for (qsizetype i = 0; i < cells.size(); ++i)
        rule << QStringLiteral("---");
    printLine(rule);
}

int numberOption(const QString &text, int least, void (*usage)())
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < least) {
        usage();
        std::abort();
    }
    return value;
}
