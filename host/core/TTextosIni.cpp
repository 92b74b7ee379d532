#include "TTextosIni.h"

#include "FixedPaths.h"
#include "WinPath.h"

namespace {

QString sectionName(TTextosIni::TSectionName section)
{
    switch (section) {
    case TTextosIni::TSectionName::Correo:
        return QStringLiteral("CORREO");
    case TTextosIni::TSectionName::Documentos:
        return QStringLiteral("DOCUMENTOS");
    case TTextosIni::TSectionName::Recordatorios:
        return QStringLiteral("RECORDATORIOS");
    }
    Q_UNREACHABLE();
}

} // namespace

TTextosIni::TTextosIni() : m_file(ResolveWindowsPath(kTextosIni))
{
}

QString TTextosIni::Place(TSectionName section, QStringView key)
{
    return QStringLiteral("%1 de la sección %2 de %3").arg(key, sectionName(section), kTextosIni);
}

TTextosIni::TSection::TSection(const TTextosIni &file, TSectionName name)
    : m_file(file.m_file), m_name(sectionName(name))
{
}

QString TTextosIni::TSection::String(QStringView key, const QString &defaultValue) const
{
    return m_file.ReadString(m_name, key.toString(), defaultValue);
}

int TTextosIni::TSection::Integer(QStringView key, int defaultValue) const
{
    return m_file.ReadInteger(m_name, key.toString(), defaultValue);
}
