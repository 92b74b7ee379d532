// The request list's cost, side by side with what it is measured against, on
// SQLite and PostgreSQL, for each number of requests N:
//   ours      the data module's request data set, opened as the approval
//             form opens it (the master form's re-query), what its
//             calculated fields look up read with each packet;
//   packets   the form's base query in a remote data set, same packet size;
//   floor     the base query through sqlite3 or libpq (a server-side cursor);
//   model     QSqlQueryModel on the base query.
// For each: the first screen (open and the display text of 25 rows, every
// column), scrolling one screen (the next 25), the jump to the last row (and
// its screen), and the peak memory of all three, measured in a process of its
// own for each list so that one list's peak hides no other's. The
// repetitions are interleaved: each repetition measures every list once. The
// whole host is timed too: zelvano-host loading the module and showing the
// list, wall time.
//
//   bench_requests [--sqlite-only] [--no-host] [--repetitions R] [--cache DIR] [N ...]
//
// N defaults to 1000 100000 1000000. Repetitions follow N (fewer for the slow
// cases, see repetitionsFor) unless R is given. The databases are built with
// zelvano-dbinit --seed --bulk N and kept in DIR (default: bench-data in the
// build folder) for the next run; PostgreSQL is measured when ZELVANO_PG_HOST
// and ZELVANO_PG_PORT name a server (see BenchDatabase.h), and scripts/bench
// starts one. The figures go to standard output as Markdown tables, with the
// ratios of the performance goals, each marked met or not; progress goes to
// standard error.
//
//   bench_requests --memory LIST sqlite|postgres N [--cache DIR]
//
// is the process of its own for one list: it prints the peak above its start,
// the time of the jump to the last row, the rows it found and what stays
// resident above the start once the list is closed after it.

#include "BenchDatabase.h"
#include "BenchHost.h"
#include "BenchSupport.h"
#include "HostRun.h"
#include "RequestLists.h"


#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <vector>

namespace {

struct TOptions
{
    std::vector<int> sizes{1000, 100000, 1000000};
    bool sqliteOnly = false;
    bool host = true;
    int repetitions = 0;   // 0: as repetitionsFor says
    QString cache = QStringLiteral(ZELVANO_BENCH_CACHE);
    // The process of its own for one list's memory.
    bool memoryRun = false;
    TListKind memoryList = TListKind::Module;
    bool memoryOnPostgres = false;
};

struct TRepetitions
{
    int screens = 0;   // first screen and scrolling
    int jumps = 0;     // the jump to the last row; one of them in the memory run
    int hosts = 0;     // the whole host
};

struct TListFigures
{
    std::vector<double> first, scroll, last;
    qint64 peakBytes = -1;
    qint64 keptBytes = -1;   // resident above the start once the list is closed
    int rows = -1;   // as the jump to the last row found them
};

struct TCaseFigures
{
    TBenchDatabase database;
    TRepetitions repetitions;
    std::map<TListKind, TListFigures> lists;
    std::vector<double> host;
    double tableBytesPerRequest = 0;   // SQLite only: the tables' pages
    double fileBytesPerRequest = 0;    // SQLite only: the whole file
};

// The jump to the last row fetches every row: at a million requests it takes
// seconds to tens of seconds, and is measured once, in the memory run.
TRepetitions repetitionsFor(int requests, int given)
{
    if (given > 0)
        return {given, given, given};
    if (requests >= 1000000)
        return {3, 1, 1};
    if (requests >= 100000)
        return {5, 3, 3};
    return {7, 5, 5};
}

[[noreturn]] void usage()
{
    benchFail(QStringLiteral("usage: bench_requests [--sqlite-only] [--no-host] [--repetitions R] [--cache DIR] [N ...]"));
}

TOptions parseOptions(const QStringList &arguments)
{
    TOptions options;
    std::vector<int> sizes;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--sqlite-only")) {
            options.sqliteOnly = true;
        } else if (a == QLatin1String("--no-host")) {
            options.host = false;
        } else if (a == QLatin1String("--repetitions") && hasValue) {
            options.repetitions = numberOption(arguments[++i], 1, usage);
        } else if (a == QLatin1String("--cache") && hasValue) {
            options.cache = arguments[++i];
        } else if (a == QLatin1String("--memory") && i + 3 < arguments.size()) {
            const std::optional<TListKind> list = listNamed(arguments[++i]);
            const QString database = arguments[++i];
            if (!list || (database != QLatin1String("sqlite") && database != QLatin1String("postgres")))
                usage();
            options.memoryRun = true;
            options.memoryList = *list;
            options.memoryOnPostgres = database == QLatin1String("postgres");
            sizes.push_back(numberOption(arguments[++i], 1, usage));
        } else if (!a.startsWith(QLatin1String("--"))) {
            sizes.push_back(numberOption(a, 1, usage));
        } else {
            usage();
        }
    }
    std::sort(sizes.begin(), sizes.end());
    if (!sizes.empty())
        options.sizes = sizes;
    return options;
}

