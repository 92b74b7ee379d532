// The built CZelvano module through its exports, loaded with dlopen as the
// host loads it: the identity exports in every state, the load parameters,
// the resize calls, conversion errors and calls outside the host's sequence.

#include "ModuleDatabase.h"
#include "CZelvano.h"
#include "CreationFailures.h"
#include "HostGlobals.h"
#include "TApplication.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace {

// The exports, resolved from the loaded module.
struct TExports
{
    decltype(&VOpLoadDll) load = nullptr;
    decltype(&VOpLoadDllW) loadW = nullptr;
    decltype(&VOpUnLoadDll) unload = nullptr;
    decltype(&getServerGuidNet) guidNet = nullptr;
    decltype(&getServerNameNet) nameNet = nullptr;
    decltype(&getServerPublicT) publicT = nullptr;
    decltype(&getServerGuidNetW) guidNetW = nullptr;
    decltype(&getServerNameNetW) nameNetW = nullptr;
    decltype(&getServerPublicTW) publicTW = nullptr;
    decltype(&CambiarAltura) changeHeight = nullptr;
    decltype(&CambiarTamano) changeSize = nullptr;
    decltype(&CambiarTamanoW) changeSizeW = nullptr;
};

// F is deduced from the field passed in, and the cast accepts whatever address dlsym returns, so a
// wrong name with an existing symbol goes unnoticed here. A missing symbol ends the process
// through qFatal, which is why the tests call the pointers without checking them.
template <class F>
void resolve(void *library, F &function, const char *name)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function)
        qFatal("the module does not export %s", name);
}

// A host counted text: reference count, length in characters, the characters.
class THostText
{
public:
    // The block is counted in 32-bit units: two for the header, (n + 2) / 2 for the characters and
    // at least one terminator, and one spare. For "640" that is 2 + 2 + 1 = 5 units: the three
    // characters take the first six bytes after the header, and the zero fill behind them ends the
    // text.
    explicit THostText(const QString &text)
        : m_block(2 + (text.size() + 2) / 2 + 1, 0)
    {
        m_block[0] = -1;
        // The length lies directly in front of the first character, so code given only the pointer
        // from data() can find it by stepping back four bytes.
        m_block[1] = int32_t(text.size());
        std::memcpy(&m_block[2], text.utf16(), size_t(text.size()) * 2);
    }
    // The pointer leads into m_block and lives as long as this object. A temporary THostText
    // inside a call's argument list lasts until that call has returned, which is long enough for
    // tamanoW.
    const char16_t *data() const { return reinterpret_cast<const char16_t *>(&m_block[2]); }

private:
    std::vector<int32_t> m_block;
};

// The result is borrowed from the string and ends with it or with its next change. A null QString
// still gives a pointer to an empty text, so a caller that wants a null pointer has to choose it
// itself, as loadW does for the filter.
const char16_t *u16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// Built on the first call and kept until the process ends, so the loads in this program share one
// database path.
ModuleDatabase &database()
{
    static ModuleDatabase db;
    return db;
}

struct TParameters
{
    QString protocol = QStringLiteral("SQLITE");
    QString alias = database().path();
    QString server = QStringLiteral("srv01");
    QString user = QStringLiteral("appuser");
    QString password = QStringLiteral("pw-1");
    QString company = QStringLiteral("1");
    QString filter;
    QString version = QStringLiteral("7.1;2024-05-01");
};

// Hidden windows are searched too, so the credential dialog is found although it is not visible. A
// null result means that no top-level widget has that name.
QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

} // namespace

class tst_CZelvano : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the four fixed slots by name: the TestCase pair once around the whole run,
    // init and cleanup around each test and, where a _data slot supplies rows, around each row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void identityInEveryState();
    void unloadBeforeLoad();
    void loadCopiesTheParameters();
    void bothLoadFormsAgree();
    void versionAndDate_data();
    void versionAndDate();
    void filterParameter_data();
    void filterParameter();
    void parameterOneIsNotRead_data();
    void parameterOneIsNotRead();
    void resize();
    void resizeFromBadText_data();
    void resizeFromBadText();
    void callsOutsideTheSequence();
    void failures_data();
    void failures();

