// The request list on PostgreSQL over a slow link: the approver's host and
// the database apart by a delay each way (DelayRelay.h, a relay of this
// program's own in front of the server). At each delay:
//   the first screen and one screen of scrolling of ours (the data module's
//   request data set, as the approval form opens it) and of the floor (the
//   base query through a libpq cursor), see RequestLists.h;
//   one approval: Procesar on a pending request, the list filtered to it
//   (the session's first apart: it sets up what the later ones find ready);
//   the whole host: zelvano-host loading the module and showing the list,
//   and apart its end after that (the grid's first paint, which looks its
//   rows up, and the module's unloading).
// Each with the round trips it made and the statements it sent, counted at
// the relay; at the longest delay also by the kind of statement, which
// shows where the round trips go.
//
//   bench_latency [--repetitions R] [--delays MS,...] [--cache DIR] [--trace] [N]
//
// N requests (default 1000) in the database of bench_requests' cache
// (BenchDatabase.h; ZELVANO_PG_DATABASE instead when set); R repetitions
// of each figure at each delay (default 5); delays in milliseconds each way
// (default 0,1,10). The approvals decide requests that this program appends
// to the database and makes pending, so it is given a database that may
// change (scripts/bench gives it one made for the run). With --trace each
// statement is printed on standard error as it passes the relay. The figures
// go to standard output as Markdown tables, progress to standard error.

#include "BenchDatabase.h"
#include "BenchHost.h"
#include "BenchSupport.h"
#include "DelayRelay.h"
#include "HostRun.h"
#include "RequestLists.h"

#include "DZelvano.h"
#include "UZelvano.h"

#include "Exception.h"
#include "SClientDataSet.h"
#include "TBulkGenerator.h"
#include "TField.h"
#include "TZelvanoServer.h"

#include <QElapsedTimer>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

namespace {

struct TOptions
{
    int requests = 1000;
    int repetitions = 5;
    std::vector<int> delaysMs{0, 1, 10};
    QString cache = QStringLiteral(ZELVANO_BENCH_CACHE);
    bool trace = false;
};

// Timings of one thing at one delay, with what the last of them cost.
struct TMeasured
{
    std::vector<double> ms;
    std::vector<int> roundTrips, statements;
    TRelayCounts last;

    void add(double elapsed, const TRelayCounts &counts)
    {
        ms.push_back(elapsed);
        roundTrips.push_back(counts.roundTrips());
        statements.push_back(counts.statements());
        last = counts;
    }
};

struct TDelayFigures
{
    int delayMs = 0;
    TMeasured oursFirst, oursScroll, floorFirst, floorScroll;
    // The session's first approval sets up what the later ones find ready.
    TMeasured firstApproval, approval;
    // The host up to its report that the list is shown, and its unloading
    // of the module and end after it.
    TMeasured host, hostEnd;
};

[[noreturn]] void usage()
{
    benchFail(QStringLiteral("usage: bench_latency [--repetitions R] [--delays MS,...] [--cache DIR] [--trace] [N]"));
}

TOptions parseOptions(const QStringList &arguments)
{
    TOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--repetitions") && hasValue) {
            options.repetitions = numberOption(arguments[++i], 1, usage);
        } else if (a == QLatin1String("--delays") && hasValue) {
            options.delaysMs.clear();
            for (const QString &delay : arguments[++i].split(u','))
                options.delaysMs.push_back(numberOption(delay, 0, usage));
        } else if (a == QLatin1String("--cache") && hasValue) {
            options.cache = arguments[++i];
        } else if (a == QLatin1String("--trace")) {
            options.trace = true;
        } else if (!a.startsWith(QLatin1String("--"))) {
            options.requests = numberOption(a, 1, usage);
        } else {
            usage();
        }
    }
    return options;
}

// The database as the host sees it through the relay.
TBenchDatabase through(const TBenchDatabase &database, const TDelayRelay &relay)
{
    TBenchDatabase via = database;
    via.location.host = QStringLiteral("127.0.0.1");
    via.location.port = relay.port();
    return via;
}

