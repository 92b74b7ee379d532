#pragma once

// A program a test starts that checks credentials through PAM (the document
// service serving) runs under pam_wrapper: the test's processes leave the
// preload out of their environment (tests/support/PamLogonProcess.cpp), so
// the program gets it back here, before its start.

#include <QProcess>
#include <QProcessEnvironment>

inline void RunUnderPamWrapper(QProcess &program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), environment.value(QStringLiteral("ZELVANO_TEST_PAM_PRELOAD")));
    program.setProcessEnvironment(environment);
}
