// zelvano-dbinit: creates the server's schema in a database and, on request,
// loads the demo data or a volume of generated requests; then, on PostgreSQL,
// it gathers the tables' statistics, so that the database plans for the rows
// it holds.
//
//   zelvano-dbinit --sqlite FILE [--seed] [--bulk N]
//   zelvano-dbinit --pg HOST:PORT DATABASE USER [--seed] [--bulk N]
//
// The PostgreSQL password comes from the environment (ZELVANO_DB_PASSWORD),
// never from the command line, where other users could read it.

#include "Exception.h"
#include "ServerRegistry.h"
#include "TBulkGenerator.h"
#include "TDatabaseLocation.h"
#include "TZelvanoDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

namespace {

const char *const kUsage =
    "Uso: zelvano-dbinit --sqlite ARCHIVO [--seed] [--bulk N]\n"
    "     zelvano-dbinit --pg SERVIDOR:PUERTO BASE USUARIO [--seed] [--bulk N]\n"
    "Crea el esquema del servidor en la base de datos y, si se pide, carga datos.\n"
    "  --sqlite ARCHIVO                  la base de datos SQLite de ese archivo\n"
    "  --pg SERVIDOR:PUERTO BASE USUARIO la base de datos de PostgreSQL\n"
    "  --seed                            carga los datos de demostración\n"
    "  --bulk N                          genera N solicitudes\n"
    "  -h, --help                        muestra esta ayuda\n"
    "La clave de PostgreSQL se toma de ZELVANO_DB_PASSWORD.\n";

int usage()
{
    QTextStream(stderr) << kUsage;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    TConnectionParams params;
    bool seed = false;
    int bulk = 0;
    bool located = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1StringView("--sqlite") && i + 1 < args.size()) {
            params.protocol = QStringLiteral("SQLITE");
            params.connectionAlias = args.at(++i);
            located = true;
        } else if (a == QLatin1StringView("--pg") && i + 3 < args.size()) {
            params.protocol = QStringLiteral("POSTGRESQL");
            params.server = args.at(++i);
            params.connectionAlias = args.at(++i);
            params.user = args.at(++i);
            params.password = qEnvironmentVariable("ZELVANO_DB_PASSWORD");
            located = true;
        } else if (a == QLatin1StringView("--seed")) {
            seed = true;
        } else if (a == QLatin1StringView("--help") || a == QLatin1StringView("-h")) {
            QTextStream(stdout) << kUsage;
            return 0;
        } else if (a == QLatin1StringView("--bulk") && i + 1 < args.size()) {
            bulk = args.at(++i).toInt();
        } else {
            return usage();
        }
    }
    if (!located || bulk < 0)
        return usage();

    QTextStream out(stdout);
    try {
        const QString where = TDatabaseLocation::fromParams(params).describe();
        TZelvanoDatabase::createSchema(params);
        out << "Esquema creado en " << where << "\n";
        if (seed) {
            TZelvanoDatabase::loadSeed(params);
            out << "Datos de demostración cargados\n";
        }
        if (bulk > 0) {
            QElapsedTimer timer;
            timer.start();
            const int first = TBulkGenerator::generate(TDatabaseLocation::fromParams(params), bulk);
            out << "Generadas " << bulk << " solicitudes desde el caso " << first << " en "
                << timer.elapsed() << " ms\n";
        }
        TZelvanoDatabase::analyze(params);
    } catch (const std::exception &e) {
        QTextStream(stderr) << "zelvano-dbinit: " << exceptionMessage(e) << "\n";
        return 1;
    }
    return 0;
}
