// The address check of the rejection notice: the address pattern with ASCII
// word characters, after lower-casing A to Z only.

#include "DCorreos.h"

#include <QtTest>

// Feeds single addresses to TDtmCorreo::ValidarCorreo and compares its verdict, without database
// or mail server. The accepted rows fix which separators may stand between word characters; the
// refused ones show that a separator may not start, end or follow another, that the domain needs a
// dot, and that the whole text must match.
class tst_ValidarCorreo : public QObject
{
    Q_OBJECT

private slots:
    void validate_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");

        QTest::newRow("plain") << "jose.munoz@correo.example" << true;
        QTest::newRow("capitals") << "JOSE.MUNOZ@CORREO.EXAMPLE" << true;
        QTest::newRow("mixed case") << "Jose.Munoz@Correo.Example" << true;
        QTest::newRow("apostrophe") << "o'brien@velbor.example" << true;
        QTest::newRow("plus") << "ana+nomina@velbor.example" << true;
        QTest::newRow("minus") << "ana-maria@velbor.example" << true;
        // The underscore counts as a word character, so unlike the other marks it may begin or end
        // a part.
        QTest::newRow("underscores anywhere") << "_ana_@_velbor_._co_" << true;
        // No letter is required anywhere, and a last label of two digits is enough.
        QTest::newRow("digits") << "123@456.78" << true;
        QTest::newRow("minus and dots in domain") << "a@mail-1.velbor.example" << true;

        QTest::newRow("no dot after at") << "ana@localhost" << false;
        QTest::newRow("two dots in local part") << "ana..perez@velbor.example" << false;
        QTest::newRow("two dots in domain") << "ana@velbor..example" << false;
        QTest::newRow("blank inside") << "ana perez@velbor.example" << false;
        QTest::newRow("trailing blank") << "ana@velbor.example " << false;
        QTest::newRow("leading dot") << ".ana@velbor.example" << false;
        QTest::newRow("trailing dot") << "ana.@velbor.example" << false;
        QTest::newRow("leading minus") << "-ana@velbor.example" << false;
        QTest::newRow("trailing minus") << "ana-@velbor.example" << false;
        QTest::newRow("leading plus") << "+ana@velbor.example" << false;
        QTest::newRow("trailing plus") << "ana+@velbor.example" << false;
        QTest::newRow("two apostrophes") << "o''brien@velbor.example" << false;
        QTest::newRow("trailing dot in domain") << "ana@velbor.example." << false;
        QTest::newRow("no at sign") << "angela.castano(en)correo" << false;
        QTest::newRow("two at signs") << "ana@velbor@example.co" << false;
        // Refused as one address, although the approval notice sends the same stored list to both
        // recipients.
        QTest::newRow("comma list") << "sofia.baez@correo.example, s.baez@velbor.example" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("accented letter") << "josé@velbor.example" << false;
        QTest::newRow("eñe in domain") << "ana@señal.example" << false;
        QTest::newRow("capital outside ASCII") << "ÁNGELA@velbor.example" << false;
        // U+0663 is a digit in Unicode, so a pattern with Unicode character classes would accept
        // it.
        QTest::newRow("digit of another script") << "ana\u0663@velbor.example" << false;
        // Unicode lower-cases the Kelvin sign to an ASCII k; A to Z only does not.
        QTest::newRow("Kelvin sign") << "\u212Aelvin@velbor.example" << false;
        // 0xD800 is a high surrogate with no partner. It is added as a QChar because a string
        // literal cannot name it, and the check must answer false for such text.
        QTest::newRow("broken UTF-16") << QStringLiteral("ana") + QChar(0xD800) + QStringLiteral("@velbor.example") << false;
    }

    void validate()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(TDtmCorreo::ValidarCorreo(address), valid);
    }
};

QTEST_GUILESS_MAIN(tst_ValidarCorreo)
#include "tst_ValidarCorreo.moc"
