#include "TReminderRun.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "SmtpSetup.h"
#include "TMailSettings.h"
#include "TPendingReminders.h"
#include "TReminderComposer.h"
#include "TReminderDatabase.h"
#include "TReminderMailer.h"
#include "TReminderOptions.h"
#include "TReminderOutbox.h"
#include "TReminderRecord.h"
#include "TReminderSettings.h"
#include "TTextosIni.h"

namespace {

constexpr int kMaxDays = 3650;

int checkedDays(const TReminderSettings &settings)
{
    bool ok = false;
    const int days = settings.Days.trimmed().toInt(&ok);
    if (!ok || days < 0 || days > kMaxDays)
        throw Exception(QStringLiteral("El valor «%1» de %2 no es válido: indique los días que una solicitud "
                                       "espera antes de recordarla, un número entero de 0 a %3.")
                            .arg(settings.Days, TTextosIni::Place(TTextosIni::TSectionName::Recordatorios, u"DIAS"))
                            .arg(kMaxDays));
    return days;
}

QString checkedSender(const TReminderSettings &settings)
{
    const QString sender = settings.Sender.trimmed();
    if (sender.isEmpty())
        throw Exception(QStringLiteral("Falta %1: indique el usuario cuyo buzón envía los recordatorios.")
                            .arg(TTextosIni::Place(TTextosIni::TSectionName::Recordatorios, u"USUARIO")));
    return sender;
}

QString whom(const TReminder &reminder)
{
    const QString name = reminder.responsibleName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reminder.responsibleName);
    return QStringLiteral("responsable %1%2 de la empresa %3")
        .arg(QString::number(reminder.responsible, 'f', 0), name)
        .arg(reminder.company);
}

// Why a reminder cannot be addressed; empty when it can.
QString addressFault(const TReminder &reminder)
{
    if (reminder.address.isEmpty())
        return QStringLiteral("no tiene parametrizado el campo Mail Box en el Maestro de Empleado");
    if (!IsMailAddress(reminder.address))
        return QStringLiteral("no tiene parametrizada una dirección de correo válida en el campo Mail Box en el "
                              "Maestro de Empleado (%1)")
            .arg(reminder.address);
    return QString();
}

QString requestCount(const TReminder &reminder)
{
    return reminder.requests.size() == 1 ? QStringLiteral("1 solicitud")
                                         : QStringLiteral("%1 solicitudes").arg(reminder.requests.size());
}

void printMessage(QTextStream &out, const TReminder &reminder, const TReminderText &text)
{
    out << "Para: " << reminder.address << " (" << whom(reminder) << ", " << requestCount(reminder) << ")\n"
        << "Asunto: " << text.subject << "\n"
        << text.body << "\n";
}

TReminderRun::TExit simulate(TReminderDatabase &database, const QList<TReminder> &reminders, QDate today,
                             QTextStream &out)
{
    TReminderRecord record(database, today);
    TReminderComposer composer(database);
    for (const TReminder &reminder : reminders) {
        const QString fault = addressFault(reminder);
        if (!fault.isEmpty()) {
            out << "Sin enviar: el " << whom(reminder) << ' ' << fault << ".\n\n";
            continue;
        }
        switch (record.State(reminder)) {
        case TReminderRecord::TState::Sent:
        case TReminderRecord::TState::Kept:
            out << "Ya enviado hoy: " << whom(reminder) << ".\n\n";
            break;
        case TReminderRecord::TState::Taken:
            out << "Lo envía otra ejecución: " << whom(reminder) << ".\n\n";
            break;
        case TReminderRecord::TState::Free:
            printMessage(out, reminder, composer.Compose(reminder));
            break;
        }
    }
    out << "Simulación: no se envió ni se anotó nada.\n";
    return TReminderRun::kDone;
}

TReminderRun::TExit send(TReminderDatabase &database, const QList<TReminder> &reminders, QDate today,
                         const QString &sender, const TMailSettings &mailSettings, QTextStream &out,
                         QTextStream &err)
{
    TReminderMailer mailer(database, sender, mailSettings);
    TReminderOutbox outbox(database, sender);
    TReminderRecord record(database, today);
    TReminderComposer composer(database);
    int sent = 0;
    int notSent = 0;
    for (const TAbandonedReminder &abandoned : record.TakeAbandoned()) {
        err << "El recordatorio del " << abandoned.day.toString(QStringLiteral("dd/MM/yyyy")) << " para el responsable "
            << QString::number(abandoned.responsible, 'f', 0) << " de la empresa " << abandoned.company << " ("
            << abandoned.address << ") quedó tomado por una ejecución que terminó antes de anotar su envío: "
            << "puede no haberse enviado.\n";
        ++notSent;
    }
    for (const TReminder &reminder : reminders) {
        const QString fault = addressFault(reminder);
        if (!fault.isEmpty()) {
            err << "El " << whom(reminder) << ' ' << fault << ": su recordatorio no se envió.\n";
            ++notSent;
            continue;
        }
        if (!record.Take(reminder)) {
            const bool elsewhere = record.State(reminder) == TReminderRecord::TState::Taken;
            out << (elsewhere ? "Lo envía otra ejecución: " : "Ya enviado hoy: ") << whom(reminder) << ".\n";
            continue;
        }
        const TReminderText text = composer.Compose(reminder);
        QString failure;
        try {
            mailer.Send(reminder.company, reminder.address, text);
        } catch (const std::exception &e) {
            failure = exceptionMessage(e);
        }
        if (failure.isEmpty()) {
            record.MarkSent(reminder);
            out << "Enviado a " << reminder.address << ": " << whom(reminder) << ", " << requestCount(reminder)
                << ".\n";
            ++sent;
            continue;
        }
        const qint32 notice = outbox.NextNumber(reminder.company);
        TReminderDatabase::TTransaction transaction(database);
        outbox.Keep(notice, reminder, text, failure);
        record.MarkKept(reminder, notice, failure);
        transaction.Commit();
        err << "No se pudo enviar el recordatorio del " << whom(reminder) << ": " << failure
            << "\nQuedó en los avisos pendientes con el número " << notice << ".\n";
        ++notSent;
    }
    out << "Recordatorios enviados: " << sent << "; sin enviar: " << notSent << ".\n";
    return notSent == 0 ? TReminderRun::kDone : TReminderRun::kSomeNotSent;
}

} // namespace

TReminderRun::TExit TReminderRun::Run(const TReminderOptions &options, QTextStream &out, QTextStream &err)
{
    const TTextosIni file;
    const TReminderSettings settings(file);
    const int days = checkedDays(settings);
    const QString sender = options.dryRun ? QString() : checkedSender(settings);
    const TMailSettings mailSettings(file);

    TReminderDatabase database(options.location);
    const QDate today = NaiveNow().date();
    const QList<TReminder> reminders = ReadPendingReminders(database, options.company, today, days);
    if (options.dryRun)
        return simulate(database, reminders, today, out);
    return send(database, reminders, today, sender, mailSettings, out, err);
}