private:
    // A zero result means that the load did not finish. The first argument defaults to 0, and
    // parameterOneIsNotRead passes other values to show that it has no effect.
    uintptr_t loadW(const TParameters &p, uint32_t first = 0);
    void checkIdentity();

    void *m_library = nullptr;
    TExports m_x;
    std::unique_ptr<TApplication> m_application;
    // The messages shown through OnException since init, in order. An empty list is how a test
    // proves that a call raised no error.
    QStringList m_shown;
};

void tst_CZelvano::initTestCase()
{
    m_library = dlopen(ZELVANO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_library, dlerror());
    resolve(m_library, m_x.load, "VOpLoadDll");
    resolve(m_library, m_x.loadW, "VOpLoadDllW");
    resolve(m_library, m_x.unload, "VOpUnLoadDll");
    resolve(m_library, m_x.guidNet, "getServerGuidNet");
    resolve(m_library, m_x.nameNet, "getServerNameNet");
    resolve(m_library, m_x.publicT, "getServerPublicT");
    resolve(m_library, m_x.guidNetW, "getServerGuidNetW");
    resolve(m_library, m_x.nameNetW, "getServerNameNetW");
    resolve(m_library, m_x.publicTW, "getServerPublicTW");
    resolve(m_library, m_x.changeHeight, "CambiarAltura");
    resolve(m_library, m_x.changeSize, "CambiarTamano");
    resolve(m_library, m_x.changeSizeW, "CambiarTamanoW");
}

void tst_CZelvano::init()
{
    m_application = std::make_unique<TApplication>();
    m_shown.clear();
    // The handler collects the message in place of a dialog, which would stop an unattended run.
    m_application->OnException = [this](const QString &message) { m_shown << message; };
}

void tst_CZelvano::cleanup()
{
    // The unload comes first, while the application object still exists. It also runs after a
    // failed check: a load left open would make the next test's load answer the old window and
    // ignore its parameters. After a test that has already unloaded, it does nothing.
    m_x.unload();
    m_application.reset();
}

void tst_CZelvano::cleanupTestCase()
{
    // The module stays mapped: Qt may still hold its meta-objects.
}

uintptr_t tst_CZelvano::loadW(const TParameters &p, uint32_t first)
{
    return m_x.loadW(first, u16(p.protocol), u16(p.alias), u16(p.server), u16(p.user),
                     u16(p.password), u16(p.company), p.filter.isNull() ? nullptr : u16(p.filter),
                     u16(p.version));
}

// A failing QCOMPARE leaves this helper, not the test that called it: the test is marked as failed
// but goes on with its next line.
void tst_CZelvano::checkIdentity()
{
    struct TCase
    {
        void (*wide)(BSTR *);
        const char16_t *(*pointer)(const char16_t **);
        QString value;
    };
    const TCase cases[] = {
        {m_x.guidNet, m_x.guidNetW, QStringLiteral("{099CD934-8515-4791-A87E-728A2C37B617}")},
        {m_x.nameNet, m_x.nameNetW, QStringLiteral("VZelvanoBD.VZelvano")},
        {m_x.publicT, m_x.publicTW, QStringLiteral("7d30a9e5f21c84b0")},
    };
    for (const TCase &c : cases) {
        // The variable's old wide text is released (ASan would see a leak or a bad free).
        BSTR variable = SysAllocString(u"anterior");
        c.wide(&variable);
        // The prefix of a BSTR counts bytes, so the 19 characters of "VZelvanoBD.VZelvano" must
        // give 38.
        QCOMPARE(SysStringByteLen(variable), uint32_t(c.value.size() * 2));
        QCOMPARE(QString::fromUtf16(variable, c.value.size()), c.value);
        // The second call replaces a text the module itself allocated, where the first replaced
        // one made by the test. Reading up to the terminator this time also shows that the text
        // ends where it should.
        c.wide(&variable);
        QCOMPARE(QString::fromUtf16(variable), c.value);
        SysFreeString(variable);
        // A variable that holds no text has nothing to release and must still be filled.
        BSTR empty = nullptr;
        c.wide(&empty);
        QCOMPARE(QString::fromUtf16(empty), c.value);
        SysFreeString(empty);

        const char16_t *stored = nullptr;
        const char16_t *returned = c.pointer(&stored);
        // These are pointers, so the comparison is of addresses: the export returns the very
        // pointer it stores. No release follows, since the text remains the module's constant.
        QCOMPARE(returned, stored);
        QCOMPARE(QString::fromUtf16(stored), c.value);
        // The same constant every time.
        QCOMPARE(c.pointer(&stored), returned);
    }
}

