#pragma once

// What a bench of the module's lists stands on, set up as the host sets it
// up: the offscreen display unless another is named, the application server
// registered, the application object of company 1 (whose exceptions end the
// bench) and the demo approver as the user.

#include <QStringList>
#include <memory>

class QApplication;
class TApplication;

class TBenchHost
{
public:
    TBenchHost(int &argc, char **argv);
    ~TBenchHost();

    QStringList arguments() const;

private:
    std::unique_ptr<QApplication> m_qt;
    std::unique_ptr<TApplication> m_application;
};
