#pragma once

// Section RECORDATORIOS of Textos.ini, the reminders of the pending
// requests: one member per key, read when a run starts. The values stay as
// written; TReminderRun checks them.

#include "TTextosIni.h"

#include <QString>

struct TReminderSettings : private TTextosIni::TSection
{
    explicit TReminderSettings(const TTextosIni &file)
        : TSection(file, TTextosIni::TSectionName::Recordatorios)
    {
    }

    // DIAS: a request is in the reminder once it has waited more than these
    // whole days since its date (FEC_INIC).
    QString Days = String(u"DIAS", QStringLiteral("5"));
    // USUARIO: the user (GN_USUAR) whose mailbox sends the reminders.
    QString Sender = String(u"USUARIO", QString());
};