TDatabaseCache databaseCache(const TOptions &options)
{
    return TDatabaseCache(options.cache, QStringLiteral(ZELVANO_DBINIT_PROGRAM), QStringLiteral(ZELVANO_SERVER_LIBRARY));
}

// One repetition of one list: first screen, scrolling, and the jump when asked.
void measureOnce(TRequestList &list, TListFigures &figures, bool jump)
{
    QElapsedTimer timer;
    timer.start();
    list.showFirstScreen();
    figures.first.push_back(elapsedMs(timer));
    timer.restart();
    list.scrollOneScreen();
    figures.scroll.push_back(elapsedMs(timer));
    if (jump) {
        timer.restart();
        figures.rows = list.showLastScreen();
        figures.last.push_back(elapsedMs(timer));
    }
    list.close();
    // What the list freed goes back to the system before the next list is
    // timed. glibc keeps small freed blocks apart and gathers them all at the
    // next large allocation: after QSqlQueryModel's jump (a record of
    // QVariants per row) that took about 100 ms at 10^5 requests, in the
    // first screen of whichever list came next.
    malloc_trim(0);
}

// The memory run: the list made, then its first screen, scrolling and the
// jump; prints the peak above the start, the jump's time and the rows it found.
int runMemory(const TOptions &options)
{
    const TDatabaseCache cache = databaseCache(options);
    const int requests = options.sizes.front();
    const TBenchDatabase database = options.memoryOnPostgres ? cache.postgres(requests) : cache.sqlite(requests);
    const TListSource source = readListSource(database);
    pointHostAt(database);
    const std::unique_ptr<TRequestList> list = makeRequestList(options.memoryList, database, source);
    // Making the list opened the request list once: what that freed goes back
    // to the system, so the peak counts what the measured open allocates.
    malloc_trim(0);
    resetPeakResident();
    const qint64 start = residentBytes();
    list->showFirstScreen();
    list->scrollOneScreen();
    QElapsedTimer timer;
    timer.start();
    const int rows = list->showLastScreen();
    const double jumpMs = elapsedMs(timer);
    const qint64 peak = peakResidentBytes() - start;
    list->close();
    std::printf("%lld %.3f %d %lld\n", peak, jumpMs, rows, residentBytes() - start);
    return 0;
}

// Runs the memory run of one list and adds its figures.
void measureMemory(TListKind kind, const TCaseFigures &figures, const TOptions &options, TListFigures &into)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const bool postgres = figures.database.location.kind == TDbDriver::Postgres;
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--memory"), listName(kind), postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
               QString::number(figures.database.requests), QStringLiteral("--cache"), options.cache});
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        benchFail(QStringLiteral("the memory run of %1 failed").arg(listName(kind)));
    const QList<QByteArray> words = run.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 4)
        benchFail(QStringLiteral("the memory run of %1 printed no figures").arg(listName(kind)));
    into.peakBytes = words[0].toLongLong();
    into.keptBytes = words[3].toLongLong();
    into.last.push_back(words[1].toDouble());
    into.rows = words[2].toInt();
}

TCaseFigures measureCase(const TBenchDatabase &database, const TOptions &options)
{
    TCaseFigures figures{database, repetitionsFor(database.requests, options.repetitions), {}, {}, 0, 0};
    if (database.location.kind == TDbDriver::Sqlite) {
        figures.tableBytesPerRequest = TDatabaseCache::requestBytesInFile(database.location.file);
        figures.fileBytesPerRequest = double(QFileInfo(database.location.file).size()) / database.requests;
    }
    std::fprintf(stderr, "%s, %d requests\n", qPrintable(database.title), database.requests);

    const TListSource source = readListSource(database);
    pointHostAt(database);
    std::map<TListKind, std::unique_ptr<TRequestList>> lists;
    for (TListKind kind : kListKinds)
        lists[kind] = makeRequestList(kind, database, source);
    // A first open of each, not counted: libraries, statements and the
    // database's pages are then where every repetition finds them.
    for (const auto &[kind, list] : lists) {
        list->showFirstScreen();
        list->close();
    }
    const TRepetitions &r = figures.repetitions;
    for (int run = 0; run < r.screens; ++run) {
        for (TListKind kind : kListKinds)
            measureOnce(*lists[kind], figures.lists[kind], run < r.jumps - 1);
        if (options.host && run < r.hosts)
            figures.host.push_back(hostLoadMs(QStringLiteral(ZELVANO_HOST_PROGRAM), database));
        std::fprintf(stderr, "  repetition %d of %d\n", run + 1, r.screens);
    }
    lists.clear();
    for (TListKind kind : kListKinds)
        measureMemory(kind, figures, options, figures.lists[kind]);
    return figures;
}