// Appends count requests and makes them pending, as an approver finds them;
// returns their case numbers.
std::vector<int> pendingRequests(const TBenchDatabase &database, int count)
{
    const int first = TBulkGenerator::generate(database.location, count, 1);
    TZelvanoServer server(database.location, 1);
    QVariantList statement{QStringLiteral("UPDATE NM_TERET SET EST_SOLI = 'P' WHERE COD_EMPR = 1 AND CAS_CONT >= :C"),
                           first};
    QVariantList args{QVariant(statement), QVariant(), QString()};
    if (server.Invoke(QStringLiteral("EjecutarSQL"), args).toInt() == 1)
        benchFail(QStringLiteral("cannot make the requests pending: %1").arg(args[2].toString()));
    std::vector<int> cases;
    for (int i = 0; i < count; ++i)
        cases.push_back(first + i);
    return cases;
}

template <typename F>
double timed(F &&action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return elapsedMs(timer);
}

// First screen and scrolling of one list, counted apart; the close is
// neither's.
void measureList(TRequestList &list, TDelayRelay &relay, TMeasured &first, TMeasured &scroll)
{
    relay.takeCounts();
    const double firstMs = timed([&] { list.showFirstScreen(); });
    first.add(firstMs, relay.takeCounts());
    const double scrollMs = timed([&] { list.scrollOneScreen(); });
    scroll.add(scrollMs, relay.takeCounts());
    list.close();
}

// Procesar approving request caso, the form's list filtered to it first.
void measureApproval(int caseNumber, TDelayRelay &relay, TMeasured &into)
{
    FrmZelvano->Requery(QStringLiteral("A.CAS_CONT = :P_BENCH_CASO"), {{QStringLiteral("P_BENCH_CASO"), QVariant(caseNumber)}});
    if (DtmZelvano->QryNmTeretCAS_CONT->AsInteger() != caseNumber || DtmZelvano->QryNmTeretEST_SOLI->AsString() != QLatin1String("P"))
        benchFail(QStringLiteral("request %1 is not listed as pending").arg(caseNumber));
    relay.takeCounts();
    const double ms = timed([] {
        try {
            DtmZelvano->Procesar(QStringLiteral("A"));
        } catch (const std::exception &e) {
            benchFail(QStringLiteral("Procesar: %1").arg(exceptionMessage(e)));
        }
    });
    into.add(ms, relay.takeCounts());
    if (DtmZelvano->QryNmTeretEST_SOLI->AsString() != QLatin1String("A"))
        benchFail(QStringLiteral("request %1 was not approved").arg(caseNumber));
    // Closed here, so that the next first screen opens a closed list as in
    // the other repetitions.
    DtmZelvano->QryNmTeret->Close();
}

TDelayFigures measureDelay(int delayMs, const TBenchDatabase &database, const TListSource &source,
                           std::vector<int> &pending, const TOptions &options)
{
    std::fprintf(stderr, "PostgreSQL through a link of %d ms each way\n", delayMs);
    TDelayFigures figures;
    figures.delayMs = delayMs;
    TDelayRelay relay(database.location.host, database.location.port, std::chrono::milliseconds(delayMs), options.trace);
    const TBenchDatabase via = through(database, relay);
    pointHostAt(via);
    {
        const std::unique_ptr<TRequestList> ours = makeRequestList(TListKind::Module, via, source);
        const std::unique_ptr<TRequestList> floor = makeRequestList(TListKind::Floor, via, source);
        // A first open of each, not counted, as bench_requests does.
        for (TRequestList *list : {ours.get(), floor.get()}) {
            list->showFirstScreen();
            list->close();
        }
        for (int run = 0; run < options.repetitions; ++run) {
            measureList(*ours, relay, figures.oursFirst, figures.oursScroll);
            measureList(*floor, relay, figures.floorFirst, figures.floorScroll);
            measureApproval(pending.back(), relay, run == 0 ? figures.firstApproval : figures.approval);
            pending.pop_back();
            std::fprintf(stderr, "  list and approval, repetition %d of %d\n", run + 1, options.repetitions);
        }
    }
    for (int run = 0; run < options.repetitions; ++run) {
        relay.takeCounts();
        TRelayCounts untilShown;
        QElapsedTimer end;
        const double ms = hostLoadMs(QStringLiteral(ZELVANO_HOST_PROGRAM), via, [&] {
            untilShown = relay.takeCounts();
            end.start();
        });
        figures.host.add(ms, untilShown);
        figures.hostEnd.add(elapsedMs(end), relay.takeCounts());
        std::fprintf(stderr, "  whole host, repetition %d of %d\n", run + 1, options.repetitions);
    }
    return figures;
}

