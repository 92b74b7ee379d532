#include "TAccessPolicy.h"

#include "TDocServerSettings.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace {

// A buffer for the reentrant NSS calls, grown while they say it is too small.
template <typename Call>
bool lookUp(Call call)
{
    std::vector<char> buffer(4096);
    for (;;) {
        const int error = call(buffer);
        if (error != ERANGE)
            return error == 0;
        if (buffer.size() >= 1024 * 1024)
            return false;
        buffer.resize(buffer.size() * 4);
    }
}

// The groups NSS gives the user, its primary one included; empty for a user it does not know.
std::vector<gid_t> groupsOf(const QByteArray &user)
{
    passwd entry = {};
    passwd *found = nullptr;
    if (!lookUp([&](std::vector<char> &buffer) {
            return getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &found);
        }) || !found)
        return {};
    std::vector<gid_t> groups(64);
    int count = int(groups.size());
    if (getgrouplist(user.constData(), entry.pw_gid, groups.data(), &count) < 0) {
        // count now holds the number there is.
        groups.resize(size_t(count));
        if (getgrouplist(user.constData(), entry.pw_gid, groups.data(), &count) < 0)
            return {};
    }
    groups.resize(size_t(count));
    return groups;
}

std::optional<gid_t> groupId(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    group entry = {};
    group *found = nullptr;
    if (!lookUp([&](std::vector<char> &buffer) {
            return getgrnam_r(bytes.constData(), &entry, buffer.data(), buffer.size(), &found);
        }) || !found)
        return std::nullopt;
    return entry.gr_gid;
}

} // namespace

TAccessPolicy::TAccessPolicy(const TDocServerSettings &settings) : m_settings(settings)
{
}

QStringList TAccessPolicy::Names(const QString &list)
{
    QStringList names;
    for (const QString &name : list.split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

QString TAccessPolicy::Refusal(const char *operation, const QString &user) const
{
    const QString name = QLatin1String(operation);
    const bool reads = name == QLatin1String("archivo") || name == QLatin1String("nombre");
    const bool removes = name == QLatin1String("borrar");
    const bool files = name == QLatin1String("integracion");
    if ((reads || removes) && Admits(m_settings.Readers, user))
        return {};
    if (files && Admits(m_settings.Filers, user))
        return {};
    const QString what = files ? QStringLiteral("integrar") : removes ? QStringLiteral("borrar") : QStringLiteral("leer");
    return QStringLiteral("La cuenta %1 no tiene permiso para %2 documentos en este servicio.").arg(user, what);
}

bool TAccessPolicy::Admits(const QStringList &names, const QString &user) const
{
    const QString pamUser = m_settings.Logon.PamUser(m_settings.Logon.Domain, user);
    std::optional<std::vector<gid_t>> groups; // looked up only for a list with groups
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1Char('@'))) {
            if (name.compare(user, Qt::CaseInsensitive) == 0 || name.compare(pamUser, Qt::CaseInsensitive) == 0)
                return true;
            continue;
        }
        const std::optional<gid_t> group = groupId(name.mid(1));
        if (!group)
            continue;
        if (!groups)
            groups = groupsOf(pamUser.toUtf8());
        if (std::find(groups->cbegin(), groups->cend(), *group) != groups->cend())
            return true;
    }
    return false;
}
