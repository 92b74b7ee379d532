/*
 * Checks the two ways CreateForm can fail: an error in the OnCreate handler goes to OnException
 * and the module stays owned, while an error in the constructor reaches the caller and leaves the
 * reference null.
 */
#include "TApplication.h"
#include "TComponent.h"

#include <QTest>

namespace {

class Recorder : public TDataModule
{
public:
    // Static, so the entries can still be read once the instance is gone; nothing here clears it
    // between tests.
    static inline QStringList log;
    Recorder()
    {
        OnCreate = [](QObject *) {
            log << QStringLiteral("create");
            throw Exception(QStringLiteral("fallo en el create"));
        };
    }
    ~Recorder() override { log << QStringLiteral("destroy"); }
};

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
    app.FreeComponent(ref);
    QCOMPARE(Recorder::log, (QStringList{QStringLiteral("create"), QStringLiteral("destroy")}));
}

void tst_TApplication::constructorErrorLeavesReferenceNull()
{
    TApplication app;
    // A non-null start value, never dereferenced, so the null check below passes only if
    // CreateForm itself writes the reference.
    Unbuildable *ref = reinterpret_cast<Unbuildable *>(quintptr(1));
    QVERIFY_THROWS_EXCEPTION(Exception, app.CreateForm(ref));
    QVERIFY(ref == nullptr);
}

QTEST_GUILESS_MAIN(tst_TApplication)
#include "tst_TApplication.moc"
