#include "platform/files/processidentity.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace quillet {

namespace {

// The fields of /proc/PID/stat from the third (the state) on; empty where it cannot be read.
QList<QByteArray> statusFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces and parentheses of its own.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    return line.mid(nameEnd + 2).split(' ');
}

// When the process started, in clock ticks since the system booted; empty where it cannot be read.
QString startTime(const QList<QByteArray>& fields)
{
    // Field 22 of the line; the list starts at field 3.
    constexpr int startField = 22 - 3;
    return fields.size() > startField ? QString::fromLatin1(fields[startField]) : QString();
}

QString identityOf(qint64 pid, const QList<QByteArray>& fields)
{
    const QString start = startTime(fields);
    return start.isEmpty() ? QString::number(pid) : QString::number(pid) + u'-' + start;
}

// A process that has ended but whose parent has not yet collected it (a zombie, state Z, or one
// being collected, X) still holds its id, but will never write its copy again.
bool hasEnded(const QList<QByteArray>& fields)
{
    return !fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X" || fields[0] == "x");
}

} // namespace

QString thisProcessIdentity()
{
    return identityOf(::getpid(), statusFields(::getpid()));
}

bool isProcessRunning(const QString& identity)
{
    bool valid = false;
    const qint64 pid = identity.section(u'-', 0, 0).toLongLong(&valid);
    if (!valid || pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    const QList<QByteArray> fields = statusFields(pid);
    if (hasEnded(fields))
        return false;
    return !identity.contains(u'-') || identityOf(pid, fields) == identity;
}

} // namespace quillet
