// The load and unload sequence on the module's static libraries: the order
// of creation, each reference set before its object's creation handler, the
// failure table, and calls outside the host's sequence.

#include "CreationFailures.h"
#include "DZelvano.h"
#include "HostGlobals.h"
#include "ModuleDatabase.h"
#include "ModuleEntry.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TextConvert.h"
#include "UCrearPrograma.h"
#include "UUsuario.h"
#include "UZelvano.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

ModuleDatabase &database()
{
    static ModuleDatabase db;
    return db;
}

TLoadParameters loadParameters()
{
    static const std::u16string alias = database().path16();
    TLoadParameters p;
    p.protocol = u"SQLITE";
    p.connectionAlias = alias;
    p.server = u"srv";
    p.user = u"app";
    p.password = u"secreta";
    p.company = u"1";
    p.version = u"7.1;2024-05-01";
    return p;
}

// One character for each global pointer, in the order data module, approval form, credential
// dialog, with a dash for null. "DF-" means that the dialog does not exist yet.
QString references()
{
    return QStringLiteral("%1%2%3").arg(DtmZelvano ? 'D' : '-').arg(FrmZelvano ? 'F' : '-').arg(FrmUsuario ? 'U' : '-');
}

} // namespace

class tst_UCrearPrograma : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void creationOrder();
    void failures_data();
    void failures();
    void unloadOrder();
    void callsOutsideTheSequence();

private:
    std::unique_ptr<TApplication> m_application;
    QStringList m_shown;
};

void tst_UCrearPrograma::init()
{
    m_application = std::make_unique<TApplication>();
    m_shown.clear();
    m_application->OnException = [this](const QString &message) { m_shown << message; };
}

void tst_UCrearPrograma::cleanup()
{
    ModuleEntry::Unload();
    m_application.reset();
}

void tst_UCrearPrograma::creationOrder()
{
    QStringList seen;
    const TCreationFailures watching({}, [&seen](const char *name) {
        seen << QString::fromLatin1(name) + QLatin1Char(' ') + references();
    });

    const uintptr_t handle = ModuleEntry::Load(loadParameters());

    QCOMPARE(seen, (QStringList{
        "TDtmZelvano.Create ---",
        "TDtmZelvano.DataModuleCreate D--",
        "TFrmZelvano.Create D--",
        "TFrmZelvano.FormCreate DF-",
        "TFrmUsuario.Create DF-",
    }));
    QVERIFY(m_shown.isEmpty());
    QVERIFY(handle != 0);
    QCOMPARE(gFrmPrograma, static_cast<TfrmFormaMaestro *>(FrmZelvano));
    QCOMPARE(uintptr_t(FrmZelvano->Handle()), handle);
    QVERIFY(m_application->Owns(DtmZelvano));
    QVERIFY(m_application->Owns(FrmZelvano));
    QVERIFY(m_application->Owns(FrmUsuario));
    QVERIFY(!FrmUsuario->isVisible());
    QVERIFY(!FrmZelvano->BitBtnAprobar->isEnabled());
    QVERIFY(!FrmZelvano->BitBtnRechazar->isEnabled());
    QCOMPARE(FrmZelvano->DCOMCnction->ServerGUID(), QStringLiteral("{5CD47C8C-FB6B-4F58-9498-BC0B13494370}"));
    QCOMPARE(FrmZelvano->DCOMCnction->ServerName(), QStringLiteral("VZelvano.VZelvanoDmr"));
    QCOMPARE(FrmZelvano->DCOMCnction->ServerGUID(), Globals().gStServerGUID);
    QCOMPARE(FrmZelvano->DCOMCnction->ServerName(), Globals().gStServerName);
    QCOMPARE(fromWideText(Globals().gStNombProg.data()), QStringLiteral("VZelvano"));
}

void tst_UCrearPrograma::failures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("references");
    QTest::addColumn<bool>("handle");

    // A creation handler's error is shown and the load goes on. Without the
    // data module's handler the request list keeps its placeholder query,
    // which the server refuses when the form opens it: shown as well.
    QTest::newRow("data module handler") << "TDtmZelvano.DataModuleCreate" << 2 << "DFU" << true;
    QTest::newRow("approval form handler") << "TFrmZelvano.FormCreate" << 1 << "DFU" << true;
    // Both handlers fail and the query keeps its placeholder, yet the count stays at two and does
    // not rise to three.
    QTest::newRow("both handlers") << "TDtmZelvano.DataModuleCreate,TFrmZelvano.FormCreate" << 2 << "DFU" << true;
    // An error while an object is built ends the load; what came before stays.
    QTest::newRow("data module built") << "TDtmZelvano.Create" << 1 << "---" << false;
    QTest::newRow("approval form built") << "TFrmZelvano.Create" << 1 << "D--" << false;
    // The form exists at this point, but the result is still zero and gFrmPrograma stays null: a
    // handle is given out once the dialog is built as well.
    QTest::newRow("credential dialog built") << "TFrmUsuario.Create" << 1 << "DF-" << false;
}

