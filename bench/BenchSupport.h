#pragma once

// What the benchmarks share: the median and spread of repeated timings, this
// process's memory as the kernel counts it, and a bench's way of giving up.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <vector>

// Repeated timings of one thing, in milliseconds.
struct TStat
{
    int count = 0;
    double median = 0;
    double fastest = 0;
    double slowest = 0;

    double spread() const { return slowest - fastest; }
};

TStat statOf(std::vector<double> values);
double elapsedMs(const QElapsedTimer &timer);

// A duration with as many decimals as its size deserves: 0.123, 3.45, 123.
QString formatMs(double ms);
// "median (spread)", or "-" when nothing was measured.
QString formatStat(const TStat &stat);
double median(const std::vector<double> &values);

// A row of a Markdown table on standard output; a header row adds its rule.
void printLine(const QStringList &cells);
void printHeader(const QStringList &cells);

// Resident memory of this process in bytes, now and at its peak
// (/proc/self/status: VmRSS, VmHWM); resetPeakResident makes the peak the
// present (/proc/self/clear_refs), so a peak can be taken of one stretch.
qint64 residentBytes();
qint64 peakResidentBytes();
void resetPeakResident();

// Prints "PROGRAM: message" on standard error and ends the process.
[[noreturn]] void benchFail(const QString &message);
// An option's whole number, at least least; otherwise the bench ends with
// its usage.
int numberOption(const QString &text, int least, void (*usage)());
