#include "TDatabaseLocation.h"

#include "Exception.h"
#include "ServerRegistry.h"
#include "WinPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// True for a drive prefix such as "C:\" or "C:/", or for a backslash anywhere. A path like
// "data/zelvano.db" is not matched and is used as it stands.
bool looksLikeWindowsPath(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(path).hasMatch() || path.contains(u'\\');
}

// The TLS settings of the PostgreSQL connection, checked before they reach
// the connection string.
void readTlsSettings(TDatabaseLocation &l)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"),
                                   QStringLiteral("verify-full")};
    l.sslMode = qEnvironmentVariable("ZELVANO_DB_SSLMODE").trimmed();
    // An unset variable stays empty and passes; other values must match the list exactly, in lower
    // case.
    if (!l.sslMode.isEmpty() && !modes.contains(l.sslMode))
        throw EDatabaseError(QStringLiteral("El modo SSL de la base de datos (ZELVANO_DB_SSLMODE) no es válido: "
                                            "\"%1\". Use %2.")
                                 .arg(l.sslMode, modes.join(QStringLiteral(", "))));
    l.sslRootCert = qEnvironmentVariable("ZELVANO_DB_SSLROOTCERT").trimmed();
    if (l.sslRootCert.isEmpty())
        return;
    // A quote, semicolon or backslash could end or alter the value inside the connection string,
    // so such a path is refused with the same message as an unreadable file.
    static const QRegularExpression unsafe(QStringLiteral("[';\\\\]"));
    if (l.sslRootCert.contains(unsafe) || !QFileInfo(l.sslRootCert).isReadable())
        throw EDatabaseError(QStringLiteral("No se puede leer el certificado raíz de la base de datos "
                                            "(ZELVANO_DB_SSLROOTCERT): %1")
                                 .arg(l.sslRootCert));
}

} // namespace

TDatabaseLocation TDatabaseLocation::fromParams(const TConnectionParams &params)
{
    const QString protocol = params.protocol.trimmed().toUpper();
    TDatabaseLocation l;
    if (protocol.isEmpty() || protocol == QLatin1StringView("SQLITE")) {
        const QString alias = params.connectionAlias.trimmed();
        if (alias.isEmpty())
            l.file = defaultSqliteFile();
        else
            l.file = looksLikeWindowsPath(alias) ? ResolveWindowsPath(alias) : alias;
        return l;
    }
    if (protocol == QLatin1StringView("POSTGRESQL") || protocol == QLatin1StringView("PG")) {
        l.kind = TDbDriver::Postgres;
        l.database = params.connectionAlias.trimmed();
        const QString server = params.server.trimmed();
        const qsizetype colon = server.lastIndexOf(u':');
        l.host = colon < 0 ? server : server.left(colon);
        if (colon >= 0) {
            bool ok = false;
            l.port = server.mid(colon + 1).toInt(&ok);
            if (!ok || l.port <= 0 || l.port > 65535)
                throw EDatabaseError(
                    QStringLiteral("El puerto del servidor de base de datos no es válido: %1").arg(server));
        }
        if (l.host.isEmpty())
            l.host = QStringLiteral("localhost");
        if (l.database.isEmpty())
            throw EDatabaseError(QStringLiteral("Falta el nombre de la base de datos PostgreSQL (alias de conexión)."));
        l.user = params.user;
        l.password = params.password;
        readTlsSettings(l);
        return l;
    }
    throw EDatabaseError(
        QStringLiteral("Protocolo de base de datos no soportado: \"%1\". Use SQLITE o POSTGRESQL.")
            .arg(params.protocol));
}

TDatabaseLocation TDatabaseLocation::sqlite(const QString &file)
{
    TDatabaseLocation l;
    l.file = file;
    return l;
}

QString TDatabaseLocation::defaultSqliteFile()
{
    return QDir::homePath() + QStringLiteral("/.local/share/velbor/zelvano.db");
}

TConnectionParams TDatabaseLocation::toParams() const
{
    TConnectionParams p;
    if (kind == TDbDriver::Sqlite) {
        p.protocol = QStringLiteral("SQLITE");
        p.connectionAlias = file;
    } else {
        p.protocol = QStringLiteral("POSTGRESQL");
        p.connectionAlias = database;
        p.server = host + u':' + QString::number(port);
        p.user = user;
        p.password = password;
    }
    return p;
}

QString TDatabaseLocation::describe() const
{
    if (kind == TDbDriver::Sqlite)
        return file;
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}
