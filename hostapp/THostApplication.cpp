/*
 * Delivers each Qt event inside TApplication::Guarded; handled stays false when an exception cuts
 * the handler short.
 */
#include "THostApplication.h"

#include "TApplication.h"

THostApplication::THostApplication(int &argc, char **argv) : QApplication(argc, argv) {}

THostApplication::~THostApplication() = default;

bool THostApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    TApplication::Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
