#pragma once

// Ways for a test to make the system refuse a file operation: a disk that fills up, and acting as
// an ordinary user so that permissions apply even when the suite runs as root.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quillet {

inline uid_t nobodyUser()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

// Root passes every permission check, so permission tests act as an ordinary user for as long as
// this lives; the saved user id brings root back. Does nothing when not root.
class OrdinaryUser
{
public:
    OrdinaryUser()
    {
        if (::geteuid() == 0)
            m_active = ::seteuid(nobodyUser()) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_active && ::seteuid(0) != 0) {
            // Going on as the wrong user would make every later result meaningless.
            std::fputs("Could not return to root after acting as an ordinary user\n", stderr);
            std::abort();
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when permissions would not apply: still root.
    bool isOrdinary() const { return ::geteuid() != 0; }

private:
    bool m_active = false;
};

// A tmpfs of `size` mounted over an existing folder for as long as this lives; needs root.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& folder, const char* size = "size=64k")
        : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, size) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace quillet
