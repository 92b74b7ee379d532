#pragma once

// The module's local settings file, "C:\VELBOR\Version\Textos.ini"
// (kTextosIni), found through the drive mapping and read whole when a
// TTextosIni is made; what is read before a change keeps the old values, so
// a changed file counts from the next reading on. The sections are named
// here and nowhere else, and each is read by one settings type of the layer
// that uses it: CORREO by TMailSettings (mail/smtp/), DOCUMENTOS by
// TDocumentLimits (host/docclient/) and, for the approval form's own
// preference, TFormPreferences (ui/), RECORDATORIOS by TReminderSettings
// (reminders/). A setting is one member of its type.

#include "TIniFile.h"
#include "VelborBaseExport.h"

#include <QString>
#include <QStringView>

class VELBORBASE_EXPORT TTextosIni
{
public:
    enum class TSectionName { Correo, Documentos, Recordatorios };

    // One section's keys, the private base of its settings type. A base is
    // made before any member, so each member of the type reads its own key
    // where it is declared, with its default:
    //     struct TMailSettings : private TTextosIni::TSection
    //     {
    //         explicit TMailSettings(const TTextosIni &file) : TSection(file, TTextosIni::TSectionName::Correo) {}
    //         int Port = Integer(u"PORT", 0);
    //     };
    class VELBORBASE_EXPORT TSection
    {
    protected:
        TSection(const TTextosIni &file, TSectionName name);

        // The key's value as TIniFile reads it; a missing file, section or
        // key gives the default.
        QString String(QStringView key, const QString &defaultValue) const;
        int Integer(QStringView key, int defaultValue) const;

    private:
        TIniFile m_file;
        QString m_name;
    };

    // Raises EInOutError when the file exists but cannot be read.
    TTextosIni();

    // Where a setting is changed, as a message tells the administrator:
    // "KEY de la sección SECTION de C:\VELBOR\Version\Textos.ini".
    static QString Place(TSectionName section, QStringView key);

private:
    TIniFile m_file;
};
