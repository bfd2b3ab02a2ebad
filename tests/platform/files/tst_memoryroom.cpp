// Room for memory as the kernel judges it: a control group's limit, not only the memory the
// system has available, decides whether a file is read into memory, so that a limit leads to
// reading on demand or a message, never to the out-of-memory killer.
#include "platform/files/memoryroom.h"

#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

// Each file of a fake system: its path under the fake root, and its contents.
using SystemFiles = QList<QPair<QString, QByteArray>>;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A fake /proc and /sys/fs/cgroup under `root`; each file is given as its path and contents.
MemorySources fakeSystem(const QTemporaryDir& root, const SystemFiles& files)
{
    for (const auto& [path, bytes] : files) {
        const QString full = root.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        put(full, bytes);
    }
    return { root.filePath(QStringLiteral("proc")), root.filePath(QStringLiteral("cgroup")) };
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value) + '\n';
}

} // namespace

class MemoryRoomTest : public QObject
{
    Q_OBJECT
private slots:
    void controlGroupLimitsTheRoom_data();
    void controlGroupLimitsTheRoom();
};

void MemoryRoomTest::controlGroupLimitsTheRoom_data()
{
    QTest::addColumn<SystemFiles>("files");
    QTest::addColumn<qint64>("room"); // -1: no group limits memory

    const QByteArray plenty = "MemTotal: 67108864 kB\nMemAvailable: 33554432 kB\n";
    const QByteArray unified = "0::/user.slice/editor.scope\n";
    const QString group = QStringLiteral("cgroup/user.slice/editor.scope/");
    QTest::newRow("unified, a limit on the process's own group")
        << SystemFiles { { "proc/meminfo", plenty }, { "proc/self/cgroup", unified },
               { group + "memory.max", number(1024 * MiB) },
               { group + "memory.current", number(300 * MiB) },
               { group + "memory.stat",
                   "anon 200000\nactive_file 50331648\ninactive_file "
                   "54525952\nfile 104857600\n" } }
        << (1024 - 300 + 100) * MiB;
    QTest::newRow("unified, the tighter limit is a parent's")
        << SystemFiles { { "proc/meminfo", plenty }, { "proc/self/cgroup", unified },
               { group + "memory.max", "max\n" }, { group + "memory.current", number(100 * MiB) },
               { "cgroup/user.slice/memory.max", number(512 * MiB) },
               { "cgroup/user.slice/memory.current", number(400 * MiB) } }
        << 112 * MiB;
    QTest::newRow("unified, no limit anywhere")
        << SystemFiles { { "proc/meminfo", plenty }, { "proc/self/cgroup", unified },
               { group + "memory.max", "max\n" }, { group + "memory.current", number(100 * MiB) } }
        << qint64(-1);
    QTest::newRow("unified, seen from inside a container (the group is the root)") << SystemFiles {
        { "proc/meminfo", plenty }, { "proc/self/cgroup", "0::/docker/abc\n" },
        { "cgroup/memory.max", number(256 * MiB) }, { "cgroup/memory.current", number(56 * MiB) }
    } << 200 * MiB;
    QTest::newRow("first hierarchy, memory controller") << SystemFiles { { "proc/meminfo", plenty },
        { "proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/batch\n0::/\n" },
        { "cgroup/memory/batch/memory.limit_in_bytes", number(2048 * MiB) },
        { "cgroup/memory/batch/memory.usage_in_bytes", number(1048 * MiB) },
        { "cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n" } }
                                                        << 1000 * MiB;
    QTest::newRow("no group file") << SystemFiles { { "proc/meminfo", plenty } } << qint64(-1);
}

// A 1 GB file in a group of 1 GB with 300 MB in use does not fit, however much the machine has
// free; where no group limits memory, the machine's available memory decides.
void MemoryRoomTest::controlGroupLimitsTheRoom()
{
    QFETCH(SystemFiles, files);
    QFETCH(qint64, room);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const MemorySources sources = fakeSystem(root, files);

    const std::optional<qint64> told = controlGroupRoom(sources);
    QCOMPARE(told.value_or(-1), room);
    const qint64 gigabyte = 1024 * MiB;
    if (room < 0) {
        QVERIFY(memoryHoldsComfortably(gigabyte, sources));
        return;
    }
    QCOMPARE(memoryRoomFor(room, sources), true);
    QCOMPARE(memoryRoomFor(room + 1, sources), false);
    QCOMPARE(memoryHoldsComfortably(room / 2, sources), true);
    QCOMPARE(memoryHoldsComfortably(room - 1, sources), false);
}

QTEST_MAIN(MemoryRoomTest)
#include "tst_memoryroom.moc"
