#pragma once

// The shell of the host framework, this platform's counterpart of
// ShellExecute: "open" on a document shows it with the desktop's viewer, and
// "open" on a program starts it with its parameters. Nothing waits for what
// was started.
//
// Programs, from the environment (a command line: program and leading
// arguments, split as a shell would, without running one):
//   ZELVANO_SHELL_PROGRAM  opens documents          (default "xdg-open")
//   ZELVANO_TEXT_VIEWER    plays the part of "notepad.exe"
//                                                   (default: the document viewer)
//
// Parameters are a list, one element per argument: nothing is ever parsed by
// a command interpreter, so a file name cannot add arguments or commands.
//
// Tests and scripted runs install a recorder: every call is then handed to it
// with the program and arguments it would start, and nothing is started.

#include "VelborPlatformExport.h"

#include <QString>
#include <QStringList>
#include <functional>

// The show commands the callers pass (values of the Windows constants).
enum TShowCommand : int { SW_HIDE = 0, SW_SHOWNORMAL = 1 };

struct TShellCall
{
    quintptr owner = 0;
    QString operation;
    QString file;
    QStringList parameters;
    QString directory;
    int showCommand = SW_SHOWNORMAL;
    // What the call starts (or would start).
    QString program;
    QStringList arguments;
};

class VELBORPLATFORM_EXPORT TShell
{
public:
    using TRecorder = std::function<void(const TShellCall &call)>;

    // True when the program was started (or the call recorded); false when
    // it could not be (no such program, not runnable), so that the caller
    // can say where the file is instead.
    static bool Execute(quintptr owner, const QString &operation, const QString &file,
                        const QStringList &parameters = {}, const QString &directory = {},
                        int showCommand = SW_SHOWNORMAL);

    // Replaces starting programs by the recorder; an empty one restores it.
    static void SetRecorder(TRecorder recorder);

    // True for a file the system would run rather than show: a program or
    // script type by its extension (Windows and Linux types alike, trailing
    // dots and blanks ignored as Windows ignores them) or, for an existing
    // file, by its content, which is how the desktop's opener decides.
    static bool IsProgramFile(const QString &path);

    static QStringList DocumentViewer();
    static QStringList TextViewer();
};
