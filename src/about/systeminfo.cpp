/*
 * Finds the system information program through the registry and starts it. It tries the named path
 * first, then MSINFO32.EXE in a named folder. Any failed lookup or start shows one message.
 */
#include "systeminfo.h"

#include "getkeyvalue.h"

#include "platform/desktop/services.h"

#include <QDir>
#include <QFileInfo>

namespace quillet {

namespace {

// Where the program is named, or else the folder that holds it.
std::optional<QString> systemInformationProgram(Registry& registry)
{
    QString path;
    if (GetKeyValue(registry, HKEY_LOCAL_MACHINE, systemInformationKeyPath(),
            systemInformationValueName(), path))
        return path;
    QString folder;
    if (GetKeyValue(registry, HKEY_LOCAL_MACHINE,
            QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
            folder)) {
        const QString program = QDir(folder).filePath(QStringLiteral("MSINFO32.EXE"));
        // The folder route counts only if the file exists there, so an entry naming an empty
        // folder falls through to the message.
        if (QFileInfo(program).isFile())
            return program;
    }
    return std::nullopt;
}

} // namespace

void StartSysInfo(Registry& registry, Services& services)
{
    const std::optional<QString> program = systemInformationProgram(registry);
    // A program that is found but fails to start gets the same message as none found.
    if (program && services.startProgram(*program))
        return;
    services.messageBox(QStringLiteral("System Information Is Unavailable At This Time"),
        MessageButtons::Ok, QString());
}

} // namespace quillet
