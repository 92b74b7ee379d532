#pragma once

// One run of zelvano-recordatorios: the settings of section RECORDATORIOS
// checked, the day's reminders read, and each one taken in the record,
// composed and sent, or, when it cannot be sent, kept in the outbox. A
// responsible without a valid address is reported and the others are still
// sent. With dryRun it prints each message it would send and writes nothing.
//
// out gets what was sent (and, with dryRun, the messages); err what was not.

#include <QTextStream>

struct TReminderOptions;

namespace TReminderRun {

enum TExit { kDone = 0, kFailed = 1, kSomeNotSent = 3 };

// Raises Exception for a bad setting and EDatabaseError for the database.
TExit Run(const TReminderOptions &options, QTextStream &out, QTextStream &err);

} // namespace TReminderRun
