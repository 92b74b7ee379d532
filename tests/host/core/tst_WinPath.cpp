/*
 * Resolves Windows paths against a temporary folder that acts as drive C and compares the results
 * with local paths. The setup has to run first, because it creates the folders whose spelling the
 * rows expect and registers the root. Resolving only reads the disk, which the last test confirms.
 */
#include "WinPath.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class tst_WinPath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void createsNothing();

private:
    QTemporaryDir m_root;
};

void tst_WinPath::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("velbor/Vevi/NM/wrk")));
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("INTEGRACION")));
    SetDriveRoot(QLatin1Char('c'), m_root.path());
}

void tst_WinPath::resolve_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("local");
    QTest::newRow("mail log, cases as on disk")
        << "C:\\Velbor\\Vevi\\nm\\wrk\\MailLog.txt" << "/velbor/Vevi/NM/wrk/MailLog.txt";
    QTest::newRow("folder with trailing separator") << "C:\\Integracion\\" << "/INTEGRACION/";
    // VELBOR takes the spelling found on disk, velbor; Version does not exist there, so it and the
    // rest stay as written.
    QTest::newRow("missing components kept as written")
        << "C:\\VELBOR\\Version\\Textos.ini" << "/velbor/Version/Textos.ini";
    QTest::newRow("lower-case drive letter") << "c:\\integracion\\doc.pdf" << "/INTEGRACION/doc.pdf";
    // The two steps up stop at the root, so the result is still under the temporary folder.
    QTest::newRow("dot-dot stays below the root") << "C:\\..\\..\\etc\\passwd" << "/etc/passwd";
    QTest::newRow("forward slashes") << "C:/Integracion/a.txt" << "/INTEGRACION/a.txt";
}

void tst_WinPath::resolve()
{
    QFETCH(QString, windows);
    QFETCH(QString, local);
    QCOMPARE(ResolveWindowsPath(windows), m_root.path() + local);
}

void tst_WinPath::createsNothing()
{
    ResolveWindowsPath(QStringLiteral("C:\\Nuevo\\Carpeta\\x.txt"));
    QVERIFY(!QDir(m_root.path() + QStringLiteral("/Nuevo")).exists());
}

QTEST_GUILESS_MAIN(tst_WinPath)
#include "tst_WinPath.moc"
