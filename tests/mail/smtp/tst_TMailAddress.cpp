// The address-list text as the sender sets it: split at commas outside quotes
// and angle brackets, display names understood, unusable addresses refused.

#include "ESmtpError.h"
#include "TMailAddress.h"
#include "TMailMessage.h"

#include <QtTest>

// Data-driven checks of the two ways text enters a mail message: address lists, through
// TMailAddress::ParseList and the recipient and Bcc setters, and body text cut into lines by
// SetBodyText. A _data method fills a table, and Qt Test runs the slot of the same name once per
// row. Rows share nothing, since a message is built anew for each. A refusal must be an ESmtpError
// that leaves the message as it was.
class tst_TMailAddress : public QObject
{
    Q_OBJECT

private slots:
    void parseList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("one") << "ana@velbor.co" << QStringList{"ana@velbor.co"} << QStringList{""};
        QTest::newRow("two with comma") << "a@b.co, c@d.co" << QStringList{"a@b.co", "c@d.co"} << QStringList{"", ""};
        QTest::newRow("no blank after comma") << "a@b.co,c@d.co" << QStringList{"a@b.co", "c@d.co"} << QStringList{"", ""};
        QTest::newRow("blank items skipped") << " , a@b.co,, " << QStringList{"a@b.co"} << QStringList{""};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{};
        QTest::newRow("name and address") << "Ana Gómez <ana@velbor.co>" << QStringList{"ana@velbor.co"}
                                          << QStringList{"Ana Gómez"};
        QTest::newRow("quoted name with comma") << "\"Gómez, Ana\" <ana@velbor.co>, b@c.co"
                                                << QStringList{"ana@velbor.co", "b@c.co"}
                                                << QStringList{"Gómez, Ana", ""};
        QTest::newRow("escaped quote in name") << "\"Ana \\\"la jefa\\\"\" <a@b.co>" << QStringList{"a@b.co"}
                                               << QStringList{"Ana \"la jefa\""};
        QTest::newRow("angle address only") << "<a@b.co>" << QStringList{"a@b.co"} << QStringList{""};
        // The approval notice goes to whatever the master holds; the server judges it.
        QTest::newRow("no at sign") << "juan.perez" << QStringList{"juan.perez"} << QStringList{""};
    }

    void parseList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, names);
        const QList<TMailAddress> list = TMailAddress::ParseList(text);
        QStringList gotAddresses, gotNames;
        for (const TMailAddress &m : list) {
            gotAddresses += m.Address;
            gotNames += m.Name;
        }
        QCOMPARE(gotAddresses, addresses);
        QCOMPARE(gotNames, names);
    }

    // Anything that would change the SMTP command it is written into.
    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("line break and command") << "a@b.co\r\nRCPT TO:<x@y.co>";
        QTest::newRow("line feed") << "a@b.co\nBcc: x@y.co";
        QTest::newRow("blank inside") << "juan perez@b.co";
        QTest::newRow("angle inside brackets") << "Ana <a@b.co>x@y.co>";
        QTest::newRow("non-ascii") << "josé@b.co";
        QTest::newRow("empty brackets") << "Ana <>";
        // The length is passed because the text would otherwise end at the NUL: 6 characters of
        // address, the NUL and the x make 8.
        QTest::newRow("nul") << QString::fromUtf16(u"a@b.co\0x", 8);
        // 250 letters and the 5 characters of @b.co make 255, which with angle brackets is 257,
        // one over the 256 that RFC 5321 allows a path.
        QTest::newRow("longer than a path") << QString(250, u'a') + QStringLiteral("@b.co");
    }

    void refused()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ESmtpError, TMailAddress::ParseList(text));
        // The good recipient is set first to show that a failed SetBccText leaves the recipients
        // alone and keeps no part of the refused list.
        TMailMessage message;
        message.SetRecipientsText(QStringLiteral("ok@b.co"));
        QVERIFY_THROWS_EXCEPTION(ESmtpError, message.SetBccText(text));
        QCOMPARE(message.Recipients().size(), 1);
        QVERIFY(message.BccList().isEmpty());
    }

    void bodyLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << "uno\r\ndos" << QStringList{"uno", "dos"};
        QTest::newRow("lf") << "uno\ndos" << QStringList{"uno", "dos"};
        QTest::newRow("cr") << "uno\rdos" << QStringList{"uno", "dos"};
        // CR LF counts as one break and a lone CR or LF as one each, so the LF after a's CR LF and
        // the second CR after b each make an empty line.
        QTest::newRow("mixed and empty lines") << "a\r\n\nb\r\rc" << QStringList{"a", "", "b", "", "c"};
        // A break ends a line and does not start another, so uno plus CR LF is one line, while a
        // second break adds an empty one.
        QTest::newRow("break at the end") << "uno\r\n" << QStringList{"uno"};
        QTest::newRow("two breaks at the end") << "uno\n\n" << QStringList{"uno", ""};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void bodyLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        TMailMessage message;
        message.SetBodyText(text);
        QCOMPARE(message.Body(), lines);
    }
};

QTEST_GUILESS_MAIN(tst_TMailAddress)
#include "tst_TMailAddress.moc"
