#pragma once

// A program a test starts that checks credentials through PAM (the document
// service serving) runs under pam_wrapper: the test's processes leave the
// preload out of their environment (tests/support/PamLogonProcess.cpp), so
// the program gets it back here, before its start. It also ends with the
// test however the test ends: a test that crashes must not leave a service
// holding ctest's output open until the run's time-out.

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>

inline void RunUnderPamWrapper(QProcess &program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), environment.value(QStringLiteral("ZELVANO_TEST_PAM_PRELOAD")));
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
