#include "fakeservices.h"

namespace quillet {

bool FakeLockKeys::isOn(LockKey key) const
{
    const auto found = m_states.find(key);
    return found != m_states.end() && found->second;
}

void FakeLockKeys::set(LockKey key, bool on)
{
    m_states[key] = on;
    emit changed();
}

MessageResult FakeServices::messageBox(const QString& text, int buttons, const QString& title)
{
    messages.append({ text, buttons, title });
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    const int choice = buttons & 7;
    if (choice == MessageButtons::YesNoCancel)
        return MessageResult::Cancel;
    if (choice == MessageButtons::YesNo)
        return MessageResult::No;
    return MessageResult::Ok;
}

std::optional<QString> FakeServices::openFileName(const FileDialogRequest& request)
{
    openRequests.append(request);
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
}

std::optional<QString> FakeServices::saveFileName(const FileDialogRequest& request)
{
    saveRequests.append(request);
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
}

bool FakeServices::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return true;
}

bool FakeServices::startProgram(const QString& path)
{
    startedPrograms.append(path);
    return startProgramSucceeds;
}

void FakeServices::endProgram(int exitCode)
{
    if (!endedWith)
        endedWith = exitCode;
}

} // namespace quillet
