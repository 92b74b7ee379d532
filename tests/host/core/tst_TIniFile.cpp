// The INI reader: names without regard to case, trimmed values, defaults for
// what is missing, and integers only when the value is a whole number.

#include "Exception.h"
#include "TIniFile.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_TIniFile : public QObject
{
    Q_OBJECT

private:
    // Truncate leaves just the latest row's text under the shared file name. A failed open ends
    // the whole run through qFatal, since the reader would otherwise meet an earlier row's text.
    // The local QFile flushes and closes on return, before the caller's TIniFile opens the path.
    QString write(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("Textos.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(content);
        return path;
    }

    QTemporaryDir m_dir;

private slots:
    void readString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray mailSection = "[CORREO]\r\nSERVIDOR=smtp.velbor.co\r\nPORT=25\r\n";
        QTest::newRow("exact") << mailSection << "CORREO" << "SERVIDOR" << "smtp.velbor.co";
        QTest::newRow("section other case") << mailSection << "correo" << "SERVIDOR" << "smtp.velbor.co";
        QTest::newRow("key other case") << mailSection << "CORREO" << "Servidor" << "smtp.velbor.co";
        QTest::newRow("missing key") << mailSection << "CORREO" << "USEASSL" << "<def>";
        QTest::newRow("missing section") << mailSection << "OTRA" << "SERVIDOR" << "<def>";
        QTest::newRow("key of another section")
            << QByteArray("[OTRA]\nSERVIDOR=x\n[CORREO]\nPORT=1\n") << "CORREO" << "SERVIDOR" << "<def>";
        QTest::newRow("blanks trimmed")
            << QByteArray("[ CORREO ]\n  SERVIDOR  =   smtp.x.co  \t\n") << "CORREO" << "SERVIDOR" << "smtp.x.co";
        QTest::newRow("empty value is not the default")
            << QByteArray("[CORREO]\nUSEAEXCHANGE=\n") << "CORREO" << "USEAEXCHANGE" << "";
        QTest::newRow("blank value") << QByteArray("[CORREO]\nSERVIDOR=    \n") << "CORREO" << "SERVIDOR" << "";
        QTest::newRow("quotes removed") << QByteArray("[CORREO]\nSERVIDOR=\" a b \"\n") << "CORREO" << "SERVIDOR" << " a b ";
        QTest::newRow("equals in value") << QByteArray("[CORREO]\nK=a=b\n") << "CORREO" << "K" << "a=b";
        QTest::newRow("first key wins") << QByteArray("[CORREO]\nK=1\nk=2\n") << "CORREO" << "K" << "1";
        QTest::newRow("first section wins")
            << QByteArray("[CORREO]\nK=1\n[correo]\nK=2\nJ=3\n") << "CORREO" << "J" << "<def>";
        QTest::newRow("comment line") << QByteArray("[CORREO]\n;K=1\nK=2\n") << "CORREO" << "K" << "2";
        QTest::newRow("line without equals") << QByteArray("[CORREO]\nSERVIDOR\n") << "CORREO" << "SERVIDOR" << "<def>";
        QTest::newRow("before any section") << QByteArray("K=1\n[CORREO]\n") << "CORREO" << "K" << "<def>";
        QTest::newRow("utf-8 with bom")
            << QByteArray("\xEF\xBB\xBF[CORREO]\nNOMBRE=Gestión Humana\n") << "CORREO" << "NOMBRE" << "Gestión Humana";
        QTest::newRow("latin-1 file")
            << QByteArray("[CORREO]\nNOMBRE=Gesti\xF3n\n") << "CORREO" << "NOMBRE" << "Gestión";
        QTest::newRow("utf-16 with bom")
            << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"[C]\r\nK=ñ\r\n"), 20)
            << "c" << "k" << "ñ";
        QTest::newRow("empty file") << QByteArray() << "CORREO" << "SERVIDOR" << "<def>";
    }

    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const TIniFile ini(write(content));
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<def>")), expected);
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");

        QTest::newRow("whole") << QByteArray("25") << 25;
        QTest::newRow("blanks around") << QByteArray("  587  ") << 587;
        QTest::newRow("negative") << QByteArray("-1") << -1;
        QTest::newRow("plus sign") << QByteArray("+465") << 465;
        // Read as hexadecimal: 1 * 16 + 9 = 25.
        QTest::newRow("hex with $") << QByteArray("$19") << 25;
        QTest::newRow("hex with 0x") << QByteArray("0x1F") << 31;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        // One above the largest int, so the default comes back instead of a wrapped negative
        // number.
        QTest::newRow("too large") << QByteArray("2147483648") << -7;
        QTest::newRow("trailing letters") << QByteArray("12abc") << -7;
        QTest::newRow("decimal point") << QByteArray("1.5") << -7;
        QTest::newRow("blank inside") << QByteArray("2 5") << -7;
        QTest::newRow("sign only") << QByteArray("-") << -7;
        QTest::newRow("empty") << QByteArray("") << -7;
        QTest::newRow("words") << QByteArray("veinticinco") << -7;
        QTest::newRow("non-ascii digits") << QByteArray("\xD9\xA2\xD9\xA5") << -7;
    }

    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const TIniFile ini(write("[CORREO]\nPORT=" + value + "\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("correo"), QStringLiteral("port"), -7), expected);
    }

    void missingKeyGivesDefaultInteger()
    {
        const TIniFile ini(write("[CORREO]\nSERVIDOR=x\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("CORREO"), QStringLiteral("PORT"), 0), 0);
        // A second, different default shows that the caller's value is returned and not a fixed
        // zero.
        QCOMPARE(ini.ReadInteger(QStringLiteral("NADA"), QStringLiteral("PORT"), 3), 3);
    }

    void missingFileGivesDefaults()
    {
        const TIniFile ini(m_dir.filePath(QStringLiteral("no-existe.ini")));
        QVERIFY(!ini.SectionExists(QStringLiteral("CORREO")));
        QCOMPARE(ini.ReadString(QStringLiteral("CORREO"), QStringLiteral("SERVIDOR"), QString()), QString());
        QCOMPARE(ini.ReadInteger(QStringLiteral("CORREO"), QStringLiteral("PORT"), 0), 0);
    }

    void unreadableFileIsAnError()
    {
        // A folder exists at the path but cannot be read as a file, whatever rights the user
        // running the test has. A missing file, by contrast, just gives defaults.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("carpeta.ini")));
        const QString path = m_dir.filePath(QStringLiteral("carpeta.ini"));
        try {
            TIniFile ini(path);
            QFAIL("a folder was read as an INI file");
        } catch (const EInOutError &e) {
            QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
        }
    }
};

QTEST_GUILESS_MAIN(tst_TIniFile)
#include "tst_TIniFile.moc"