// --- The tables -------------------------------------------------------------

// A count that should not change from one repetition to the next: the
// median, and the range when it did change.
QString countText(const std::vector<int> &counts)
{
    if (counts.empty())
        return QStringLiteral("-");
    std::vector<double> values(counts.begin(), counts.end());
    const TStat s = statOf(values);
    const QString text = QString::number(s.median, 'f', 0);
    return s.fastest == s.slowest ? text
                                  : QStringLiteral("%1 (%2-%3)").arg(text).arg(s.fastest, 0, 'f', 0).arg(s.slowest, 0, 'f', 0);
}

QString delayText(int delayMs)
{
    return QStringLiteral("%1 ms").arg(delayMs);
}

void printListTable(const std::vector<TDelayFigures> &delays, int requests)
{
    std::printf("\nRequest list on PostgreSQL (%d requests) through a link with a delay each way, ms: median "
                "(spread); round trips and statements as the relay counted them.\n\n", requests);
    printHeader({QStringLiteral("Delay each way"), QStringLiteral("List"), QStringLiteral("First screen"),
                 QStringLiteral("Round trips"), QStringLiteral("Statements"), QStringLiteral("Scroll one screen"),
                 QStringLiteral("Round trips"), QStringLiteral("Statements")});
    for (const TDelayFigures &d : delays)
        for (const auto &[title, first, scroll] :
             {std::tuple{QStringLiteral("ours: request data set"), &d.oursFirst, &d.oursScroll},
              std::tuple{QStringLiteral("floor: libpq cursor"), &d.floorFirst, &d.floorScroll}})
            printLine({delayText(d.delayMs), title, formatStat(statOf(first->ms)), countText(first->roundTrips),
                       countText(first->statements), formatStat(statOf(scroll->ms)), countText(scroll->roundTrips),
                       countText(scroll->statements)});
}

void printApprovalTable(const std::vector<TDelayFigures> &delays)
{
    std::printf("\nOne approval (Procesar on a pending request, the list filtered to it), ms: the session's first, "
                "and the median (spread) of the later ones.\n\n");
    printHeader({QStringLiteral("Delay each way"), QStringLiteral("First Procesar"), QStringLiteral("Round trips"),
                 QStringLiteral("Statements"), QStringLiteral("Later Procesar"), QStringLiteral("Round trips"),
                 QStringLiteral("Statements")});
    for (const TDelayFigures &d : delays)
        printLine({delayText(d.delayMs), formatStat(statOf(d.firstApproval.ms)), countText(d.firstApproval.roundTrips),
                   countText(d.firstApproval.statements), formatStat(statOf(d.approval.ms)),
                   countText(d.approval.roundTrips), countText(d.approval.statements)});
}

void printHostTable(const std::vector<TDelayFigures> &delays)
{
    std::printf("\nWhole host (zelvano-host: start, load the module, show the list), ms: median (spread), the extra "
                "time against the first delay's; then the host's unloading of the module and its end, after the "
                "list is shown.\n\n");
    printHeader({QStringLiteral("Delay each way"), QStringLiteral("Load and list"),
                 QStringLiteral("More than at %1").arg(delayText(delays.front().delayMs)), QStringLiteral("Connections"),
                 QStringLiteral("Round trips"), QStringLiteral("Statements"), QStringLiteral("Unload and end"),
                 QStringLiteral("Round trips"), QStringLiteral("Statements")});
    const double base = median(delays.front().host.ms);
    for (const TDelayFigures &d : delays)
        printLine({delayText(d.delayMs), formatStat(statOf(d.host.ms)), formatMs(median(d.host.ms) - base),
                   QString::number(d.host.last.connections), countText(d.host.roundTrips), countText(d.host.statements),
                   formatStat(statOf(d.hostEnd.ms)), countText(d.hostEnd.roundTrips), countText(d.hostEnd.statements)});
}

