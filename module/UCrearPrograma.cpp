#include "UCrearPrograma.h"

#include "DZelvano.h"
#include "Exception.h"
#include "HostGlobals.h"
#include "ModuleEntry.h"
#include "ParsearParametros.h"
#include "ServerIdentity.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "UUsuario.h"
#include "UZelvano.h"

#include <type_traits>
#include <utility>

TfrmFormaMaestro *gFrmPrograma = nullptr;

namespace {

QString fromView(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

// Errors leave no export: the application's exception handling shows them,
// and what is no exception of the library is told as unknown.
template <class Step>
void guarded(Step &&step) noexcept
{
    try {
        TApplication::Guarded(std::forward<Step>(step));
    } catch (...) {
        TApplication::Report(Exception(QStringLiteral("Error desconocido en el módulo.")));
    }
}

uintptr_t formHandle()
{
    return gFrmPrograma ? uintptr_t(gFrmPrograma->Handle()) : 0;
}

// Closes a form first, so that its close handlers run.
template <class T>
void release(T *&reference)
{
    if (!reference)
        return;
    // Decided at compile time, so a type that is neither kind of form needs no Close member.
    if constexpr (std::is_base_of_v<TForm, T> || std::is_base_of_v<TDialogForm, T>)
        reference->Close();
    // The reference goes first: nothing may reach the object while it is destroyed.
    T *doomed = std::exchange(reference, nullptr);
    Application().FreeComponent(doomed);
}

void Load(const TLoadParameters &p)
{
    THostGlobals &g = Globals();
    g.gStParSrv = fromView(p.server);
    g.gStParUsu = fromView(p.user);
    g.gStParPas = fromView(p.password);
    g.gStParEmp = fromView(p.company);
    g.gStParHpv = fromView(p.filter);
    g.gStAliasCnx = fromView(p.connectionAlias);

    if (!Trim(g.gStParHpv).isEmpty())
        ParsearParametros(g.gStParHpv);

    g.gStProtocolo = fromView(p.protocol);

    g.gStServerGUID = QString::fromUtf16(kServerGUID);
    g.gStServerName = QString::fromUtf16(kServerName);
    g.gStServerGUIDNet = QString::fromUtf16(kServerGUIDNet);
    g.gStServerNameNet = QString::fromUtf16(kServerNameNet);
    g.gStPublicKeyToken = QString::fromUtf16(kPublicKeyToken);

    // At the first ";" only: a date holding another ";" keeps it.
    const QString version = fromView(p.version);
    const qsizetype separator = version.indexOf(u';');
    g.gStVersionCliente = separator < 0 ? version : version.left(separator);
    g.gStFechaCliente = separator < 0 ? QString() : version.mid(separator + 1);

    CrearFormas();
}

} // namespace

void CrearFormas()
{
    TApplication &application = Application();
    application.CreateForm(DtmZelvano);
    // The forms are given the data module; only the load and the unload name it.
    TDtmZelvano &dataModule = *DtmZelvano;
    application.CreateForm(FrmZelvano, dataModule);
    application.CreateForm(FrmUsuario, dataModule);
    gFrmPrograma = FrmZelvano;
}

bool ModuleLoaded()
{
    return DtmZelvano || FrmZelvano || FrmUsuario;
}

namespace ModuleEntry {

uintptr_t Load(const TLoadParameters &parameters) noexcept
{
    uintptr_t handle = 0;
    guarded([&] {
        if (!ModuleLoaded())
            ::Load(parameters);
        handle = formHandle();
    });
    return handle;
}

void Unload() noexcept
{
    guarded([] {
        gFrmPrograma = nullptr;
        release(FrmZelvano);
        release(FrmUsuario);
        release(DtmZelvano);
    });
}

void CambiarAltura(int32_t n) noexcept
{
    guarded([n] {
        if (gFrmPrograma)
            gFrmPrograma->CambiarAltura(n);
    });
}

void CambiarTamano(int32_t a, int32_t b) noexcept
{
    guarded([a, b] {
        if (gFrmPrograma)
            gFrmPrograma->CambiarTamano(a, b);
    });
}

void ResizeFromText(std::u16string_view a, std::u16string_view b) noexcept
{
    guarded([a, b] {
        const int32_t width = StrToInt(fromView(a));
        const int32_t height = StrToInt(fromView(b));
        if (gFrmPrograma)
            gFrmPrograma->CambiarTamano(width, height);
    });
}

} // namespace ModuleEntry
