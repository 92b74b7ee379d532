#pragma once

// A module library loaded by path, as the host loads its modules, with its
// exports resolved by name. The texts of the identity exports are returned
// as QString; the host releases the wide texts it receives.

#include "CZelvano.h"

#include <QString>
#include <QStringList>

struct TLoadTexts
{
    QString protocol;
    QString connectionAlias;
    QString server;
    QString user;
    QString password;  // never printed
    QString company;
    QString filter;
    QString version;   // "version;date"
};

class TModuleLibrary
{
public:
    // Throws Exception when the library cannot be loaded or lacks an export.
    explicit TModuleLibrary(const QString &path);
    ~TModuleLibrary();
    TModuleLibrary(const TModuleLibrary &) = delete;
    TModuleLibrary &operator=(const TModuleLibrary &) = delete;

    const QString &Path() const { return m_path; }

    uintptr_t LoadW(uint32_t value, const TLoadTexts &texts);
    void Unload();
    void CambiarAltura(int n);
    void CambiarTamano(int width, int height);

    // Name and value of each identity export, the wide forms first.
    QList<QPair<QString, QString>> Identity();

private:
    template <class F>
    void resolve(F &function, const char *name);

    QString m_path;
    void *m_handle = nullptr;
    decltype(&VOpLoadDllW) m_loadW = nullptr;
    decltype(&VOpUnLoadDll) m_unload = nullptr;
    decltype(&getServerGuidNet) m_guidNet = nullptr;
    decltype(&getServerNameNet) m_nameNet = nullptr;
    decltype(&getServerPublicT) m_publicT = nullptr;
    decltype(&getServerGuidNetW) m_guidNetW = nullptr;
    decltype(&getServerNameNetW) m_nameNetW = nullptr;
    decltype(&getServerPublicTW) m_publicTW = nullptr;
    decltype(&::CambiarAltura) m_changeHeight = nullptr;
    decltype(&::CambiarTamano) m_changeSize = nullptr;
};
