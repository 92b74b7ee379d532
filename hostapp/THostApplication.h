#pragma once

// The demo host's Qt application. Like the host application it stands for,
// it shows every error that leaves an event handler through the application
// object's exception display instead of letting it end the process.

#include <QApplication>

class THostApplication : public QApplication
{
    Q_OBJECT
public:
    THostApplication(int &argc, char **argv);
    ~THostApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;
};
