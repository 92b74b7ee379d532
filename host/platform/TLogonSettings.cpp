/*
 * Reads the logon settings from the environment and expands the user format into the name given to
 * PAM.
 */
#include "TLogonSettings.h"

#include <QRegularExpression>

namespace {

void override(QString &value, const char *variable)
{
    // Unset and empty variables both leave the default in place.
    const QString text = qEnvironmentVariable(variable);
    if (!text.isEmpty())
        value = text;
}

} // namespace

TLogonSettings TLogonSettings::FromEnvironment()
{
    TLogonSettings settings;
    override(settings.Service, "ZELVANO_PAM_SERVICE");
    override(settings.UserFormat, "ZELVANO_PAM_USER_FORMAT");
    override(settings.Domain, "ZELVANO_PAM_DOMAIN");
    return settings;
}

QString TLogonSettings::PamUser(const QString &domain, const QString &user) const
{
    static const QRegularExpression placeholder(QStringLiteral("\\{(domain|user)\\}"));
    QString result;
    qsizetype last = 0;
    // Text between placeholders is copied as is: "{user}@{domain}" with user "ana" and domain "D"
    // gives "ana@D". The domain comes from the argument, not from the Domain field.
    for (auto it = placeholder.globalMatch(UserFormat); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += UserFormat.mid(last, match.capturedStart() - last);
        result += match.captured(1) == QLatin1String("domain") ? domain : user;
        last = match.capturedEnd();
    }
    result += UserFormat.mid(last);
    return result;
}