void tst_CZelvano::identityInEveryState()
{
    checkIdentity();
    QVERIFY(loadW(TParameters()) != 0);
    checkIdentity();
    m_x.unload();
    checkIdentity();
    QVERIFY(m_shown.isEmpty());
}

void tst_CZelvano::unloadBeforeLoad()
{
    // Compared as a count, so that a window created by the stray unload would show up as well as
    // one removed.
    const auto before = QApplication::topLevelWidgets().size();
    m_x.unload();
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    QVERIFY(m_shown.isEmpty());
}

void tst_CZelvano::loadCopiesTheParameters()
{
    TParameters p;
    p.filter = QStringLiteral("COD_EMPL 15 \"AND A.COD_EMPL = 15\"");
    const uintptr_t handle = loadW(p);
    QVERIFY(handle != 0);
    QVERIFY(m_shown.isEmpty());

    const THostGlobals &g = Globals();
    QCOMPARE(g.gStProtocolo, p.protocol);
    QCOMPARE(g.gStAliasCnx, p.alias);
    QCOMPARE(g.gStParSrv, p.server);
    QCOMPARE(g.gStParUsu, p.user);
    QCOMPARE(g.gStParPas, p.password);
    QCOMPARE(g.gStParEmp, p.company);
    QCOMPARE(g.gStParHpv, QStringLiteral("AND A.COD_EMPL = 15"));
    QCOMPARE(*g.gSlParams, (QStringList{"COD_EMPL", "15", "AND A.COD_EMPL = 15"}));
    QCOMPARE(g.gStServerGUID, QStringLiteral("{5CD47C8C-FB6B-4F58-9498-BC0B13494370}"));
    QCOMPARE(g.gStServerName, QStringLiteral("VZelvano.VZelvanoDmr"));
    QCOMPARE(g.gStServerGUIDNet, QStringLiteral("{099CD934-8515-4791-A87E-728A2C37B617}"));
    QCOMPARE(g.gStServerNameNet, QStringLiteral("VZelvanoBD.VZelvano"));
    QCOMPARE(g.gStPublicKeyToken, QStringLiteral("7d30a9e5f21c84b0"));
    QCOMPARE(g.gStVersionCliente, QStringLiteral("7.1"));
    QCOMPARE(g.gStFechaCliente, QStringLiteral("2024-05-01"));

    // The handle is the approval form's window; the credential dialog waits hidden.
    QWidget *form = QWidget::find(WId(handle));
    QVERIFY(form);
    QCOMPARE(form->metaObject()->className(), "TFrmZelvano");
    QCOMPARE(form->size(), QSize(898, 655));
    QWidget *dialog = topLevel(QStringLiteral("FrmUsuario"));
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());

    m_x.unload();
    QVERIFY(!topLevel(QStringLiteral("FrmZelvano")));
    QVERIFY(!topLevel(QStringLiteral("FrmUsuario")));
    // The globals written at load stay.
    QCOMPARE(Globals().gStParSrv, p.server);
    QCOMPARE(Globals().gSlParams->size(), 3);
}

void tst_CZelvano::bothLoadFormsAgree()
{
    const QString texts[8] = {"SQLITE", database().path(), "srv02", "u2", "pw-2", "3", "\"AND A.CAS_CONT = 4\"", "8;2025-01-02"};
    BSTR wide[8];
    for (int k = 0; k < 8; ++k)
        wide[k] = SysAllocStringLen(u16(texts[k]), uint32_t(texts[k].size()));

    QVERIFY(m_x.load(0, wide[0], wide[1], wide[2], wide[3], wide[4], wide[5], wide[6], wide[7]) != 0);
    const THostGlobals &g = Globals();
    QCOMPARE(g.gStProtocolo, texts[0]);
    QCOMPARE(g.gStAliasCnx, texts[1]);
    QCOMPARE(g.gStParSrv, texts[2]);
    QCOMPARE(g.gStParUsu, texts[3]);
    QCOMPARE(g.gStParPas, texts[4]);
    QCOMPARE(g.gStParEmp, texts[5]);
    // The filter is a single quoted item, so the stored clause lacks the two quotes of texts[6]
    // and needs its own expected value.
    QCOMPARE(g.gStParHpv, QStringLiteral("AND A.CAS_CONT = 4"));
    QCOMPARE(g.gStVersionCliente, QStringLiteral("8"));
    QCOMPARE(g.gStFechaCliente, QStringLiteral("2025-01-02"));

    // The texts passed in are still the caller's, as they were.
    for (int k = 0; k < 8; ++k) {
        // Compared before it is released. Had the export freed the text, the SysFreeString that
        // follows would be a second release.
        QCOMPARE(QString::fromUtf16(wide[k], texts[k].size()), texts[k]);
        SysFreeString(wide[k]);
    }
}

