/*
 * Follows errors thrown while objects are created, in guarded handlers and in queued reports to
 * the place where they are shown. Most tests build a TApplication of their own and collect what
 * OnException receives in a string list, so both the texts and their order can be compared. Queued
 * errors need a turn of the event loop, which the tests give with processEvents(); the others are
 * expected without one. Each application object is a local that is gone when its test ends, and
 * the last test relies on that.
 */
#include "TApplication.h"
#include "TComponent.h"

#include <QTest>
#include <stdexcept>

namespace {

// Leaves a trace of its creation and destruction and fails in OnCreate, after its constructor has
// finished: the object is complete, so it can be kept.
class Recorder : public TDataModule
{
public:
    // Static, because the last entry is written by the destructor and read once the object is
    // gone. It is not cleared, so a second test using this class would find the old entries.
    static inline QStringList log;
    Recorder()
    {
        OnCreate = [](QObject *) {
            // Logged before the throw, so the entry shows that the handler ran although it failed.
            log << QStringLiteral("create");
            throw Exception(QStringLiteral("fallo en el create"));
        };
    }
    ~Recorder() override { log << QStringLiteral("destroy"); }
};

// Fails inside the constructor, so no object ever comes to exist, unlike Recorder.
class Unbuildable : public TDataModule
{
public:
    Unbuildable() { throw Exception(QStringLiteral("recurso ilegible")); }
};

} // namespace

class tst_TApplication : public QObject
{
    Q_OBJECT
private slots:
    void handlerErrorIsShownAndObjectStays();
    void constructorErrorLeavesReferenceNull();
    void laterErrorsShownOnceAfterTheEvent();
    void operationFailureTellsWhatItQueued();
    void guardedHandlerErrorIsShownAndGoesNoFurther();
};

void tst_TApplication::handlerErrorIsShownAndObjectStays()
{
    QStringList shown;
    TApplication app;
    app.OnException = [&](const QString &m) { shown << m; };
    Recorder *ref = nullptr;
    app.CreateForm(ref);
    QVERIFY(ref);
    QVERIFY(app.Owns(ref));
    QCOMPARE(shown, QStringList{QStringLiteral("fallo en el create")});
    // Destroys the object at once: the log is compared on the next line without running the event
    // loop.
    app.FreeComponent(ref);
    QCOMPARE(Recorder::log, (QStringList{QStringLiteral("create"), QStringLiteral("destroy")}));
}

void tst_TApplication::constructorErrorLeavesReferenceNull()
{
    TApplication app;
    // A non-null start value that is never dereferenced; with nullptr the last check would pass
    // even if CreateForm left the reference untouched.
    Unbuildable *ref = reinterpret_cast<Unbuildable *>(quintptr(1));
    // A constructor's error reaches the caller, whereas an OnCreate error is shown and swallowed.
    QVERIFY_THROWS_EXCEPTION(Exception, app.CreateForm(ref));
    QVERIFY(ref == nullptr);
}

// Failures met while painting are shown after the event, each message once.
void tst_TApplication::laterErrorsShownOnceAfterTheEvent()
{
    TApplication application;
    QStringList shown;
    application.OnException = [&shown](const QString &message) { shown << message; };
    // 72 equal messages must come out as one entry, ahead of the different message queued after
    // them.
    for (int cell = 0; cell < 72; ++cell)
        application.HandleExceptionLater(Exception(QStringLiteral("No se pudo leer el empleado")));
    application.HandleExceptionLater(Exception(QStringLiteral("No se pudo leer la entidad")));
    QVERIFY(shown.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(shown, QStringList({QStringLiteral("No se pudo leer el empleado"), QStringLiteral("No se pudo leer la entidad")}));
    // A second turn adds nothing, so the queue was emptied when it was shown.
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), 2);
}

// An operation that fails tells its own failure; what it queued on the way
// is not shown besides.
void tst_TApplication::operationFailureTellsWhatItQueued()
{
    TApplication application;
    QStringList shown;
    application.OnException = [&shown](const QString &message) { shown << message; };
    application.HandleExceptionLater(Exception(QStringLiteral("No se pudo leer el empleado")));
    // The direct report drops the pending one: after the event loop has run, the list holds this
    // message alone.
    application.HandleException(Exception(QStringLiteral("Se perdió la conexión con la base de datos")));
    QCoreApplication::processEvents();
    QCOMPARE(shown, QStringList{QStringLiteral("Se perdió la conexión con la base de datos")});

    // Discarding without a report: the count stays at the one message shown above.
    application.HandleExceptionLater(Exception(QStringLiteral("No se pudo leer el empleado")));
    application.DiscardQueuedExceptions();
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), 1);
}

// Every event handler's error takes this one way: shown through the
// application object, never out to Qt's event delivery, and on standard
// error while no application object exists yet.
void tst_TApplication::guardedHandlerErrorIsShownAndGoesNoFurther()
{
    // Holds because the application objects of the earlier tests have been destroyed; the next
    // call needs this state.
    QVERIFY(!HasApplication());
    TApplication::Guarded([] { throw Exception(QStringLiteral("antes de la aplicación")); });

    QStringList shown;
    TApplication app;
    app.OnException = [&](const QString &m) { shown << m; };
    bool ran = false;
    TApplication::Guarded([&] { ran = true; });
    QVERIFY(ran);
    QVERIFY(shown.isEmpty());
    TApplication::Guarded([] { throw EConvertError(QStringLiteral("'x' no es un valor entero válido")); });
    // A standard exception is shown by its what() text, in the same way as the library's own
    // kinds.
    TApplication::Guarded([] { throw std::runtime_error("sin memoria"); });
    QCOMPARE(shown, (QStringList{QStringLiteral("'x' no es un valor entero válido"), QStringLiteral("sin memoria")}));
}

QTEST_GUILESS_MAIN(tst_TApplication)
#include "tst_TApplication.moc"
