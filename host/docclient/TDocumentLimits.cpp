#include "TDocumentLimits.h"

#include "WinPath.h"

#include <QHostAddress>

int TDocumentLimits::positive(QStringView key, int defaultValue) const
{
    const int value = Integer(key, defaultValue);
    return value > 0 ? value : defaultValue;
}

QString TDocumentLimits::localPath(QStringView key) const
{
    const QString path = String(key, QString());
    return path.isEmpty() ? QString() : ResolveWindowsPath(path);
}

QString TDocumentLimits::TooLargeMessage() const
{
    return QStringLiteral("El documento supera el tamaño máximo de %1 KB (%2); no se guardó.")
        .arg(MaxBytes / 1024)
        .arg(TTextosIni::Place(TTextosIni::TSectionName::Documentos, u"TAMANOMAXIMO"));
}

bool TDocumentLimits::AllowsPlainText(const QString &host) const
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback()
           || (!PlainTextServer.isEmpty() && host.compare(PlainTextServer, Qt::CaseInsensitive) == 0);
}
