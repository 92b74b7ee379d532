#include "TModuleLibrary.h"

#include "Exception.h"

#include <QFile>
#include <dlfcn.h>

namespace {

// The pointer belongs to the string and holds while that string lives unchanged.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

TModuleLibrary::TModuleLibrary(const QString &path) : m_path(path)
{
    // The library stays mapped until the process ends: objects that a failed
    // unload left with the application object must still find their code.
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle)
        throw Exception(QStringLiteral("No se pudo cargar el módulo %1: %2")
                            .arg(path, QString::fromLocal8Bit(dlerror())));
    resolve(m_loadW, "VOpLoadDllW");
    resolve(m_unload, "VOpUnLoadDll");
    resolve(m_guidNet, "getServerGuidNet");
    resolve(m_nameNet, "getServerNameNet");
    resolve(m_publicT, "getServerPublicT");
    resolve(m_guidNetW, "getServerGuidNetW");
    resolve(m_nameNetW, "getServerNameNetW");
    resolve(m_publicTW, "getServerPublicTW");
    resolve(m_changeHeight, "CambiarAltura");
    resolve(m_changeSize, "CambiarTamano");
}

TModuleLibrary::~TModuleLibrary()
{
    dlclose(m_handle);
}

template <class F>
void TModuleLibrary::resolve(F &function, const char *name)
{
    function = reinterpret_cast<F>(dlsym(m_handle, name));
    if (!function) {
        // A constructor that throws gets no destructor call, so the handle is closed here.
        dlclose(m_handle);
        throw Exception(QStringLiteral("El módulo %1 no exporta %2").arg(m_path, QLatin1String(name)));
    }
}

uintptr_t TModuleLibrary::LoadW(uint32_t value, const TLoadTexts &t)
{
    return m_loadW(value, utf16(t.protocol), utf16(t.connectionAlias), utf16(t.server), utf16(t.user),
                   utf16(t.password), utf16(t.company), utf16(t.filter), utf16(t.version));
}

void TModuleLibrary::Unload()
{
    m_unload();
}

void TModuleLibrary::CambiarAltura(int n)
{
    m_changeHeight(n);
}

void TModuleLibrary::CambiarTamano(int width, int height)
{
    m_changeSize(width, height);
}

QList<QPair<QString, QString>> TModuleLibrary::Identity()
{
    QList<QPair<QString, QString>> result;
    const auto wide = [&result](const char *name, void (*get)(BSTR *)) {
        BSTR text = nullptr;
        get(&text);
        // Takes the length from the BSTR itself; a null one counts as 0 and gives an empty text.
        result.append({QLatin1String(name), QString::fromUtf16(text, SysStringLen(text))});
        SysFreeString(text);
    };
    // These texts stay the module's: they are copied up to their terminating zero and not freed.
    const auto pointer = [&result](const char *name, const char16_t *(*get)(const char16_t **)) {
        const char16_t *text = nullptr;
        get(&text);
        result.append({QLatin1String(name), QString::fromUtf16(text)});
    };
    wide("getServerGuidNet", m_guidNet);
    wide("getServerNameNet", m_nameNet);
    wide("getServerPublicT", m_publicT);
    pointer("getServerGuidNetW", m_guidNetW);
    pointer("getServerNameNetW", m_nameNetW);
    pointer("getServerPublicTW", m_publicTW);
    return result;
}
