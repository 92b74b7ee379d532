#include "TApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
// Set by the one TApplication the host creates; a plain pointer so that
// nothing runs when the library loads.
TApplication *s_application = nullptr;
}

TApplication::TApplication() : m_queueContext(std::make_unique<QObject>())
{
    s_application = this;
}

TApplication::~TApplication()
{
    // Components go in the reverse order of their creation, as the owner's
    // destructor of the class library frees them.
    while (!m_components.empty())
        m_components.pop_back();
    if (s_application == this)
        s_application = nullptr;
}

void TApplication::HandleException(const std::exception &e)
{
    // One message per operation: what the operation met on its way and
    // queued (a record it could not calculate) is told by its own failure.
    DiscardQueuedExceptions();
    ShowException(exceptionMessage(e));
}

void TApplication::DiscardQueuedExceptions()
{
    m_queued.clear();
}

void TApplication::ShowException(const QString &message)
{
    if (OnException) {
        OnException(message);
        return;
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, Title, message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void TApplication::HandleExceptionLater(const std::exception &e)
{
    const QString message = exceptionMessage(e);
    if (m_queued.contains(message))
        return;
    m_queued.append(message);
    if (m_queued.size() == 1)
        QMetaObject::invokeMethod(m_queueContext.get(), [this] { showQueued(); }, Qt::QueuedConnection);
}

void TApplication::showQueued()
{
    // Taken first: showing a message runs events that may queue new ones.
    const QStringList messages = std::exchange(m_queued, {});
    for (const QString &message : messages)
        ShowException(message);
}

void TApplication::Report(const std::exception &e)
{
    if (s_application)
        s_application->HandleException(e);
    else
        std::fprintf(stderr, "%s\n", e.what());
}

void TApplication::InsertComponent(std::unique_ptr<QObject> component)
{
    m_components.push_back(std::move(component));
}

void TApplication::FreeComponent(QObject *component)
{
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [component](const auto &owned) { return owned.get() == component; });
    if (it == m_components.end())
        return;
    // Take it out of the list first: its destructor may reach the application.
    std::unique_ptr<QObject> doomed = std::move(*it);
    m_components.erase(it);
}

bool TApplication::Owns(const QObject *component) const
{
    return std::any_of(m_components.begin(), m_components.end(),
                       [component](const auto &owned) { return owned.get() == component; });
}

TApplication &Application()
{
    if (!s_application)
        throw Exception(QStringLiteral("No hay un objeto de aplicación."));
    return *s_application;
}

bool HasApplication()
{
    return s_application != nullptr;
}

void ReportExceptionLater(const std::exception &e)
{
    if (s_application)
        s_application->HandleExceptionLater(e);
    else
        std::fprintf(stderr, "%s\n", e.what());
}