void tst_CZelvano::versionAndDate_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("date");
    QTest::newRow("version;date") << "7.1.3;2024-05-01" << "7.1.3" << "2024-05-01";
    // The globals survive from row to row, so this row also shows that a missing date overwrites
    // the one the previous row stored.
    QTest::newRow("no separator") << "7.1.3" << "7.1.3" << "";
    QTest::newRow("nothing after") << "7.1.3;" << "7.1.3" << "";
    QTest::newRow("a second separator stays in the date") << "7;a;b" << "7" << "a;b";
    QTest::newRow("empty") << "" << "" << "";
}

void tst_CZelvano::versionAndDate()
{
    QFETCH(QString, parameter);
    QFETCH(QString, version);
    QFETCH(QString, date);
    TParameters p;
    p.version = parameter;
    QVERIFY(loadW(p) != 0);
    QCOMPARE(Globals().gStVersionCliente, version);
    QCOMPARE(Globals().gStFechaCliente, date);
}

void tst_CZelvano::filterParameter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("parsed");
    QTest::newRow("null") << QString() << false;
    QTest::newRow("empty") << QString("") << false;
    QTest::newRow("blanks and control characters") << QString("  \t \r\n ") << false;
    // The blank in front produces an empty first item, while the blank at the end produces none: "
    // x " becomes "" and "x".
    QTest::newRow("an item") << QString(" x ") << true;
}

void tst_CZelvano::filterParameter()
{
    QFETCH(QString, filter);
    QFETCH(bool, parsed);
    auto sentinel = std::make_unique<QStringList>(QStringList{"anterior"});
    const QStringList *before = sentinel.get();
    Globals().gSlParams = std::move(sentinel);

    TParameters p;
    p.filter = filter;
    QVERIFY(loadW(p) != 0);

    if (parsed) {
        QVERIFY(Globals().gSlParams.get() != before);
        QCOMPARE(*Globals().gSlParams, (QStringList{"", "x"}));
        QCOMPARE(Globals().gStParHpv, QString());
    } else {
        // Kept exactly as passed, and the list untouched.
        QCOMPARE(Globals().gStParHpv, filter.isNull() ? QString() : filter);
        QCOMPARE(Globals().gStParHpv.size(), filter.size());
        QCOMPARE(Globals().gSlParams.get(), before);
        QCOMPARE(*Globals().gSlParams, QStringList{"anterior"});
    }
}

void tst_CZelvano::parameterOneIsNotRead_data()
{
    QTest::addColumn<uint>("first");
    QTest::newRow("0") << 0u;
    QTest::newRow("1") << 1u;
    QTest::newRow("sign bit") << 0x80000000u;
    QTest::newRow("all bits") << 0xFFFFFFFFu;
}

void tst_CZelvano::parameterOneIsNotRead()
{
    QFETCH(uint, first);
    TParameters p;
    p.filter = QStringLiteral("\"AND A.CAS_CONT = 9\"");
    const uintptr_t handle = loadW(p, first);
    QVERIFY(handle != 0);
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(Globals().gStParHpv, QStringLiteral("AND A.CAS_CONT = 9"));
    QCOMPARE(Globals().gStParSrv, p.server);
    QCOMPARE(QWidget::find(WId(handle))->size(), QSize(898, 655));
}

void tst_CZelvano::resize()
{
    QWidget *form = QWidget::find(WId(loadW(TParameters())));
    QVERIFY(form);

    m_x.changeSize(640, 480);
    QCOMPARE(form->size(), QSize(640, 480));
    m_x.changeHeight(300);
    QCOMPARE(form->size(), QSize(640, 300));

    m_x.changeSize(100, 100);
    m_x.changeSizeW(THostText("640").data(), THostText("480").data());
    QCOMPARE(form->size(), QSize(640, 480));
    m_x.changeSizeW(THostText("-0").data(), THostText("+12").data());
    QCOMPARE(form->size(), QSize(0, 12));
    QVERIFY(m_shown.isEmpty());
}