// --- The tables -------------------------------------------------------------

QString megabytes(qint64 bytes)
{
    return bytes < 0 ? QStringLiteral("-") : QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

QString ratioText(double ratio)
{
    return QString::number(ratio, 'f', ratio < 10 ? 2 : 1);
}

void printListTable(const std::vector<TCaseFigures> &cases)
{
    std::printf("\nRequest list, ms: median (spread = slowest - fastest); peak = the list's process at its peak "
                "(first screen, scrolling and the jump) above its start; kept = the same once the list is closed "
                "after the jump.\n\n");
    printHeader({QStringLiteral("Database"), QStringLiteral("Requests"), QStringLiteral("List"),
                 QStringLiteral("First screen"), QStringLiteral("Scroll one screen"), QStringLiteral("Jump to last row"),
                 QStringLiteral("Peak MB"), QStringLiteral("Kept MB"), QStringLiteral("Rows")});
    for (const TCaseFigures &c : cases)
        for (const auto &[kind, f] : c.lists)
            printLine({c.database.title, QString::number(c.database.requests), listTitle(kind, c.database),
                       formatStat(statOf(f.first)), formatStat(statOf(f.scroll)), formatStat(statOf(f.last)),
                       megabytes(f.peakBytes), megabytes(f.keptBytes), QString::number(f.rows)});
}

void printHostTable(const std::vector<TCaseFigures> &cases)
{
    std::printf("\nWhole host (zelvano-host: start, load the module, show the list), wall time in ms.\n\n");
    printHeader({QStringLiteral("Database"), QStringLiteral("Requests"), QStringLiteral("Load and list")});
    for (const TCaseFigures &c : cases)
        printLine({c.database.title, QString::number(c.database.requests), formatStat(statOf(c.host))});
}

// Bytes the fetched rows took, per request, against the tables' bytes in the file.
double memoryRatio(const TCaseFigures &c)
{
    return double(c.lists.at(TListKind::Module).peakBytes) / c.database.requests / c.tableBytesPerRequest;
}

// Ours' jump against QSqlQueryModel's whole fetch: its open and its jump (on
// PostgreSQL the open already holds every row).
double jumpRatio(const TCaseFigures &c)
{
    const TListFigures &model = c.lists.at(TListKind::QueryModel);
    return median(c.lists.at(TListKind::Module).last) / (median(model.first) + median(model.last));
}

void printRatioTable(const std::vector<TCaseFigures> &cases)
{
    std::printf("\nRatios of medians (ours against the others; memory: ours' peak per request against the "
                "SQLite file's table pages per request, indexes left out).\n\n");
    printHeader({QStringLiteral("Database"), QStringLiteral("Requests"), QStringLiteral("First screen: ours / floor"),
                 QStringLiteral("ours / QSqlQueryModel"), QStringLiteral("ours / packets"),
                 QStringLiteral("Jump: ours / QSqlQueryModel's open and fetch of all"), QStringLiteral("Memory: rows / file"),
                 QStringLiteral("Bytes per request: ours' peak, tables, whole file")});
    for (const TCaseFigures &c : cases) {
        const auto first = [&c](TListKind kind) { return median(c.lists.at(kind).first); };
        const double ours = first(TListKind::Module);
        const bool sqlite = c.database.location.kind == TDbDriver::Sqlite;
        printLine({c.database.title, QString::number(c.database.requests), ratioText(ours / first(TListKind::Floor)),
                   ratioText(ours / first(TListKind::QueryModel)), ratioText(ours / first(TListKind::Packets)),
                   ratioText(jumpRatio(c)),
                   sqlite ? ratioText(memoryRatio(c)) : QStringLiteral("-"),
                   sqlite ? QStringLiteral("%1, %2, %3")
                                .arg(double(c.lists.at(TListKind::Module).peakBytes) / c.database.requests, 0, 'f', 0)
                                .arg(c.tableBytesPerRequest, 0, 'f', 0)
                                .arg(c.fileBytesPerRequest, 0, 'f', 0)
                          : QStringLiteral("-")});
    }
}

struct TGoal
{
    QString name;
    double measured;
    double limit;
    QString unit;   // "x" for a ratio, "ms"
    QString invalid = {};   // why the figure measures something else
};

const TCaseFigures *findCase(const std::vector<TCaseFigures> &cases, TDbDriver::Kind kind, int requests)
{
    for (const TCaseFigures &c : cases)
        if (c.database.location.kind == kind && c.database.requests == requests)
            return &c;
    return nullptr;
}

// The lists of the base query read the same rows, and ours reads as many on
// PostgreSQL as on SQLite. What differs is told, as the figures of a list
// that holds other rows measure something else; empty when nothing does.
QString rowsProblem(const TCaseFigures &c, const std::vector<TCaseFigures> &cases)
{
    const int rows = c.lists.at(TListKind::Floor).rows;
    QStringList differing;
    for (const auto &[kind, f] : c.lists)
        if (kind != TListKind::Module && f.rows != rows)
            differing << QStringLiteral("%1 holds %2 rows, the floor %3").arg(listTitle(kind, c.database)).arg(f.rows).arg(rows);
    const TCaseFigures *sqlite = findCase(cases, TDbDriver::Sqlite, c.database.requests);
    const int ours = c.lists.at(TListKind::Module).rows;
    if (c.database.location.kind == TDbDriver::Postgres && sqlite && sqlite->lists.at(TListKind::Module).rows != ours)
        differing << QStringLiteral("ours holds %1 rows, on SQLite %2").arg(ours).arg(sqlite->lists.at(TListKind::Module).rows);
    return differing.isEmpty() ? QString()
                               : QStringLiteral("**the lists do not hold the rows they should**: %1")
                                     .arg(differing.join(QStringLiteral("; ")));
}

std::vector<const TCaseFigures *> casesOf(const std::vector<TCaseFigures> &cases, TDbDriver::Kind kind)
{
    std::vector<const TCaseFigures *> found;
    for (const TCaseFigures &c : cases)
        if (c.database.location.kind == kind)
            found.push_back(&c);
    return found;
}

// The cases a goal set for "10^5 and 10^6" is checked on: those of 100000
// requests or more, or the largest when there is none.
std::vector<const TCaseFigures *> largeCases(const std::vector<const TCaseFigures *> &cases)
{
    std::vector<const TCaseFigures *> large;
    for (const TCaseFigures *c : cases)
        if (c->database.requests >= 100000)
            large.push_back(c);
    if (large.empty() && !cases.empty())
        large.push_back(cases.back());
    return large;
}

double firstScreen(const TCaseFigures &c, TListKind kind)
{
    return median(c.lists.at(kind).first);
}


void addPostgresGoals(const std::vector<TCaseFigures> &cases, std::vector<TGoal> &goals)
{
    const std::vector<const TCaseFigures *> pg = casesOf(cases, TDbDriver::Postgres);
    for (const TCaseFigures *c : largeCases(pg))
        goals.push_back({QStringLiteral("PostgreSQL first screen / libpq floor, %1 requests").arg(c->database.requests),
                         firstScreen(*c, TListKind::Module) / firstScreen(*c, TListKind::Floor), 5, QStringLiteral("x")});
    for (const TCaseFigures *c : pg)
        if (c != pg.front())
            goals.push_back({QStringLiteral("PostgreSQL first screen, %1 / %2 requests")
                                 .arg(c->database.requests).arg(pg.front()->database.requests),
                             firstScreen(*c, TListKind::Module) / firstScreen(*pg.front(), TListKind::Module), 1.5,
                             QStringLiteral("x")});
    for (const TCaseFigures *c : pg) {
        const TCaseFigures *sqlite = findCase(cases, TDbDriver::Sqlite, c->database.requests);
        if (sqlite && !c->host.empty() && !sqlite->host.empty())
            goals.push_back({QStringLiteral("Whole host, PostgreSQL / SQLite, %1 requests").arg(c->database.requests),
                             median(c->host) / median(sqlite->host), 1.5, QStringLiteral("x")});
    }
}

void addSqliteGoals(const std::vector<TCaseFigures> &cases, std::vector<TGoal> &goals)
{
    const std::vector<const TCaseFigures *> sqlite = casesOf(cases, TDbDriver::Sqlite);
    for (const TCaseFigures *c : sqlite) {
        const double ours = firstScreen(*c, TListKind::Module);
        goals.push_back({QStringLiteral("SQLite first screen / sqlite3 floor, %1 requests").arg(c->database.requests),
                         ours / firstScreen(*c, TListKind::Floor), 3, QStringLiteral("x")});
        goals.push_back({QStringLiteral("SQLite first screen / QSqlQueryModel, %1 requests").arg(c->database.requests),
                         ours / firstScreen(*c, TListKind::QueryModel), 0.8, QStringLiteral("x")});
    }
    for (const TCaseFigures *c : largeCases(sqlite))
        goals.push_back({QStringLiteral("Memory of fetched rows / their tables in the SQLite file, %1 requests")
                             .arg(c->database.requests),
                         memoryRatio(*c), 2, QStringLiteral("x"), rowsProblem(*c, cases)});
}

void addScrollAndJumpGoals(const std::vector<TCaseFigures> &cases, std::vector<TGoal> &goals)
{
    for (const TCaseFigures &c : cases) {
        const bool sqlite = c.database.location.kind == TDbDriver::Sqlite;
        goals.push_back({QStringLiteral("%1 scrolling one screen, %2 requests").arg(c.database.title).arg(c.database.requests),
                         median(c.lists.at(TListKind::Module).scroll), sqlite ? 0.3 : 3, QStringLiteral("ms")});
    }
    for (TDbDriver::Kind kind : {TDbDriver::Sqlite, TDbDriver::Postgres}) {
        const TCaseFigures *c = findCase(cases, kind, 100000);
        const std::vector<const TCaseFigures *> all = casesOf(cases, kind);
        if (!c && !all.empty())
            c = all.back();
        if (c)
            goals.push_back({QStringLiteral("%1 jump to the last row / QSqlQueryModel opening and fetching all, %2 requests")
                                 .arg(c->database.title).arg(c->database.requests),
                             jumpRatio(*c), 0.8, QStringLiteral("x"), rowsProblem(*c, cases)});
    }
}

void printGoals(const std::vector<TCaseFigures> &cases)
{
    std::vector<TGoal> goals;
    addPostgresGoals(cases, goals);
    addSqliteGoals(cases, goals);
    addScrollAndJumpGoals(cases, goals);
    std::printf("\nGoals (Procesar's is bench_approval's).\n\n");
    printHeader({QStringLiteral("Goal"), QStringLiteral("Measured"), QStringLiteral("Target"), QStringLiteral("Met")});
    for (const TGoal &g : goals) {
        const QString measured = g.unit == QLatin1String("ms") ? formatMs(g.measured) + QStringLiteral(" ms")
                                                                : ratioText(g.measured) + QStringLiteral(" x");
        const QString limit = g.unit == QLatin1String("ms") ? formatMs(g.limit) + QStringLiteral(" ms")
                                                             : ratioText(g.limit) + QStringLiteral(" x");
        const QString met = !g.invalid.isEmpty()       ? QStringLiteral("not comparable: %1").arg(g.invalid)
                            : g.measured <= g.limit ? QStringLiteral("met")
                                                    : QStringLiteral("**not met**");
        printLine({g.name, measured, QStringLiteral("<= ") + limit, met});
    }
}

void printNotes(const std::vector<TCaseFigures> &cases)
{
    for (const TCaseFigures &c : cases)
        for (const QString &note : {c.database.note, rowsProblem(c, cases)})
            if (!note.isEmpty())
                std::printf("\nNote: %s, %d requests: %s.\n", qPrintable(c.database.title), c.database.requests,
                            qPrintable(note));
}

void printRepetitions(const std::vector<TCaseFigures> &cases)
{
    std::printf("\nRepetitions (interleaved: each one measures every list once):");
    std::map<int, TRepetitions> bySize;
    for (const TCaseFigures &c : cases)
        bySize[c.database.requests] = c.repetitions;
    for (const auto &[requests, r] : bySize)
        std::printf(" %d requests: first screen and scrolling %d, jump to the last row %d (one of them in the memory "
                    "run), whole host %d;", requests, r.screens, r.jumps, r.hosts);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchHost host(argc, argv);
    const TOptions options = parseOptions(host.arguments());

    if (options.memoryRun)
        return runMemory(options);

    const TDatabaseCache cache = databaseCache(options);
    const bool postgres = !options.sqliteOnly && TDatabaseCache::postgresConfigured();
    if (!postgres)
        std::fprintf(stderr, "PostgreSQL not measured: %s\n",
                     options.sqliteOnly ? "--sqlite-only" : "ZELVANO_PG_HOST and ZELVANO_PG_PORT are not set");
    std::vector<TCaseFigures> cases;
    for (int requests : options.sizes) {
        cases.push_back(measureCase(cache.sqlite(requests), options));
        if (postgres)
            cases.push_back(measureCase(cache.postgres(requests), options));
    }
    printListTable(cases);
    if (options.host)
        printHostTable(cases);
    printRatioTable(cases);
    printGoals(cases);
    printNotes(cases);
    printRepetitions(cases);
    return 0;
}
