// The approval form's summary of the company's requests (Ver > Resumen de
// solicitudes) on SQLite and PostgreSQL, for each number of requests N: the
// time from the menu command to the window shown with its figures read and
// its chart painted, the first opening (the server's caches cold for these
// statements) and the median of the reopenings; and, apart, the server's
// three statements alone (TDtmZelvano::readSummary). The goal: under 200 ms
// at 10^6 requests on PostgreSQL.
//
//   bench_summary [--repetitions R] [--cache DIR] [N ...]
//
// N defaults to 1000 100000 1000000, R to 7. The databases are
// bench_requests's (BenchDatabase.h: zelvano-dbinit --seed --bulk N, kept in
// DIR); PostgreSQL is measured when ZELVANO_PG_HOST and ZELVANO_PG_PORT name
// a server, as scripts/bench starts one. The figures go to standard output as
// a Markdown table, progress to standard error.

#include "BenchDatabase.h"
#include "BenchHost.h"
#include "BenchSupport.h"
#include "RequestLists.h"

#include "DZelvano.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TRequestSummary.h"
#include "UResumen.h"
#include "UZelvano.h"

#include <QCoreApplication>
#include <QAction>
#include <QElapsedTimer>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr double kGoalMs = 200;
constexpr int kGoalRequests = 1000000;

struct TOptions
{
    std::vector<int> sizes{1000, 100000, 1000000};
    int repetitions = 7;
    QString cache = QStringLiteral(ZELVANO_BENCH_CACHE);
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: bench_summary [--repetitions R] [--cache DIR] [N ...]\n");
    std::exit(2);
}

TOptions parseOptions(const QStringList &arguments)
{
    TOptions options;
    std::vector<int> sizes;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--repetitions") && hasValue)
            options.repetitions = numberOption(arguments[++i], 1, usage);
        else if (a == QLatin1String("--cache") && hasValue)
            options.cache = arguments[++i];
        else
            sizes.push_back(numberOption(a, 1, usage));
    }
    if (!sizes.empty())
        options.sizes = sizes;
    return options;
}

// The module's data module and approval form, created as the load creates
// them, for the database the host's globals name.
class TModule
{
public:
    TModule()
    {
        Application().CreateForm(DtmZelvano);
        Application().CreateForm(FrmZelvano, *DtmZelvano);
        DtmZelvano->QryNmTeret->Close();
    }
    ~TModule()
    {
        Application().FreeComponent(std::exchange(FrmZelvano, nullptr));
        Application().FreeComponent(std::exchange(DtmZelvano, nullptr));
    }
    TModule(const TModule &) = delete;
    TModule &operator=(const TModule &) = delete;
};

struct TFigures
{
    QString database;
    int requests = 0;
    double first = 0;
    TStat open;
    TStat statements;
    int pending = 0;
};

// From the command to the window painted with its figures.
double openSummary()
{
    QElapsedTimer timer;
    timer.start();
    FrmZelvano->MniResumen->trigger();
    QCoreApplication::processEvents();
    FrmZelvano->FrmResumen->repaint();
    const double ms = elapsedMs(timer);
    FrmZelvano->FrmResumen->close();
    QCoreApplication::processEvents();
    return ms;
}

TFigures measure(const TBenchDatabase &database, int repetitions)
{
    std::fprintf(stderr, "%s, %d requests\n", qPrintable(database.title), database.requests);
    pointHostAt(database);
    const TModule module;
    TFigures figures;
    figures.database = database.title;
    figures.requests = database.requests;
    figures.first = openSummary();
    std::vector<double> opens;
    std::vector<double> statements;
    for (int i = 0; i < repetitions; ++i) {
        opens.push_back(openSummary());
        QElapsedTimer timer;
        timer.start();
        const TRequestSummary summary = DtmZelvano->readSummary(NaiveNow().date());
        statements.push_back(elapsedMs(timer));
        figures.pending = summary.requestsInState(u"P");
    }
    figures.open = statOf(opens);
    figures.statements = statOf(statements);
    return figures;
}

void printFigures(const std::vector<TFigures> &all)
{
    std::printf("### The summary of requests\n\n");
    printHeader({QStringLiteral("Database"), QStringLiteral("Requests"), QStringLiteral("Pending"),
                 QStringLiteral("First opening (ms)"), QStringLiteral("Opening, median (spread) ms"),
                 QStringLiteral("Its three statements, median (spread) ms")});
    for (const TFigures &f : all)
        printLine({f.database, QString::number(f.requests), QString::number(f.pending), formatMs(f.first),
                   formatStat(f.open), formatStat(f.statements)});
    std::printf("\n");
    for (const TFigures &f : all)
        if (f.database == QLatin1String("PostgreSQL") && f.requests == kGoalRequests)
            std::printf("Goal: the summary opens in under %.0f ms at %d requests on PostgreSQL: %s ms, %s.\n",
                        kGoalMs, kGoalRequests, qPrintable(formatMs(f.open.median)),
                        f.open.median < kGoalMs ? "met" : "not met");
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchHost host(argc, argv);
    const TOptions options = parseOptions(host.arguments());

    const TDatabaseCache cache(options.cache, QStringLiteral(ZELVANO_DBINIT_PROGRAM),
                               QStringLiteral(ZELVANO_SERVER_LIBRARY));
    const bool postgres = TDatabaseCache::postgresConfigured();
    if (!postgres)
        std::fprintf(stderr, "PostgreSQL not measured: ZELVANO_PG_HOST and ZELVANO_PG_PORT are not set\n");
    std::vector<TFigures> all;
    for (int requests : options.sizes) {
        all.push_back(measure(cache.sqlite(requests), options.repetitions));
        if (postgres)
            all.push_back(measure(cache.postgres(requests), options.repetitions));
    }
    printFigures(all);
    return 0;
}