void tst_UCrearPrograma::failures()
{
    QFETCH(QString, failing);
    QFETCH(int, shown);
    QFETCH(QString, references);
    QFETCH(bool, handle);

    const TCreationFailures failures(failing.split(QLatin1Char(',')));
    const uintptr_t result = ModuleEntry::Load(loadParameters());

    QCOMPARE(m_shown.size(), shown);
    QVERIFY2(m_shown.first().startsWith(QStringLiteral("Fallo de prueba en ")), qPrintable(m_shown.first()));
    QVERIFY2(m_shown.last().startsWith(QStringLiteral("Fallo de prueba en ")) || failing.startsWith(QLatin1String("TDtmZelvano.DataModuleCreate")),
             qPrintable(m_shown.last()));
    QCOMPARE(::references(), references);
    QCOMPARE(result != 0, handle);
    QCOMPARE(gFrmPrograma != nullptr, handle);
    if (FrmZelvano && failing.contains(QStringLiteral("FormCreate")))
        QCOMPARE(fromWideText(Globals().gStNombProg.data()), QStringLiteral("VZelvano"));

    // The unload releases whatever the load created.
    QList<QPointer<QObject>> created{DtmZelvano, FrmZelvano, FrmUsuario};
    ModuleEntry::Unload();
    QCOMPARE(::references(), QStringLiteral("---"));
    QVERIFY(!gFrmPrograma);
    for (const auto &object : created)
        QVERIFY(object.isNull());
    QCOMPARE(m_shown.size(), shown);
}

void tst_UCrearPrograma::unloadOrder()
{
    QVERIFY(ModuleEntry::Load(loadParameters()) != 0);
    QStringList steps;
    FrmZelvano->OnClose = [&steps](QObject *) { steps << "close FrmZelvano"; };
    FrmUsuario->OnClose = [&steps](QObject *) { steps << "close FrmUsuario"; };
    for (QObject *object : std::initializer_list<QObject *>{DtmZelvano, FrmZelvano, FrmUsuario}) {
        const QString name = object->objectName();
        connect(object, &QObject::destroyed, this, [&steps, name] { steps << "free " + name; });
    }

    ModuleEntry::Unload();

    QCOMPARE(steps, (QStringList{"close FrmZelvano", "free FrmZelvano", "close FrmUsuario",
                                 "free FrmUsuario", "free DtmZelvano"}));
    QVERIFY(!ModuleLoaded());
}

void tst_UCrearPrograma::callsOutsideTheSequence()
{
    // Before any load.
    ModuleEntry::Unload();
    ModuleEntry::CambiarTamano(100, 100);
    QVERIFY(m_shown.isEmpty());

    const uintptr_t first = ModuleEntry::Load(loadParameters());
    QPointer<TFrmZelvano> form = FrmZelvano;

    // A second load creates and writes nothing and answers the same window.
    TLoadParameters other = loadParameters();
    other.server = u"otro";
    QCOMPARE(ModuleEntry::Load(other), first);
    QCOMPARE(FrmZelvano, form.data());
    QCOMPARE(Globals().gStParSrv, QStringLiteral("srv"));

    ModuleEntry::Unload();
    QVERIFY(form.isNull());
    // After the unload nothing reaches the released form.
    ModuleEntry::Unload();
    ModuleEntry::CambiarAltura(200);
    ModuleEntry::CambiarTamano(300, 200);
    ModuleEntry::ResizeFromText(u"300", u"200");
    QVERIFY(m_shown.isEmpty());

    // And the module loads again.
    QVERIFY(ModuleEntry::Load(other) != 0);
    QCOMPARE(Globals().gStParSrv, QStringLiteral("otro"));
}

// The forms are widgets, so the program needs the full QApplication.
QTEST_MAIN(tst_UCrearPrograma)
#include "tst_UCrearPrograma.moc"
