// Opening the request list: the request data set with its calculated fields
// (looked up per row as rows are shown) against the base query, which
// computes the same six values on the server in one statement. Both read the
// same first screen of rows and columns from a SQLite database of N requests.
//
//   bench_requests [N ...]      (default 1000 10000 100000)
//
// Prints, per N, the median and spread of: open + first screen, scrolling one
// screen, and two references through the base query: in packets of the same
// size (like for like), and opened whole, as a data set without packets
// opens; plus the provider calls of the first screen.

#include "DZelvano.h"
#include "UZelvano.h"

#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TBulkGenerator.h"
#include "TDatabaseLocation.h"
#include "TField.h"
#include "TZelvanoDatabase.h"
#include "TZelvanoServer.h"
#include "VZelvanoServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kScreenRows = 25;
constexpr int kRepetitions = 7;

struct Sample
{
    std::vector<double> openMs, scrollMs, baseMs, wholeMs;
    int firstScreenCalls = 0;
};

// Reads what a grid shows for rows [first, first + count): every field's display text.
void readScreen(SClientDataSet *dataSet, int first, int count)
{
    const QList<TField *> fields = dataSet->Fields();
    for (int recNo = first; recNo < first + count; ++recNo)
        for (const TField *field : fields)
            dataSet->DisplayText(recNo, field);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

std::pair<double, double> medianAndSpread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back() - values.front()};
}

Sample measure(int requests, TApplication &application)
{
    Sample sample;
    for (int run = 0; run < kRepetitions; ++run) {
        application.CreateForm(DtmZelvano);
        application.CreateForm(FrmZelvano);
        auto &server = dynamic_cast<TZelvanoServer &>(FrmZelvano->DCOMCnction->AppServer());
        int calls = 0;
        server.setFailureInjector([&calls](const QString &operation, const QString &) {
            if (operation == QLatin1String("GetRecords"))
                ++calls;
        });

        SClientDataSet *requestSet = DtmZelvano->QryNmTeret;
        QElapsedTimer timer;
        timer.start();
        calls = 0;
        FrmZelvano->Requery();
        readScreen(requestSet, 1, kScreenRows);
        sample.openMs.push_back(elapsedMs(timer));
        sample.firstScreenCalls = calls;

        timer.restart();
        readScreen(requestSet, kScreenRows + 1, kScreenRows);
        sample.scrollMs.push_back(elapsedMs(timer));

        SClientDataSet base;
        base.setRemoteServer(FrmZelvano->DCOMCnction);
        base.setProviderName(QStringLiteral("DtsPTemporal"));
        base.setPacketRecords(requestSet->PacketRecords());
        base.setCommandText(FrmZelvano->gStSqlBase);
        timer.restart();
        base.Open();
        readScreen(&base, 1, kScreenRows);
        sample.baseMs.push_back(elapsedMs(timer));
        base.Close();

        // The whole base query, on fewer runs: it is the slow one.
        if (run < 3) {
            base.setPacketRecords(-1);
            timer.restart();
            base.Open();
            readScreen(&base, 1, kScreenRows);
            sample.wholeMs.push_back(elapsedMs(timer));
            base.Close();
        }

        server.setFailureInjector({});
        application.FreeComponent(std::exchange(FrmZelvano, nullptr));
        application.FreeComponent(std::exchange(DtmZelvano, nullptr));
    }
    Q_UNUSED(requests);
    return sample;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication qt(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

    RegisterVZelvanoServer();
    TApplication application;
    application.Tag = 1;
    application.OnException = [](const QString &message) {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
    };
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");

    std::printf("%9s  %20s  %18s  %22s  %6s  %22s  %8s  %6s\n", "requests", "open+screen ms",
                "scroll ms", "base, packets ms", "ratio", "base, whole ms", "ratio", "calls");
    for (int requests : sizes) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        const TDatabaseLocation location = TDatabaseLocation::sqlite(file);
        TZelvanoDatabase::createSchema(location);
        TZelvanoDatabase::loadSeed(location);
        TBulkGenerator::generate(location, requests, 1);
        Globals().gStProtocolo = QStringLiteral("SQLITE");
        Globals().gStAliasCnx = file;

        const Sample s = measure(requests, application);
        const auto [open, openSpread] = medianAndSpread(s.openMs);
        const auto [scroll, scrollSpread] = medianAndSpread(s.scrollMs);
        const auto [base, baseSpread] = medianAndSpread(s.baseMs);
        const auto [whole, wholeSpread] = medianAndSpread(s.wholeMs);
        std::printf("%9d  %10.2f (%6.2f)  %8.2f (%6.2f)  %12.2f (%6.2f)  %6.2f  %12.2f (%6.2f)  %8.4f  %6d\n",
                    requests, open, openSpread, scroll, scrollSpread, base, baseSpread, open / base, whole,
                    wholeSpread, open / whole, s.firstScreenCalls);
    }
    return 0;
}
