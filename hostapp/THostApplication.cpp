#include "THostApplication.h"

#include "Exception.h"
#include "TApplication.h"

#include <cstdio>

THostApplication::THostApplication(int &argc, char **argv) : QApplication(argc, argv) {}

THostApplication::~THostApplication() = default;

bool THostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        if (HasApplication())
            Application().HandleException(e);
        else
            std::fprintf(stderr, "zelvano-host: %s\n", e.what());
    }
    return false;
}
