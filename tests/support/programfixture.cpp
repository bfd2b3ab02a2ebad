/*
 * Gives each test a fresh temporary program folder holding copies of the installed default
 * AppFiles, and points the fake services' program and state folders into it. Settings are read and
 * written as AppFiles/AppFile<n>.DLL inside that folder. program() and window() dereference the
 * program that load() or start() creates, so one of these must run first.
 */
#include "programfixture.h"

#include "mainwindow/quillet.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace quillet {

ProgramFixture::ProgramFixture()
{
    services.folder = m_folder.path();
    // The state folder lies inside the temporary folder, so recovery copies disappear with it.
    services.state = QDir(m_folder.path()).filePath(QStringLiteral("state"));
    const QDir defaults(QStringLiteral(QUILLET_DEFAULT_APPFILES));
    QDir(m_folder.path()).mkdir(QStringLiteral("AppFiles"));
    // The defaults are copied, so a test can overwrite a setting without touching the installed
    // files.
    for (const QString& name : defaults.entryList(QDir::Files))
        QFile::copy(defaults.filePath(name),
            QDir(m_folder.path()).filePath(QStringLiteral("AppFiles/") + name));
}

ProgramFixture::~ProgramFixture() = default;

QString ProgramFixture::settingsPath(int number) const
{
    // Number 7 gives AppFiles/AppFile7.DLL in the program folder.
    return QDir(m_folder.path()).filePath(QStringLiteral("AppFiles/AppFile%1.DLL").arg(number));
}

void ProgramFixture::writeSetting(int number, const QByteArray& content)
{
    QFile file(settingsPath(number));
    // On failure QVERIFY records the test failure and returns from this function before anything
    // is written.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray ProgramFixture::readSetting(int number) const
{
    return readFile(settingsPath(number));
}

QString ProgramFixture::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(m_folder.path()).filePath(name);
    QFile file(path);
    // The path is returned even when the file could not be opened.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QByteArray ProgramFixture::readFile(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ProgramFixture::load()
{
    // A second load replaces any earlier program.
    m_program = std::make_unique<Program>(services);
    return m_program->load();
}

bool ProgramFixture::start()
{
    if (!load())
        return false;
    m_program->show();
    // True only once the window has actually been exposed, so tests can interact with it right
    // away.
    return QTest::qWaitForWindowExposed(&m_program->window());
}

Quillet& ProgramFixture::window()
{
    return m_program->window();
}

} // namespace quillet
