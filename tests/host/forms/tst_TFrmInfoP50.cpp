// The framework's progress window through one decision's sequence of calls,
// and through a process that the user may cancel, on the offscreen display.

#include "TFrmInfoP50.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

class tst_TFrmInfoP50 : public QObject
{
    Q_OBJECT
private slots:
    void decisionSequence();
    void startsHiddenWhenAsked();
    void cancellable_data();
    void cancellable();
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
    // A hidden window still takes the texts. 15.5 is exact in binary, so its decimals come out
    // without rounding.
    window.EmpleadoActual(15.5L, QStringLiteral("X"));
    QCOMPARE(window.Empleado(), QStringLiteral("15.5 - X"));
}

void tst_TFrmInfoP50::cancellable_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("its button") << false;
    QTest::newRow("Escape") << true;
}

// A process that may be stopped: the window is modal and offers
// "Cancelar"; what the user does reaches it while the process goes on
// (each operation lets it take the events that came meanwhile).
void tst_TFrmInfoP50::cancellable()
{
    QFETCH(bool, byEscape);
    TFrmInfoP50 window;
    window.StartCancellable(1);
    auto *cancel = window.findChild<QPushButton *>(QStringLiteral("BtnCancelar"));
    QVERIFY(cancel && cancel->isVisible() && cancel->isEnabled());
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
    QVERIFY(!window.Cancelled());

    if (byEscape)
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    else
        cancel->animateClick();
    // The process's next step.
    QTRY_VERIFY_WITH_TIMEOUT((window.MensajeDelProceso(QStringLiteral("Exportando...")), window.Cancelled()), 10000);
    QVERIFY(!cancel->isEnabled());

    window.Finalizar();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowModality(), Qt::NonModal);
    // A process without a cancel starts as before: no button, not cancelled.
    window.Inicializar(1, true);
    QVERIFY(!window.Cancelled());
    QVERIFY(!cancel->isVisible());
    QCOMPARE(window.windowModality(), Qt::NonModal);
}

QTEST_MAIN(tst_TFrmInfoP50)
#include "tst_TFrmInfoP50.moc"
