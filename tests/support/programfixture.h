#pragma once

#include "support/fakeservices.h"

#include "app/program.h"

#include <QAction>
#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quillet {

class Quillet;

// A whole program on scripted services, in a fresh program folder holding the installation's
// default settings files.
class ProgramFixture
{
public:
    ProgramFixture();
    ~ProgramFixture();

    FakeServices services;

    QString folder() const { return m_folder.path(); }
    QString settingsPath(int number) const;
    void writeSetting(int number, const QByteArray& content);
    QByteArray readSetting(int number) const;
    // A file of the given bytes in the program folder.
    QString writeFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& path) const;

    // Builds the program and runs its load step; true when it started.
    bool load();
    // load() and show the window.
    bool start();

    Program& program() { return *m_program; }
    Quillet& window();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Program> m_program;
};

// Triggers a menu item as a click or its key would, after checking that it is enabled.
inline void trigger(QAction* action)
{
    QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    action->trigger();
}

} // namespace quillet