void tst_CZelvano::resizeFromBadText_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "abc" << "480" << "'abc' no es un valor entero válido";
    QTest::newRow("the second") << "640" << "4x" << "'4x' no es un valor entero válido";
    // Both texts are bad, yet one message is expected: the height is not converted once the width
    // has failed.
    QTest::newRow("the first is converted first") << "a" << "b" << "'a' no es un valor entero válido";
    QTest::newRow("empty") << "" << "480" << "'' no es un valor entero válido";
    QTest::newRow("a blank") << "640 " << "480" << "'640 ' no es un valor entero válido";
    // 2147483648 is one more than the largest signed 32-bit value, so it is refused and not
    // wrapped to a negative width.
    QTest::newRow("past 32 bits") << "2147483648" << "1" << "'2147483648' no es un valor entero válido";
    QTest::newRow("a decimal point") << "640.0" << "480" << "'640.0' no es un valor entero válido";
}

void tst_CZelvano::resizeFromBadText()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, message);
    QWidget *form = QWidget::find(WId(loadW(TParameters())));
    QVERIFY(form);
    m_x.changeSize(500, 400);

    m_x.changeSizeW(THostText(width).data(), THostText(height).data());

    QCOMPARE(m_shown, QStringList{message});
    QCOMPARE(form->size(), QSize(500, 400));
}

void tst_CZelvano::callsOutsideTheSequence()
{
    TParameters p;
    const uintptr_t first = loadW(p);
    QVERIFY(first != 0);

    // A second load answers the window already loaded and changes nothing.
    TParameters other;
    other.server = QStringLiteral("otro");
    QCOMPARE(loadW(other), first);
    QCOMPARE(Globals().gStParSrv, p.server);

    m_x.unload();
    m_x.unload();
    m_x.changeHeight(10);
    m_x.changeSize(10, 10);
    m_x.changeSizeW(THostText("10").data(), THostText("10").data());
    QVERIFY(m_shown.isEmpty());
    QVERIFY(!topLevel(QStringLiteral("FrmZelvano")));

    const uintptr_t again = loadW(other);
    QVERIFY(again != 0);
    QCOMPARE(Globals().gStParSrv, other.server);
    QCOMPARE(QWidget::find(WId(again))->objectName(), QStringLiteral("FrmZelvano"));
}

void tst_CZelvano::failures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("handle");
    QTest::addColumn<bool>("dialog");
    // An error in the creation handler leaves the form in use and the load goes on to the dialog.
    // An error while the form is being built ends the load before the dialog is reached.
    QTest::newRow("approval form handler") << "TFrmZelvano.FormCreate" << true << true;
    QTest::newRow("approval form built") << "TFrmZelvano.Create" << false << false;
}

void tst_CZelvano::failures()
{
    QFETCH(QString, failing);
    QFETCH(bool, handle);
    QFETCH(bool, dialog);
    auto failures = std::make_unique<TCreationFailures>(QStringList{failing});

    // No exception leaves the export: the error is shown and the result says the rest.
    const uintptr_t result = loadW(TParameters());
    QCOMPARE(m_shown, QStringList{"Fallo de prueba en " + failing});
    QCOMPARE(result != 0, handle);
    QCOMPARE(topLevel(QStringLiteral("FrmUsuario")) != nullptr, dialog);

    // The failure is in force while this object exists. It must go before the load below, which
    // would otherwise fail in the same way.
    failures.reset();
    m_x.unload();
    QVERIFY(!topLevel(QStringLiteral("FrmZelvano")));
    QVERIFY(!topLevel(QStringLiteral("FrmUsuario")));
    QVERIFY(loadW(TParameters()) != 0);
    // Still the one message from the first load, so neither the unload of a partial load nor the
    // fresh load added another.
    QCOMPARE(m_shown.size(), 1);
}

// Creates the QApplication that the widgets need; it is separate from the TApplication made in
// init.
QTEST_MAIN(tst_CZelvano)
#include "tst_CZelvano.moc"
