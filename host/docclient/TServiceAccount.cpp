#include "TServiceAccount.h"

#include "Exception.h"
#include "SecureWipe.h"
#include "TFolderFile.h"
#include "TTextosIni.h"

#include <QFile>

#include <sys/stat.h>

namespace {

constexpr qint64 kMaxFileBytes = 4096;

void requirePrivate(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw EInOutError(QStringLiteral("No se pudo leer el archivo de credenciales %1.").arg(path));
    // Any group or other bit is enough, write and execute included: 0640 is refused, 0600 and 0400
    // pass.
    if (info.st_mode & (S_IRWXG | S_IRWXO))
        throw Exception(QStringLiteral("El archivo de credenciales %1 puede ser leído por otros usuarios; "
                                       "quítele los permisos de grupo y de otros (chmod 600).")
                            .arg(path));
}

} // namespace

TServiceAccount::~TServiceAccount()
{
    SecureWipe(Clave);
}

TServiceAccount TServiceAccount::FromFile(const QString &path)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("No se ha configurado la cuenta del servicio de documentos (%1).")
                            .arg(TTextosIni::Place(TTextosIni::TSectionName::Documentos, u"CREDENCIALES")));
    requirePrivate(path);
    QByteArray bytes = TFolderFile::ReadWhole(path, kMaxFileBytes);
    QString text = QString::fromUtf8(bytes);
    SecureWipe(bytes);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    TServiceAccount account;
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    const qsizetype separator = newline >= 0 ? newline : text.indexOf(QLatin1Char(':'));
    if (separator > 0) {
        account.Usuario = text.left(separator).trimmed();
        account.Clave = text.mid(separator + 1);
    }
    SecureWipe(text);
    if (account.Usuario.isEmpty() || account.Clave.isEmpty() || account.Clave.contains(QLatin1Char('\n')))
        throw Exception(QStringLiteral("El archivo de credenciales %1 no tiene la forma \"usuario:clave\" "
                                       "ni el usuario y la clave en dos líneas.")
                            .arg(path));
    return account;
}
