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

// A reminder another run took, or the day's record already holds.
const char *recordedState(TReminderRecord::TState state)
{
    switch (state) {
    case TReminderRecord::TState::Taken:
        return "Lo envía otra ejecución: ";
    case TReminderRecord::TState::Kept:
        return "Ya guardado hoy en los avisos pendientes: ";
    case TReminderRecord::TState::Sent:
    case TReminderRecord::TState::Free:
        break;
    }
    return "Ya enviado hoy: ";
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
        const TReminderRecord::TState state = record.State(reminder);
        if (state == TReminderRecord::TState::Free)
            printMessage(out, reminder, composer.Compose(reminder));
        else
            out << recordedState(state) << whom(reminder) << ".\n\n";
    }
    out << "Simulación: no se envió ni se anotó nada.\n";
    return TReminderRun::kDone;
}

// The sending run: each reminder addressed, taken, sent, or kept.
class TSending
{
public:
    TSending(TReminderDatabase &database, QDate today, const QString &sender, const TMailSettings &mailSettings,
             QTextStream &out, QTextStream &err)
        : m_database(database), m_mailer(database, sender, mailSettings), m_outbox(database, sender),
          m_record(database, today), m_composer(database), m_out(out), m_err(err)
    {
    }

    // Earlier days' reminders whose run ended between taking and marking.
    void reportAbandoned(std::optional<qint16> company)
    {
        for (const TAbandonedReminder &abandoned : m_record.TakeAbandoned(company)) {
            m_err << "El recordatorio del " << abandoned.day.toString(QStringLiteral("dd/MM/yyyy"))
                  << " para el responsable " << QString::number(abandoned.responsible, 'f', 0) << " de la empresa "
                  << abandoned.company << " (" << abandoned.address
                  << ") quedó tomado por una ejecución que terminó antes de anotar su envío: "
                  << "puede no haberse enviado.\n";
            ++m_notSent;
        }
    }

    void send(const TReminder &reminder)
    {
        const QString fault = addressFault(reminder);
        if (!fault.isEmpty()) {
            m_err << "El " << whom(reminder) << ' ' << fault << ": su recordatorio no se envió.\n";
            ++m_notSent;
            return;
        }
        if (!m_record.Take(reminder)) {
            m_out << recordedState(m_record.State(reminder)) << whom(reminder) << ".\n";
            return;
        }
        const TReminderText text = m_composer.Compose(reminder);
        QString failure;
        try {
            m_mailer.Send(reminder.company, reminder.address, text);
        } catch (const std::exception &e) {
            failure = exceptionMessage(e);
        }
        if (failure.isEmpty()) {
            m_record.MarkSent(reminder);
            m_out << "Enviado a " << reminder.address << ": " << whom(reminder) << ", " << requestCount(reminder)
                  << ".\n";
            ++m_sent;
        } else {
            keep(reminder, text, failure);
        }
    }

    TReminderRun::TExit finish()
    {
        m_out << "Recordatorios enviados: " << m_sent << "; sin enviar: " << m_notSent << ".\n";
        return m_notSent == 0 ? TReminderRun::kDone : TReminderRun::kSomeNotSent;
    }

private:
    // The notice and its record in one transaction; its number is drawn
    // before, outside it.
    void keep(const TReminder &reminder, const TReminderText &text, const QString &failure)
    {
        const qint32 notice = m_outbox.NextNumber(reminder.company);
        TReminderDatabase::TTransaction transaction(m_database);
        m_outbox.Keep(notice, reminder, text, failure);
        m_record.MarkKept(reminder, notice, failure);
        transaction.Commit();
        m_err << "No se pudo enviar el recordatorio del " << whom(reminder) << ": " << failure
              << "\nQuedó en los avisos pendientes con el número " << notice << ".\n";
        ++m_notSent;
    }

    TReminderDatabase &m_database;
    TReminderMailer m_mailer;
    TReminderOutbox m_outbox;
    TReminderRecord m_record;
    TReminderComposer m_composer;
    QTextStream &m_out;
    QTextStream &m_err;
    int m_sent = 0;
    int m_notSent = 0;
};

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
    TSending sending(database, today, sender, mailSettings, out, err);
    sending.reportAbandoned(options.company);
    for (const TReminder &reminder : reminders)
        sending.send(reminder);
    return sending.finish();
}
