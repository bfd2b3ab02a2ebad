#pragma once

#include "platform/desktop/services.h"

namespace quillet {

// The file dialogs as the program drives them: properties set beforehand, the chosen path read back
// from `fileName` afterwards, and a cancel that fails the call while `cancelError` is set.
class CommonDialog
{
public:
    explicit CommonDialog(Services& services)
        : m_services(services)
    { }

    QString filter;
    QString defaultExtension;
    QString fileName;
    // The folder the dialog starts in; empty for the user's home.
    QString initDir;
    // Set to 2 before each file dialog: the save dialog then asks before an existing file is
    // overwritten.
    qint16 flags = 0;
    bool cancelError = false;

    // False when the user cancelled and `cancelError` is set.
    bool showOpen();
    bool showSave();

private:
    FileDialogRequest request() const;
    bool finish(const std::optional<QString>& chosen);

    Services& m_services;
};

} // namespace quillet
