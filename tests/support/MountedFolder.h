#pragma once

// A folder fault made real for a test: a small tmpfs (64 KiB) mounted over
// the folder, hiding what it held until the mount goes, either read-only or
// writable and then filled to the last block. Mounting needs the right to
// (root in CI); where it is missing, Mount says why and the test skips.

#include <QString>
#include <memory>

class MountedFolder
{
public:
    enum class Kind { Writable, ReadOnly };

    // Null, with whyNot set, when the folder cannot be mounted over.
    static std::unique_ptr<MountedFolder> Mount(const QString &folder, Kind kind, QString &whyNot);
    ~MountedFolder();
    MountedFolder(const MountedFolder &) = delete;
    MountedFolder &operator=(const MountedFolder &) = delete;

    // Takes every free block, so that the next write fails with a full disk.
    void Fill();
    QString Path() const { return m_folder; }

private:
    explicit MountedFolder(QString folder) : m_folder(std::move(folder)) {}

    QString m_folder;
};
