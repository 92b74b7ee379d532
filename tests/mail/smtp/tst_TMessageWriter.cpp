// The message writer: whatever the subject, names and body hold, the result is
// 7-bit lines of standard fields that decode back to the same text, with no
// header a caller's text could add and no trace of the blind copies.

#include "ESmtpError.h"
#include "MailDecode.h"
#include "TMailMessage.h"
#include "TMessageWriter.h"

#include <QTimeZone>
#include <QtTest>

// Writes messages with TMessageWriter, then takes the bytes apart again with parseMail,
// decodeHeader and decodeQuotedPrintable and compares the result with what was put in. The write
// rows vary subject, sender name and body against fixed addresses, a fixed date and a fixed id, so
// the raw layout and the decoded text can both be checked exactly. Other slots sweep name lengths
// for the line limit, check that a bad sender stops the writing, and check that generated message
// ids differ.
class tst_TMessageWriter : public QObject
{
    Q_OBJECT

private slots:
    void write_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("fromName");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expectedSubject");
        QTest::addColumn<QString>("expectedName");

        const QString body = QStringLiteral("Hola\r\nAdiós");
        QTest::newRow("plain ascii") << "Solicitud aprobada" << "RRHH" << body << "Solicitud aprobada" << "RRHH";
        QTest::newRow("accents") << "Aprobación retiro de cesantías – ñandú" << "Gestión Humana"
                                 << "Señor José Ñúñez:\nSu solicitud fue aprobada.\n"
                                 << "Aprobación retiro de cesantías – ñandú" << "Gestión Humana";
        // CR and LF each become one blank, so the pair leaves two: the text stays in the subject
        // and no Bcc field appears.
        QTest::newRow("subject crlf injection") << "Aviso\r\nBcc: intruso@x.co" << "RRHH" << body
                                                << "Aviso  Bcc: intruso@x.co" << "RRHH";
        QTest::newRow("subject lf injection") << "Aviso\nX-Evil: 1" << "RRHH" << body << "Aviso X-Evil: 1" << "RRHH";
        QTest::newRow("subject cr injection") << "Aviso\rX-Evil: 1" << "RRHH" << body << "Aviso X-Evil: 1" << "RRHH";
        QTest::newRow("accented subject injection") << "Señor\r\nBcc: x@y.co" << "RRHH" << body
                                                    << "Señor  Bcc: x@y.co" << "RRHH";
        QTest::newRow("name injection") << "Aviso" << "Ana\r\nTo: intruso@x.co" << body << "Aviso"
                                        << "Ana  To: intruso@x.co";
        QTest::newRow("accented name injection") << "Aviso" << "Gestión\nBcc: x@y.co" << body << "Aviso"
                                                 << "Gestión Bcc: x@y.co";
        QTest::newRow("name with specials") << "Aviso" << "Perez, Ana \"RRHH\" (jefe)" << body << "Aviso"
                                            << "Perez, Ana \"RRHH\" (jefe)";
        // Text that already looks like an encoded-word has to be encoded itself, or a reader would
        // decode it and show something else.
        QTest::newRow("encoded-word lookalike") << "=?UTF-8?B?SGFjaw==?=" << "=?UTF-8?B?SGFjaw==?=" << body
                                                << "=?UTF-8?B?SGFjaw==?=" << "=?UTF-8?B?SGFjaw==?=";
        const QString longAscii = QStringLiteral("Solicitud numero 12345 ").repeated(9).trimmed();
        QTest::newRow("long ascii subject") << longAscii << "RRHH" << body << longAscii << "RRHH";
        const QString longAccents = QStringLiteral("Aprobación de cesantías ñ ").repeated(8).trimmed();
        QTest::newRow("long accented subject") << longAccents << longAccents << body << longAccents << longAccents;
        // 80 times 13 characters less the last blank is 1039, more than the 998 that RFC 5322
        // allows in one line, so the name has to be folded.
        const QString longName = QStringLiteral("Nombre largo ").repeated(80).trimmed();
        QTest::newRow("very long ascii name") << "Aviso" << longName << body << "Aviso" << longName;
        // The faces take two UTF-16 units and four UTF-8 bytes each; a cut inside one would not
        // decode back.
        QTest::newRow("outside the basic plane") << "Listo ✅ 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀" << "RRHH" << body
                                                 << "Listo ✅ 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀" << "RRHH";
        QTest::newRow("long body line") << "Aviso" << "RRHH"
                                        << QStringLiteral("Línea larga con acentos áéíóú y ñ; ").repeated(12)
                                        << "Aviso" << "RRHH";
        // Lines of dots must decode unchanged. Doubling a leading dot belongs to the SMTP
        // transfer, and doing it in the writer would alter the decoded body.
        QTest::newRow("single dot line") << "Aviso" << "RRHH" << "Primera\n.\n..\nÚltima" << "Aviso" << "RRHH";
        // Blanks and tabs at a line end have to be encoded, since quoted-printable readers drop
        // them when they stand bare.
        QTest::newRow("blanks at line ends") << "Aviso" << "RRHH" << "con blancos   \r\ncon tab\t\r\n" << "Aviso"
                                             << "RRHH";
        // An equals sign must itself be written as =3D, so the literal =3D in this text goes out
        // as =3D3D and does not come back as a bare equals sign.
        QTest::newRow("equals and controls") << "Aviso" << "RRHH" << "a=b =3D\x01\x7F" << "Aviso" << "RRHH";
        QTest::newRow("empty") << "" << "" << "" << "" << "";
    }

    void write()
    {
        QFETCH(QString, subject);
        QFETCH(QString, fromName);
        QFETCH(QString, body);
        QFETCH(QString, expectedSubject);
        QFETCH(QString, expectedName);

        TMailMessage message;
        message.SetSubject(subject);
        message.SetFromAddress(QStringLiteral("rrhh@velbor.co"));
        message.SetFromName(fromName);
        message.SetRecipientsText(QStringLiteral("Ana Gómez <ana@velbor.co>, luis@velbor.co"));
        message.SetBccText(QStringLiteral("jefe.oculto@velbor.co"));
        message.SetBodyText(body);
        // A fixed offset of five hours west, not the local zone, gives the same Date text on every
        // machine.
        const QDateTime date(QDate(2025, 12, 23), QTime(9, 5), Qt::OffsetFromUTC, -5 * 3600);
        const QByteArray raw = TMessageWriter::Write(message, date, QStringLiteral("<id-1@velbor.co>"));

        // 7-bit CR LF lines within the limits (RFC 5322 2.1.1, RFC 2045 6.7).
        const QList<QByteArray> lines = raw.split('\n');
        QVERIFY(raw.endsWith("\r\n"));
        // The split leaves an empty piece after the last LF, so the loop stops one short of the
        // end.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            QVERIFY2(line.endsWith('\r'), line.constData());
            QVERIFY2(!line.chopped(1).contains('\r'), line.constData());
            QVERIFY2(line.size() - 1 <= 78, line.constData());
            QVERIFY2(std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }), line.constData());
        }

        const ParsedMail mail = parseMail(raw);
        QStringList names;
        for (const auto &f : mail.fields)
            names += QString::fromLatin1(f.first);
        // The full list in order, so a field slipped in through subject or name would show up
        // here, as would a Bcc field.
        QCOMPARE(names, (QStringList{"Date", "Message-ID", "From", "To", "Subject", "MIME-Version", "Content-Type",
                                     "Content-Transfer-Encoding"}));
        QVERIFY(!raw.contains("jefe.oculto"));

        // Two QDateTime values are equal when they mean the same instant, whatever their offset,
        // so the text with -0500 is compared as well.
        QCOMPARE(QDateTime::fromString(QString::fromLatin1(mail.field("Date")), Qt::RFC2822Date), date);
        QCOMPARE(mail.field("Date"), QByteArray("Tue, 23 Dec 2025 09:05:00 -0500"));
        QCOMPARE(mail.field("Message-ID"), QByteArray("<id-1@velbor.co>"));
        QCOMPARE(decodeHeader(mail.field("Subject")), expectedSubject);
        const QString from = decodeHeader(mail.field("From"));
        if (expectedName.isEmpty()) {
            QCOMPARE(from, QStringLiteral("rrhh@velbor.co"));
        } else {
            QVERIFY2(from.endsWith(QLatin1String(" <rrhh@velbor.co>")), qPrintable(from));
            // 17 is the length of the blank and the address in its angle brackets: 1 + 1 + 14 + 1.
            QString name = from.chopped(17);
            if (name.startsWith(u'"'))
                name = name.mid(1, name.size() - 2).replace(QLatin1String("\\\""), QLatin1String("\""));
            QCOMPARE(name, expectedName);
        }
        QCOMPARE(decodeHeader(mail.field("To")), QStringLiteral("Ana Gómez <ana@velbor.co>, luis@velbor.co"));
        QCOMPARE(mail.field("Content-Type"), QByteArray("text/plain; charset=utf-8"));
        QCOMPARE(mail.field("Content-Transfer-Encoding"), QByteArray("quoted-printable"));

        // Each line of Body() gets its CR LF, the last one too: for Hola, CR LF, Adiós the
        // expected bytes have a CR LF after Adiós.
        QByteArray expectedBody;
        for (const QString &line : message.Body())
            expectedBody += line.toUtf8() + "\r\n";
        QCOMPARE(decodeQuotedPrintable(mail.body), expectedBody);
    }

    // RFC 2047 2: a line that holds an encoded-word stays within 76, also
    // where the address follows the encoded display name on the same line.
    void encodedLinesWithin76()
    {
        // Growing the names one two-byte character at a time moves the end of the last
        // encoded-word along its line, so that for some lengths the address still fits behind it
        // and for others it has to go to the next line.
        for (int n = 1; n <= 60; ++n) {
            TMailMessage message;
            message.SetSubject(QStringLiteral("Aviso ñ"));
            message.SetFromAddress(QStringLiteral("nomina@velbor.com"));
            message.SetFromName(QStringLiteral("ñ").repeated(n));
            message.SetRecipientsText(QStringLiteral("%1 <ana.gomez@velbor.co>").arg(QStringLiteral("Ó").repeated(n)));
            const QByteArray raw = TMessageWriter::Write(message);
            const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
            for (const QByteArray &line : head.split('\n')) {
                // The head is cut just before its closing CR LF pair, so its last line has no CR
                // to take off.
                const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
                if (text.contains("=?"))
                    QVERIFY2(text.size() <= 76, qPrintable(QStringLiteral("%1: %2").arg(n).arg(QString::fromLatin1(text))));
            }
            const ParsedMail mail = parseMail(raw);
            QCOMPARE(decodeHeader(mail.field("From")),
                     QStringLiteral("%1 <nomina@velbor.com>").arg(QStringLiteral("ñ").repeated(n)));
        }
    }

    void senderIsRequired_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("none") << "";
        QTest::newRow("line break") << "rrhh@velbor.co\r\nBcc: x@y.co";
        QTest::newRow("blank") << "rr hh@velbor.co";
    }

    void senderIsRequired()
    {
        QFETCH(QString, address);
        TMailMessage message;
        // The setter must take these addresses without complaint; the refusal is expected from
        // Write, which needs a usable sender.
        message.SetFromAddress(address);
        message.SetRecipientsText(QStringLiteral("ana@velbor.co"));
        QVERIFY_THROWS_EXCEPTION(ESmtpError, TMessageWriter::Write(message));
    }

    void messageIdsDiffer()
    {
        const QString a = TMessageWriter::NewMessageId(QStringLiteral("rrhh@velbor.co"));
        QVERIFY2(a.startsWith(u'<') && a.endsWith(QLatin1String("@velbor.co>")), qPrintable(a));
        QVERIFY(a != TMessageWriter::NewMessageId(QStringLiteral("rrhh@velbor.co")));
        // Without a sender address there is no domain to take, and a fixed one stands in.
        QVERIFY(TMessageWriter::NewMessageId(QString()).endsWith(QLatin1String("@zelvano.local>")));
    }
};

QTEST_GUILESS_MAIN(tst_TMessageWriter)
#include "tst_TMessageWriter.moc"
