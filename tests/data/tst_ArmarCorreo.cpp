// The notice text of a decision, composed from the company's template for
// the current request, against the real database.

#include "DecisionFixture.h"

#include "DZelvano.h"

#include "Exception.h"
#include "SClientDataSet.h"
#include "TField.h"

#include <QTest>

class tst_ArmarCorreo : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each data row as well, so the templates, names and
    // reasons changed by one row are meant to stay out of the next.
    void init();
    void cleanup();

    void placeholders_data();
    void placeholders();
    void failedLookupKeepsThePreviousNotice();

private:
    DecisionFixture m_fixture;
};

void tst_ArmarCorreo::init()
{
    m_fixture.setUp();
}

void tst_ArmarCorreo::cleanup()
{
    m_fixture.tearDown();
}

void tst_ArmarCorreo::placeholders_data()
{
    // Each row below must stream its eight values in this column order and with these types.
    QTest::addColumn<int>("cas");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("subject");   // the template as stored
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("firstNames");   // the applicant's NOM_EMPL; empty: as seeded
    QTest::addColumn<QString>("reason");       // MOT_RECH as typed and posted
    QTest::addColumn<QString>("expectedSubject");
    QTest::addColumn<QString>("expectedBody");

    const QString name = QStringLiteral("José Luis Muñoz Rincón");   // the applicant of 1001
    // Only the body is substituted; the subject keeps its placeholders even though they are valid
    // ones.
    QTest::newRow("every occurrence, any letter case")
        << 1001 << "AP" << "Caso <<numsoli>> de <<nomempl>>"
        << "<<nomempl>>, <<NOMEMPL>> y <<NomEmpl>>: caso <<NUMSOLI>>, <<numsoli>>." << "" << ""
        << "Caso <<numsoli>> de <<nomempl>>" << QStringLiteral("%1, %1 y %1: caso 1001, 1001.").arg(name);
    QTest::newRow("approval keeps the reason's placeholder")
        << 1001 << "AP" << "Aprobada" << "<<motrech>> / <<numsoli>>" << "" << "No aplica"
        << "Aprobada" << "<<motrech>> / 1001";
    // The expected text ends in two full stops: one closes the typed reason, the other belongs to
    // the template.
    QTest::newRow("rejection puts the reason, whole")
        << 1002 << "RZ" << "Rechazada <<motrech>>" << "Motivo: <<MotRech>>." << ""
        << "Falta el recibo.\r\nY la firma." << "Rechazada <<motrech>>" << "Motivo: Falta el recibo.\r\nY la firma..";
    // The reason goes in after the other two replacements, so placeholders inside it are no longer
    // looked for.
    QTest::newRow("a reason with placeholders goes in verbatim")
        << 1002 << "RZ" << "Rechazada" << "<<nomempl>>: <<motrech>>" << "" << "<<nomempl>> del caso <<numsoli>>"
        << "Rechazada" << "Ángela María Castaño Peñaloza: <<nomempl>> del caso <<numsoli>>";
    // The name goes in before the case number, so <<numsoli>> inside the name is still replaced.
    // Only the first names change, hence the seeded surnames at the end.
    QTest::newRow("a name with the case placeholder gets the case number")
        << 1001 << "AP" << "Aprobada" << "<<nomempl>>" << "Caso <<numsoli>>" << ""
        << "Aprobada" << "Caso 1001 Muñoz Rincón";
    QTest::newRow("an inserted name is not searched again")
        << 1001 << "AP" << "Aprobada" << "[<<nomempl>>]" << "<<nomempl>>" << ""
        << "Aprobada" << "[<<nomempl>> Muñoz Rincón]";
    // The blank is the separator between first names and surnames, left over when both are empty.
    QTest::newRow("applicant without employee row: a single blank")
        << 1009 << "AP" << "Aprobada" << "[<<nomempl>>]" << "" << "" << "Aprobada" << "[ ]";
    QTest::newRow("no placeholders: as stored")
        << 1001 << "AP" << "Aprobada" << "  Texto fijo <<otro>>\r\n  con líneas.  " << "" << ""
        << "Aprobada" << "  Texto fijo <<otro>>\r\n  con líneas.  ";
    // <<nomempl> lacks its second closing bracket and stays. In <<numsoli>>> the first two closing
    // brackets complete the placeholder, so 1001 is followed by the third.
    QTest::newRow("a broken placeholder stays")
        << 1001 << "AP" << "Aprobada" << "<<nomempl> <<numsoli>>>" << "" << "" << "Aprobada" << "<<nomempl> 1001>";
    // The type is lower case here, so the UPDATE in placeholders() finds no template to change
    // either.
    QTest::newRow("no template for the type (compared exactly): empty notice")
        << 1002 << "rz" << "" << "" << "" << "" << "" << "";
}

