#pragma once

// Overwrites secrets (passwords) before their memory is given back, so that
// they do not linger in freed heap blocks. Only the buffer the object owns is
// wiped: copies that share it through Qt's implicit sharing are left alone,
// so wipe the last holder.

#include "VelborPlatformExport.h"

#include <QByteArray>
#include <QString>
#include <string>

VELBORPLATFORM_EXPORT void SecureWipe(QString &text);
VELBORPLATFORM_EXPORT void SecureWipe(QByteArray &bytes);
VELBORPLATFORM_EXPORT void SecureWipe(std::string &bytes);