// Where the round trips go: by the kind of the statement each answers.
void printKindTable(const TDelayFigures &d)
{
    std::printf("\nWhere the round trips go at %d ms each way, by the kind of statement the client sent last (the "
                "last repetition of each): statements / round trips.\n\n", d.delayMs);
    const std::vector<std::pair<QString, const TRelayCounts *>> columns{
        {QStringLiteral("Whole host: load and list"), &d.host.last},
        {QStringLiteral("Whole host: unload and end"), &d.hostEnd.last},
        {QStringLiteral("First screen"), &d.oursFirst.last},
        {QStringLiteral("Scroll one screen"), &d.oursScroll.last},
        {QStringLiteral("First Procesar"), &d.firstApproval.last},
        {QStringLiteral("Later Procesar"), &d.approval.last}};
    std::set<QString> kinds;
    QStringList header{QStringLiteral("Kind")};
    for (const auto &[title, counts] : columns) {
        header << title;
        for (const auto &[kind, count] : counts->byKind)
            kinds.insert(kind);
    }
    printHeader(header);
    const auto cell = [](const TRelayCounts &counts, const QString &kind) {
        const auto found = counts.byKind.find(kind);
        return found == counts.byKind.end() ? QStringLiteral("-")
                                            : QStringLiteral("%1 / %2").arg(found->second.statements).arg(found->second.roundTrips);
    };
    for (const QString &kind : kinds) {
        QStringList line{kind};
        for (const auto &[title, counts] : columns)
            line << cell(*counts, kind);
        printLine(line);
    }
    QStringList total{QStringLiteral("all")};
    for (const auto &[title, counts] : columns)
        total << QStringLiteral("%1 / %2").arg(counts->statements()).arg(counts->roundTrips());
    printLine(total);
}

// The goals for a slow link: the first screen within four round trips'
// time plus the floor's own work (its first screen next to the server), and
// the whole host, to its end, within a second of the same next to the server.
void printGoals(const std::vector<TDelayFigures> &delays)
{
    const TDelayFigures &nearest = delays.front(), &farthest = delays.back();
    if (&nearest == &farthest)
        return;
    const double firstLimit = 4 * 2 * farthest.delayMs + median(nearest.floorFirst.ms);
    const double ours = median(farthest.oursFirst.ms);
    // To the host's end: it reports the list shown before the grid's first
    // paint, which looks its rows up.
    const auto whole = [](const TDelayFigures &d) { return median(d.host.ms) + median(d.hostEnd.ms); };
    const double hostMore = whole(farthest) - whole(nearest);
    std::printf("\nGoals at %d ms each way.\n\n", farthest.delayMs);
    printHeader({QStringLiteral("Goal"), QStringLiteral("Measured"), QStringLiteral("Target"), QStringLiteral("Met")});
    const auto met = [](double measured, double limit) {
        return measured <= limit ? QStringLiteral("met") : QStringLiteral("**not met**");
    };
    printLine({QStringLiteral("First screen: 4 round trips plus the floor's first screen at %1")
                   .arg(delayText(nearest.delayMs)),
               formatMs(ours) + QStringLiteral(" ms"), QStringLiteral("<= ") + formatMs(firstLimit) + QStringLiteral(" ms"),
               met(ours, firstLimit)});
    printLine({QStringLiteral("Whole host to its end, more than at %1").arg(delayText(nearest.delayMs)),
               formatMs(hostMore) + QStringLiteral(" ms"), QStringLiteral("<= 1000 ms"), met(hostMore, 1000)});
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchHost host(argc, argv);
    const TOptions options = parseOptions(host.arguments());
    if (!TDatabaseCache::postgresConfigured())
        benchFail(QStringLiteral("ZELVANO_PG_HOST and ZELVANO_PG_PORT name no PostgreSQL server"));

    const TDatabaseCache cache(options.cache, QStringLiteral(ZELVANO_DBINIT_PROGRAM),
                               QStringLiteral(ZELVANO_SERVER_LIBRARY));
    const TBenchDatabase database = cache.postgres(options.requests);
    const TListSource source = readListSource(database);
    std::vector<int> pending = pendingRequests(database, options.repetitions * int(options.delaysMs.size()));

    std::vector<TDelayFigures> delays;
    for (int delayMs : options.delaysMs)
        delays.push_back(measureDelay(delayMs, database, source, pending, options));

    std::printf("Request list, approval and whole host over a slow link: a relay in front of the PostgreSQL server "
                "holds each chunk for the delay in each direction; %d repetitions at each delay.\n",
                options.repetitions);
    printListTable(delays, options.requests);
    printApprovalTable(delays);
    printHostTable(delays);
    printKindTable(delays.back());
    printGoals(delays);
    if (!database.note.isEmpty())
        std::printf("\nNote: %s.\n", qPrintable(database.note));
    return 0;
}
