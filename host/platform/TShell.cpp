/*
 * Turns a ShellExecute-style request into a program with an argument list, then starts it detached
 * or hands it to the recorder. Execute picks between the text viewer, the document viewer and the
 * file itself, with the viewers read from the environment on each call. IsProgramFile is a
 * separate test that Execute does not make, so a caller that wants to treat programs differently
 * must ask first.
 */
#include "TShell.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>

namespace {

// Created on first use, so nothing runs when the library loads. An empty function means programs
// are really started.
TShell::TRecorder &recorder()
{
    static TShell::TRecorder instance;
    return instance;
}

QStringList commandFrom(const char *variable, const QStringList &fallback)
{
    // An unset or blank variable splits into an empty list and takes the fallback, so the result
    // always has a program as its first element.
    const QStringList command = QProcess::splitCommand(qEnvironmentVariable(variable));
    return command.isEmpty() ? fallback : command;
}

// Types that run instead of showing, on Windows and on Linux desktops.
const QSet<QString> &programExtensions()
{
    // Entries are lower case and without the dot, the form in which IsProgramFile looks them up.
    static const QSet<QString> extensions{
        // Windows programs, installers, shortcuts and script hosts
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("ws"), QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("scr"),
        QStringLiteral("pif"), QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("scf"),
        QStringLiteral("cpl"), QStringLiteral("msc"), QStringLiteral("hta"), QStringLiteral("reg"),
        QStringLiteral("inf"), QStringLiteral("gadget"), QStringLiteral("application"),
        QStringLiteral("appref-ms"),
        // Linux programs, packages, launchers and interpreters' scripts
        QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("csh"),
        QStringLiteral("ksh"), QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pl"),
        QStringLiteral("rb"), QStringLiteral("php"), QStringLiteral("jar"), QStringLiteral("desktop"),
        QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("elf"),
        QStringLiteral("out"), QStringLiteral("so"), QStringLiteral("deb"), QStringLiteral("rpm"),
        QStringLiteral("flatpakref"), QStringLiteral("command"),
    };
    return extensions;
}

// Content types the desktop's opener would run; each also covers the types
// that inherit from it.
const QStringList &programMimeTypes()
{
    static const QStringList types{
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/java-archive"), QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-perl"), QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"), QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-php"), QStringLiteral("application/x-appimage"),
    };
    return types;
}

bool isProgramMime(const QMimeType &type)
{
    for (const QString &name : programMimeTypes())
        if (type.inherits(name))
            return true;
    return false;
}

bool isNotepad(const QString &file)
{
    // Backslashes become slashes first, since QFileInfo does not split at them on Linux;
    // "C:\Windows\NOTEPAD.EXE" is then recognised.
    const QString name = QFileInfo(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return name.compare(QLatin1String("notepad.exe"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("notepad"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList TShell::DocumentViewer()
{
    return commandFrom("ZELVANO_SHELL_PROGRAM", {QStringLiteral("xdg-open")});
}

QStringList TShell::TextViewer()
{
    return commandFrom("ZELVANO_TEXT_VIEWER", DocumentViewer());
}

// The parameter hides the function of the same name, hence the :: in the body.
void TShell::SetRecorder(TRecorder recorder)
{
    ::recorder() = std::move(recorder);
}

bool TShell::Execute(quintptr owner, const QString &operation, const QString &file,
                     const QStringList &parameters, const QString &directory, int showCommand)
{
    TShellCall call{owner, operation, file, parameters, directory, showCommand, {}, {}};
    QStringList command;
    if (isNotepad(file)) {
        command = TextViewer() + parameters;
    } else {
        const QFileInfo info(file);
        // Only an existing executable file runs without parameters; "report.pdf" goes to the
        // viewer, and so does a bare program name not found in the current directory. With
        // parameters, the file is always taken as the program. The check resolves a relative path
        // against the process's current directory, not the directory argument.
        if (parameters.isEmpty() && !(info.isFile() && info.isExecutable()))
            command = DocumentViewer() << file;
        else
            command = QStringList{file} + parameters;
    }
    call.program = command.takeFirst();
    call.arguments = command;
    // Comes before the checks below, so a recorded call returns true even for an operation or show
    // command that a real run refuses.
    if (const TRecorder &record = recorder()) {
        record(call);
        return true;
    }
    if (operation.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0 || showCommand == SW_HIDE)
        return false;
    // The result tells only whether the process started, not whether the viewer could show the
    // file.
    return QProcess::startDetached(call.program, call.arguments, directory);
}

bool TShell::IsProgramFile(const QString &path)
{
    // Only the last path component counts, with either separator: "C:\docs\setup.EXE. ." is
    // trimmed to "setup.EXE" and matches "exe".
    QString name = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // The last dot decides, so "report.pdf.exe" counts as a program, and so does a file named just
    // ".sh".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && programExtensions().contains(name.mid(dot + 1).toLower()))
        return true;
    // From here the file itself is examined; a path that is not an existing file has been judged
    // by its name alone.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (info.isExecutable())
        return true;
    const QMimeDatabase mimes;
    // Content and extension are looked up separately, and a program type from either one is
    // enough.
    return isProgramMime(mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent))
        || isProgramMime(mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension));
}
