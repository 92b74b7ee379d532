#include "TReminderOptions.h"

#include "Exception.h"
#include "ServerRegistry.h"

TReminderOptions TReminderOptions::Parse(const QStringList &arguments)
{
    TReminderOptions options;
    TConnectionParams params;
    params.protocol = QStringLiteral("SQLITE");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == u"--sqlite" && i + 1 < arguments.size()) {
            params.protocol = QStringLiteral("SQLITE");
            params.connectionAlias = arguments.at(++i);
        } else if (a == u"--pg" && i + 3 < arguments.size()) {
            params.protocol = QStringLiteral("POSTGRESQL");
            params.server = arguments.at(++i);
            params.connectionAlias = arguments.at(++i);
            params.user = arguments.at(++i);
            params.password = qEnvironmentVariable("ZELVANO_DB_PASSWORD");
        } else if (a == u"--empresa" && i + 1 < arguments.size()) {
            bool ok = false;
            const int company = arguments.at(++i).toInt(&ok);
            if (!ok || company < 1 || company > 32767)
                throw Exception(QStringLiteral("--empresa espera un número de empresa de 1 a 32767, no «%1».")
                                    .arg(arguments.at(i)));
            options.company = qint16(company);
        } else if (a == u"--simular") {
            options.dryRun = true;
        } else if (a == u"--help" || a == u"-h") {
            options.help = true;
        } else {
            throw Exception(QStringLiteral("Opción no válida o incompleta: %1").arg(a));
        }
    }
    options.location = TDatabaseLocation::fromParams(params);
    return options;
}

const char *TReminderOptions::Usage()
{
    return "Uso: zelvano-recordatorios [--sqlite ARCHIVO | --pg SERVIDOR:PUERTO BASE USUARIO]\n"
           "                           [--empresa N] [--simular]\n"
           "Envía por correo a cada responsable, una vez al día, la lista de sus solicitudes\n"
           "pendientes que esperan más de DIAS días (sección RECORDATORIOS de Textos.ini).\n"
           "  --sqlite ARCHIVO                  la base de datos SQLite de ese archivo\n"
           "                                    (sin opción: la del usuario, como el anfitrión)\n"
           "  --pg SERVIDOR:PUERTO BASE USUARIO la base de datos de PostgreSQL\n"
           "  --empresa N                       solo los recordatorios de la empresa N\n"
           "  --simular                         muestra lo que enviaría, sin enviar ni anotar nada\n"
           "  -h, --help                        muestra esta ayuda\n"
           "La clave de PostgreSQL se toma de ZELVANO_DB_PASSWORD.\n"
           "Estado de salida: 0 todo enviado, 1 error, 2 opciones no válidas,\n"
           "3 algún recordatorio quedó sin enviar.\n";
}
