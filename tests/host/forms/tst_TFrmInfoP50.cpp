// The framework's progress window through one decision's sequence of calls,
// on the offscreen display.

#include "TFrmInfoP50.h"

#include <QTest>

class tst_TFrmInfoP50 : public QObject
{
    Q_OBJECT
private slots:
    void decisionSequence();
    void startsHiddenWhenAsked();
};

void tst_TFrmInfoP50::decisionSequence()
{
    TFrmInfoP50 window;
    window.Inicializar(1, true);
    QVERIFY(window.isVisible());
    QCOMPARE(window.Position(), 0);
    QCOMPARE(window.Total(), 1);

    window.MensajeDelProceso(QStringLiteral("Aprobando solicitud"));
    window.EmpleadoActual(79845123.0L, QStringLiteral("Andrés Gómez Peña"));
    QCOMPARE(window.Mensaje(), QStringLiteral("Aprobando solicitud"));
    QCOMPARE(window.Empleado(), QStringLiteral("79845123 - Andrés Gómez Peña"));

    window.EmpleadoActualTerminado();
    QCOMPARE(window.Position(), 1);
    // More steps than announced do not run past the end.
    window.EmpleadoActualTerminado();
    QCOMPARE(window.Position(), 1);

    window.UltimoError(QStringLiteral("Error Conectando al SMTP :\rsin respuesta"));
    QCOMPARE(window.Error(), QStringLiteral("Error Conectando al SMTP :\rsin respuesta"));

    window.Finalizar();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.Position(), window.Total());

    // A new run starts clean.
    window.Inicializar(3, true);
    QCOMPARE(window.Position(), 0);
    QCOMPARE(window.Total(), 3);
    QVERIFY(window.Mensaje().isEmpty());
    QVERIFY(window.Error().isEmpty());
}

void tst_TFrmInfoP50::startsHiddenWhenAsked()
{
    TFrmInfoP50 window;
    window.Inicializar(1, false);
    QVERIFY(!window.isVisible());
    window.EmpleadoActual(15.5L, QStringLiteral("X"));
    QCOMPARE(window.Empleado(), QStringLiteral("15.5 - X"));
}

QTEST_MAIN(tst_TFrmInfoP50)
#include "tst_TFrmInfoP50.moc"
