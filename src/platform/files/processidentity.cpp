#include "platform/files/processidentity.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace quillet {

namespace {

// When the process started, in clock ticks since the system booted; empty where it cannot be read.
QString startTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces and parentheses of its own.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    // Field 22 of the line; the list starts at field 3.
    constexpr int startField = 22 - 3;
    return fields.size() > startField ? QString::fromLatin1(fields[startField]) : QString();
}

QString identityOf(qint64 pid)
{
    const QString start = startTime(pid);
    return start.isEmpty() ? QString::number(pid) : QString::number(pid) + u'-' + start;
}

} // namespace

QString thisProcessIdentity()
{
    return identityOf(::getpid());
}

bool isProcessRunning(const QString& identity)
{
    bool valid = false;
    const qint64 pid = identity.section(u'-', 0, 0).toLongLong(&valid);
    if (!valid || pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    return !identity.contains(u'-') || identityOf(pid) == identity;
}

} // namespace quillet
