#include "SafeFileName.h"

#include "TFolderFile.h"

QString SafeFileName(const QString &name)
{
    QString base = name;
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    else if (base.size() >= 2 && base[1] == QLatin1Char(':') && base[0].isLetter())
        base = base.mid(2);
    base.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    base = base.trimmed();
    if (base == QLatin1String(".") || base == QLatin1String("..") || TFolderFile::IsTemporaryName(base))
        return {};
    return base;
}
