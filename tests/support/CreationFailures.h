#pragma once

// Watches the creation steps of the module's objects for as long as it
// lives: each step goes to the watcher, if any, and a step named in the
// failing list throws "Fallo de prueba en <step>", as a failing constructor
// or creation handler would.

#include "CreationSteps.h"
#include "Exception.h"

#include <QString>
#include <QStringList>
#include <functional>

class TCreationFailures : public ICreationObserver
{
public:
    using TWatcher = std::function<void(const char *step)>;

    explicit TCreationFailures(QStringList failing = {}, TWatcher watcher = {})
        : m_failing(std::move(failing)), m_watcher(std::move(watcher))
    {
        SetCreationObserver(this);
    }
    ~TCreationFailures() override { SetCreationObserver(nullptr); }
    TCreationFailures(const TCreationFailures &) = delete;
    TCreationFailures &operator=(const TCreationFailures &) = delete;

    void StepReached(const char *step) override
    {
        if (m_watcher)
            m_watcher(step);
        const QString name = QString::fromLatin1(step);
        if (m_failing.contains(name))
            throw Exception(QStringLiteral("Fallo de prueba en %1").arg(name));
    }

private:
    QStringList m_failing;
    TWatcher m_watcher;
};
