#include "support/systemfaults.h"

#include "settings/settingslocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace quillet;

// Which settings folder a user gets beside an install that root owns.
class SettingsLocationTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void aFolderTheUserMayWriteKeepsItsSettingsBesideTheProgram();
    void aReadOnlyInstallGivesEachUserACopyOfTheDefaults();
    void withoutAnyFolderTheInstalledPlaceIsReadAndReportedMissing();

private:
    QString settingsFor(const QString& configHome);

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_program;
    QString m_installed;
};

namespace {

void giveToNobody(const QString& path)
{
    QVERIFY(
        ::chown(QFile::encodeName(path).constData(), nobodyUser(), static_cast<gid_t>(-1)) == 0);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

void SettingsLocationTest::init()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to own the install and act as another user");
    m_root = std::make_unique<QTemporaryDir>();
    // Open to everyone to pass through (the group too: acting as another user keeps root's group).
    QVERIFY(QFile::setPermissions(m_root->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    m_program = m_root->filePath(QStringLiteral("program"));
    m_installed = QDir(m_program).filePath(QStringLiteral("AppFiles"));
    QVERIFY(QDir().mkpath(m_installed));
    for (int number = 1; number <= 8; ++number) {
        QFile file(QDir(m_installed).filePath(QStringLiteral("AppFile%1.DLL").arg(number)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(number) + "\r\n");
    }
}

QString SettingsLocationTest::settingsFor(const QString& configHome)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    const OrdinaryUser user;
    return user.isOrdinary() ? settingsFolderFor(m_program) : QString();
}

void SettingsLocationTest::aFolderTheUserMayWriteKeepsItsSettingsBesideTheProgram()
{
    giveToNobody(m_installed);
    const QString home = m_root->filePath(QStringLiteral("home"));
    QCOMPARE(settingsFor(home), m_installed);
    QVERIFY(!QFileInfo::exists(home));
}

void SettingsLocationTest::aReadOnlyInstallGivesEachUserACopyOfTheDefaults()
{
    const QString home = m_root->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    giveToNobody(home);
    const QString own = QDir(home).filePath(QStringLiteral("orv-quillet/AppFiles"));

    QCOMPARE(settingsFor(home), own);
    for (int number = 1; number <= 8; ++number) {
        const QString name = QStringLiteral("AppFile%1.DLL").arg(number);
        QCOMPARE(readAll(QDir(own).filePath(name)), readAll(QDir(m_installed).filePath(name)));
        QCOMPARE(QFileInfo(QDir(own).filePath(name)).ownerId(), nobodyUser());
    }
    // The copy was made aside and moved into place: nothing half-made is left behind.
    QCOMPARE(QDir(QDir(home).filePath(QStringLiteral("orv-quillet")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("AppFiles") });

    // The copy is the user's from now on: a later start never replaces it with the defaults.
    {
        const OrdinaryUser user;
        QFile changed(QDir(own).filePath(QStringLiteral("AppFile2.DLL")));
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("14\r\n");
    }
    QCOMPARE(settingsFor(home), own);
    QCOMPARE(readAll(QDir(own).filePath(QStringLiteral("AppFile2.DLL"))), QByteArray("14\r\n"));
}

void SettingsLocationTest::withoutAnyFolderTheInstalledPlaceIsReadAndReportedMissing()
{
    // A home the user cannot write: the installed folder is still read.
    const QString closed = m_root->filePath(QStringLiteral("closed"));
    QVERIFY(QDir().mkpath(closed));
    QCOMPARE(settingsFor(closed), m_installed);
    QVERIFY(!QFileInfo::exists(QDir(closed).filePath(QStringLiteral("orv-quillet"))));

    // No installed folder and no copy: start-up finds nothing and asks for a reinstall.
    QVERIFY(QDir(m_installed).removeRecursively());
    const QString home = m_root->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    giveToNobody(home);
    QCOMPARE(settingsFor(home), m_installed);
}

QTEST_GUILESS_MAIN(SettingsLocationTest)
#include "tst_settingslocation.moc"
