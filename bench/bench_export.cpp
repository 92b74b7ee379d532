// The list exported as the approval form exports it ("Registro" >
// "Exportar...", TfrmFormaMaestro::ExportList): every request of the
// company, to CSV and to a PDF report, on SQLite and PostgreSQL, for each
// number of requests N. For each: the time of the whole export (the list
// read again on a connection of its own, every row calculated and written,
// the file put in place), and the peak resident memory above the form's,
// which stays flat when the rows go to the file as they come. Each export
// runs in a process of its own, so that one export's peak hides no other's;
// the repetitions of a case are such processes one after the other.
//
//   bench_export [--repetitions R] [--cache DIR] [N ...]
//
// N defaults to 1000 100000; R to 3. The databases are those of
// bench_requests (zelvano-dbinit --seed --bulk N, kept in DIR: BenchDatabase.h);
// PostgreSQL is measured when ZELVANO_PG_HOST and ZELVANO_PG_PORT name a
// server. It prints a Markdown table: database, requests, format, rows
// written, time (median and spread), time per 1,000 rows, peak memory above
// the form, file size.
//
//   bench_export --run csv|pdf sqlite|postgres N [--cache DIR]
//
// is one export in a process of its own: it prints its time in ms, its peak
// in bytes, the rows and the file's bytes.

#include "BenchDatabase.h"
#include "BenchHost.h"
#include "BenchSupport.h"
#include "RequestLists.h"

#include "DZelvano.h"
#include "TApplication.h"
#include "UZelvano.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

struct TOptions
{
    std::vector<int> sizes{1000, 100000};
    int repetitions = 3;
    QString cache = QStringLiteral(ZELVANO_BENCH_CACHE);
    // --run: one export in this process.
    bool run = false;
    QString format;
    bool onPostgres = false;
};

[[noreturn]] void usage()
{
    benchFail(QStringLiteral("usage: bench_export [--repetitions R] [--cache DIR] [N ...] | --run csv|pdf sqlite|postgres N"));
}

TOptions parseOptions(const QStringList &arguments)
{
    TOptions options;
    std::vector<int> sizes;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--repetitions") && hasValue) {
            options.repetitions = numberOption(arguments[++i], 1, usage);
        } else if (a == QLatin1String("--cache") && hasValue) {
            options.cache = arguments[++i];
        } else if (a == QLatin1String("--run") && i + 2 < arguments.size()) {
            options.run = true;
            options.format = arguments[++i];
            options.onPostgres = arguments[++i] == QLatin1String("postgres");
            if (options.format != QLatin1String("csv") && options.format != QLatin1String("pdf"))
                benchFail(QStringLiteral("--run takes csv or pdf"));
        } else {
            sizes.push_back(numberOption(a, 1, usage));
        }
    }
    if (!sizes.empty())
        options.sizes = sizes;
    return options;
}

TDatabaseCache databaseCache(const TOptions &options)
{
    return TDatabaseCache(options.cache, QStringLiteral(ZELVANO_DBINIT_PROGRAM), QStringLiteral(ZELVANO_SERVER_LIBRARY));
}

struct TRunFigures
{
    double ms = 0;
    qint64 peakBytes = 0;
    int rows = 0;
    qint64 fileBytes = 0;
};

// One export of the form's whole list, the form open as the load opens it.
int runOnce(const TOptions &options)
{
    const TDatabaseCache cache = databaseCache(options);
    const int requests = options.sizes.front();
    const TBenchDatabase database = options.onPostgres ? cache.postgres(requests) : cache.sqlite(requests);
    pointHostAt(database);
    Application().CreateForm(DtmZelvano);
    Application().CreateForm(FrmZelvano, *DtmZelvano);
    QTemporaryDir folder;
    if (!folder.isValid())
        benchFail(QStringLiteral("no temporary folder"));
    const QString path = folder.filePath(QStringLiteral("lista.") + options.format);
    malloc_trim(0);
    resetPeakResident();
    const qint64 start = residentBytes();
    QElapsedTimer timer;
    timer.start();
    const std::optional<int> rows = FrmZelvano->ExportList(path);
    const double ms = elapsedMs(timer);
    if (!rows)
        benchFail(QStringLiteral("the export was cancelled"));
    std::printf("%.3f %lld %d %lld\n", ms, peakResidentBytes() - start, *rows, QFileInfo(path).size());
    Application().FreeComponent(std::exchange(FrmZelvano, nullptr));
    Application().FreeComponent(std::exchange(DtmZelvano, nullptr));
    return 0;
}

TRunFigures measureOnce(const TBenchDatabase &database, const QString &format, const TOptions &options)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const bool postgres = database.location.kind == TDbDriver::Postgres;
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--run"), format, postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
               QString::number(database.requests), QStringLiteral("--cache"), options.cache});
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        benchFail(QStringLiteral("the %1 export of %2 failed").arg(format, database.title));
    const QList<QByteArray> words = run.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 4)
        benchFail(QStringLiteral("the %1 export of %2 printed no figures").arg(format, database.title));
    return {words[0].toDouble(), words[1].toLongLong(), words[2].toInt(), words[3].toLongLong()};
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

void measureCase(const TBenchDatabase &database, const TOptions &options)
{
    for (const QString &format : {QStringLiteral("csv"), QStringLiteral("pdf")}) {
        std::fprintf(stderr, "%s, %d requests, %s\n", qPrintable(database.title), database.requests, qPrintable(format));
        std::vector<double> times;
        TRunFigures last;
        qint64 peak = 0;
        for (int r = 0; r < options.repetitions; ++r) {
            last = measureOnce(database, format, options);
            times.push_back(last.ms);
            peak = std::max(peak, last.peakBytes);
        }
        const TStat time = statOf(times);
        printLine({database.title, QString::number(database.requests), format.toUpper(), QString::number(last.rows),
                   formatStat(time) + QStringLiteral(" ms"),
                   formatMs(last.rows ? time.median * 1000.0 / last.rows : 0) + QStringLiteral(" ms"), megabytes(peak),
                   megabytes(last.fileBytes)});
    }
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchHost host(argc, argv);
    const TOptions options = parseOptions(host.arguments());

    if (options.run)
        return runOnce(options);

    const TDatabaseCache cache = databaseCache(options);
    const bool postgres = TDatabaseCache::postgresConfigured();
    if (!postgres)
        std::fprintf(stderr, "PostgreSQL not measured: ZELVANO_PG_HOST and ZELVANO_PG_PORT are not set\n");
    std::printf("The list exported (Registro > Exportar...), every request of the company; %d runs a case, each in a "
                "process of its own; memory: the peak resident memory above the form's own.\n\n",
                options.repetitions);
    printHeader({QStringLiteral("Database"), QStringLiteral("Requests"), QStringLiteral("Format"), QStringLiteral("Rows"),
                 QStringLiteral("Time, median (spread)"), QStringLiteral("Per 1,000 rows"), QStringLiteral("Peak memory"),
                 QStringLiteral("File")});
    for (int requests : options.sizes) {
        measureCase(cache.sqlite(requests), options);
        if (postgres)
            measureCase(cache.postgres(requests), options);
    }
    return 0;
}
