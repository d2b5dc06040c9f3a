// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small file system of its own on a test's folder, for a disk that fills
// up or turns read-only under a save. Mounting takes root on Linux.

#include <QByteArray>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

/// A tmpfs of `size` (as mount(8) writes it: "1m") on `folder`, unmounted
/// when it goes.
class SmallFileSystem {
public:
    SmallFileSystem(const QString &folder, const char *size)
        : m_point(QFile::encodeName(folder))
    {
        const QByteArray options = QByteArray("size=") + size;
        m_mounted = ::mount("tmpfs", m_point.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted)
            m_failure = QStringLiteral("Cannot mount a file system here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount(m_point.constData());
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    /// Why it could not be mounted, for a skip message.
    QString failure() const { return m_failure; }
    /// Makes it read-only, the files on it keeping their permissions.
    bool makeReadOnly() const
    {
        return ::mount(nullptr, m_point.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray m_point;
    bool m_mounted = false;
    QString m_failure;
};
#endif