void tst_ArmarCorreo::placeholders()
{
    QFETCH(int, cas);
    QFETCH(QString, type);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, firstNames);
    QFETCH(QString, reason);
    QFETCH(QString, expectedSubject);
    QFETCH(QString, expectedBody);

    m_fixture.exec(QStringLiteral("UPDATE GN_INFNO SET ASU_NTOM = :P_ASU, CUE_RPOM = :P_CUE"
                                  " WHERE COD_EMPR = 1 AND COD_PROG = 'VZelvano' AND TIP_MAIL = :P_TIP"),
                   {subject, body, type});
    if (!firstNames.isEmpty()) {
        m_fixture.exec(QStringLiteral("UPDATE BI_EMPLE SET NOM_EMPL = :P_NOM WHERE COD_EMPR = 1 AND COD_EMPL = 1032456789"),
                       {firstNames});
        // The UPDATE goes straight to the database, so the data has to be read again for the new
        // name to be seen. This comes before goTo(), which then picks the request from the fresh
        // data.
        m_fixture.requery();
    }
    QVERIFY(m_fixture.goTo(cas));
    // The reason is written to the current record, so goTo() must already have succeeded. Edit()
    // has to come before the assignment, and Post() completes the change before the notice is
    // composed.
    if (!reason.isEmpty()) {
        DtmZelvano->QryNmTeret->Edit();
        DtmZelvano->QryNmTeretMOT_RECH->setAsString(reason);
        DtmZelvano->QryNmTeret->Post();
    }

    DtmZelvano->ArmarCorreo(type);
    QCOMPARE(DtmZelvano->gStAsunto, expectedSubject);
    QCOMPARE(DtmZelvano->gStMensaje, expectedBody);
}

// The notice must change as a whole or not at all: after a failed template query both strings
// still hold the text of the earlier request.
void tst_ArmarCorreo::failedLookupKeepsThePreviousNotice()
{
    QVERIFY(m_fixture.goTo(1001));
    DtmZelvano->ArmarCorreo(QStringLiteral("AP"));
    const QString subject = DtmZelvano->gStAsunto;
    const QString body = DtmZelvano->gStMensaje;
    // Proves that a real notice was composed first; otherwise the comparisons at the end could
    // pass with two empty strings.
    QVERIFY(body.contains(QStringLiteral("número 1001 fue aprobada")));

    // Another request and another type, so that even a partly rewritten notice would differ from
    // the saved one.
    QVERIFY(m_fixture.goTo(1002));
    // Armed just before the call under test, after goTo(), so the single failure is left for the
    // template lookup.
    m_fixture.failOnce(QStringLiteral("GetRecords"), QStringLiteral("DtsPGnInfno"), QStringLiteral("sin plantillas"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, DtmZelvano->ArmarCorreo(QStringLiteral("RZ")));
    QCOMPARE(DtmZelvano->gStAsunto, subject);
    QCOMPARE(DtmZelvano->gStMensaje, body);
}

QTEST_MAIN(tst_ArmarCorreo)
#include "tst_ArmarCorreo.moc"
