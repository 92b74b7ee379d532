#include "TDocumentRoute.h"

#include "Exception.h"
#include "TDocumentLimits.h"
#include "TFolderRoute.h"
#include "THttpRoute.h"
#include "TTextosIni.h"
#include "WinPath.h"

#include <QUrl>

TDocumentRoute::~TDocumentRoute() = default;

std::unique_ptr<TDocumentRoute> TDocumentRoute::ForKey(const QString &key)
{
    const QString address = key.trimmed();
    if (address.isEmpty())
        throw Exception(QStringLiteral("No se ha configurado la dirección del servicio de documentos."));
    if (address.contains(QLatin1String("://"))) {
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            throw Exception(
                QStringLiteral("Dirección del servicio de documentos no válida: \"%1\".").arg(address));
        return std::make_unique<THttpRoute>(url, TDocumentLimits(TTextosIni()));
    }
    return std::make_unique<TFolderRoute>(ResolveWindowsPath(address), TDocumentLimits(TTextosIni()));
}
