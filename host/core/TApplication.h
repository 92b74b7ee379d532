#pragma once

// The application object of the class library. The host creates exactly one,
// after QApplication and before loading any module, and destroys it before
// QApplication goes. Its tag holds the current company code; it owns the
// objects that modules create through it and shows the errors nobody caught.

#include "VelborCoreExport.h"
#include "Exception.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class VELBORCORE_EXPORT TApplication
{
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // The current company code; 16-bit values, as the COD_EMPR columns.
    int Tag = 0;
    QString Title;

    // Called instead of the default message box when set (scripted runs and
    // tests record the messages this way).
    std::function<void(const QString &message)> OnException;

    // Shows an error that reached the application: OnException when set,
    // otherwise a critical message box (or standard error without a display).
    // Messages queued by HandleExceptionLater and not shown yet came from the
    // same operation: they are dropped, so that it tells one failure.
    void HandleException(const std::exception &e);
    void ShowException(const QString &message);
    // For a failure met where no dialog may open (painting, a model's data(),
    // a record calculation): shown once the event being handled is done.
    // The same message queued again before then is shown once.
    void HandleExceptionLater(const std::exception &e);
    // For an operation that tells its failure its own way (a decision writes
    // it to its log): what it queued on the way is part of that failure.
    void DiscardQueuedExceptions();

    // The one way an event handler's failure reaches the display: runs the
    // handler and shows the error it ends with (Report), which goes no
    // further; Qt's event delivery and the module's exports never see it.
    template <class Handler>
    static void Guarded(Handler &&handler)
    {
        try {
            handler();
        } catch (const std::exception &e) {
            Report(e);
        }
    }
    // Shows an error that reached a handler: the application object's
    // HandleException, or standard error while there is none.
    static void Report(const std::exception &e);

    // Creates a component owned by the application, the way the class
    // library's CreateForm does: the object is constructed, the caller's
    // reference is set, and only then does its creation handler run. An error
    // in the handler is shown and the object stays; an error in the
    // constructor leaves the reference null and propagates. The arguments go
    // to the constructor (a form given the data module it works on).
    template <class T, class... Args>
    void CreateForm(T *&reference, Args &&...args)
    {
        reference = nullptr;
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        T *created = object.get();
        reference = created;
        InsertComponent(std::move(object));
        Guarded([created] {
            if (created->OnCreate)
                created->OnCreate(created);
        });
    }

    // Takes ownership of a component.
    void InsertComponent(std::unique_ptr<QObject> component);
    // Destroys an owned component now; a component not owned is left alone.
    void FreeComponent(QObject *component);
    bool Owns(const QObject *component) const;

private:
    void showQueued();

    std::vector<std::unique_ptr<QObject>> m_components;
    QStringList m_queued;
    // Receives the queued call that shows m_queued; goes with the application.
    std::unique_ptr<QObject> m_queueContext;
};

// The application object of this process. Throws when the host has created none.
VELBORCORE_EXPORT TApplication &Application();
VELBORCORE_EXPORT bool HasApplication();
// The application object's HandleExceptionLater; standard error while there
// is none.
VELBORCORE_EXPORT void ReportExceptionLater(const std::exception &e);
