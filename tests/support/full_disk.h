// A small file system of its own (tmpfs) filled to the last block, for tests of a full disk.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

// Mounted over a folder of the test's own, unmounted when it goes.
class FullDisk {
public:
    FullDisk() = default;
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk() {
        if (!m_folder.isEmpty())
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    // Mounts a 64 KiB tmpfs on the folder. Empty when mounted, else why not (for QSKIP): mounting
    // needs root and the right to mount.
    QString mount(const QString& folder) {
        if (::geteuid() != 0)
            return QStringLiteral("a full disk is a small tmpfs, and mounting one needs root");
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            return QStringLiteral("cannot mount a tmpfs here: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        m_folder = folder;
        return QString();
    }

    // Takes every free block with one file of that name; false when it could not be made.
    bool fill(const QString& name) {
        QFile filler(m_folder + QLatin1Char('/') + name);
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }

private:
    QString m_folder;
};

} // namespace testsupport
