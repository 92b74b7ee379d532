/*
 * Checks the installed families at each call and picks family and pixel size as a pair.
 */
#include "FormFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont FormFont()
{
    const bool tahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"));
    QFont font(tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(tahoma ? 11 : 10);
    return font;
}
