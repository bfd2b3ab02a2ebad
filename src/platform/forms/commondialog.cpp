/*
 * Turns CommonDialog's properties into a FileDialogRequest for the services' open or save dialog,
 * and writes the chosen path back into fileName. A cancel leaves fileName as it was and returns
 * false only while cancelError is set.
 */
#include "platform/forms/commondialog.h"

namespace quillet {

namespace {
constexpr qint16 AskBeforeOverwrite = 2;
}

FileDialogRequest CommonDialog::request() const
{
    FileDialogRequest request;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.fileName = fileName;
    request.folder = initDir;
    request.confirmOverwrite = (flags & AskBeforeOverwrite) != 0;
    return request;
}

bool CommonDialog::finish(const std::optional<QString>& chosen)
{
    if (!chosen)
        return !cancelError;
    fileName = *chosen;
    return true;
}

bool CommonDialog::showOpen()
{
    return finish(m_services.openFileName(request()));
}

bool CommonDialog::showSave()
{
    return finish(m_services.saveFileName(request()));
}

} // namespace quillet
