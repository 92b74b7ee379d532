/*
 * Checks the conversions between QString and two UTF-16 layouts: text preceded by its byte count,
 * and host text preceded by a reference count and a character count. Null pointers have to read as
 * empty text in both. The tests share no state and build their own buffers, so they can run in any
 * order.
 */
#include "TextConvert.h"
#include "WideText.h"

#include <QTest>
#include <cstring>

class tst_WideText : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void nullIsEmpty();
    void hostCountedText();
    void copiesLeaveTheCallersText();
};

// The 32-bit byte count sits right before the first unit, and a null unit ends it.
void tst_WideText::layout()
{
    const QString text = QStringLiteral("Cesantías ñ");
    WideString wide = toWideString(text);
    BSTR p = wide.data();
    QVERIFY(p);
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char *>(p) - 4, 4);
    // The prefix counts bytes, not characters: 11 characters give 22, while SysStringLen gives 11.
    QCOMPARE(bytes, uint32_t(text.size() * 2));
    QCOMPARE(SysStringLen(p), uint32_t(text.size()));
    QCOMPARE(p[text.size()], u'\0');
    QCOMPARE(fromWideText(p), text);
}

void tst_WideText::nullIsEmpty()
{
    QCOMPARE(SysStringLen(nullptr), 0u);
    QCOMPARE(fromWideText(nullptr), QString());
    QCOMPARE(fromUtf16Pointer(nullptr), QString());
    QCOMPARE(fromHostText(nullptr), QString());
    QVERIFY(toWideString(QString()).data() == nullptr);
    SysFreeString(nullptr);
}

void tst_WideText::hostCountedText()
{
    // reference count, length in characters, then the characters
    struct { int32_t refs; int32_t len; char16_t text[4]; } block{1, 3, u"640"};
    QCOMPARE(hostTextLength(block.text), 3);
    QCOMPARE(fromHostText(block.text), QStringLiteral("640"));
    QCOMPARE(block.refs, 1);
}

void tst_WideText::copiesLeaveTheCallersText()
{
    char16_t caller[] = u"abc";
    BSTR own = SysAllocString(caller);
    own[0] = u'x';
    QCOMPARE(caller[0], u'a');
    WideString a(own, SysStringLen(own));
    WideString b = a;
    QVERIFY(a.data() != b.data());
    QCOMPARE(fromWideText(b.data()), QStringLiteral("xbc"));
    // The test frees its own allocation while a and b are still alive, so both must hold separate
    // copies.
    SysFreeString(own);
}

QTEST_APPLESS_MAIN(tst_WideText)
#include "tst_WideText.moc"
