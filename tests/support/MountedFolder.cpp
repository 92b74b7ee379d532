/*
 * Lays a small tmpfs over a folder for the life of an object: Mount makes the object only once the
 * mount holds, and the destructor detaches it.
 */
#include "MountedFolder.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

std::unique_ptr<MountedFolder> MountedFolder::Mount(const QString &folder, Kind kind, QString &whyNot)
{
    const QByteArray target = QFile::encodeName(folder);
    const unsigned long flags = MS_NOSUID | MS_NODEV | (kind == Kind::ReadOnly ? MS_RDONLY : 0);
    if (::mount("zelvano-test", target.constData(), "tmpfs", flags, "size=64k,mode=0777") != 0) {
        whyNot = QStringLiteral("a tmpfs cannot be mounted over %1 here (%2): this fault needs the right to mount")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<MountedFolder>(new MountedFolder(folder));
}

MountedFolder::~MountedFolder()
{
    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void MountedFolder::Fill()
{
    const int fd = ::open(QFile::encodeName(m_folder + QStringLiteral("/relleno")).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // A read-only mount refuses the file, and there is nothing to fill.
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    // Ends when not even part of a block fits and write reports an error.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last partial block too.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}
