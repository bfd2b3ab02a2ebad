/*
 * Scripted fakes of the desktop services. Lock keys keep their states in a map. Message boxes,
 * file dialogs and print dialogs record each request and take their answer from a queue, falling
 * back to a fixed default when the queue is empty. The printer records each call as "name=value"
 * and throws `PrinterFailure` when a call's name matches `failAt`.
 */
#include "fakeservices.h"

namespace quillet {

bool FakeLockKeys::isOn(LockKey key) const
{
    // A key that was never set reads as off.
    const auto found = m_states.find(key);
    return found != m_states.end() && found->second;
}

void FakeLockKeys::set(LockKey key, bool on)
{
    // changed() is emitted on every set, even when the state does not change.
    m_states[key] = on;
    emit changed();
}

MessageResult FakeServices::messageBox(const QString& text, int buttons, const QString& title)
{
    messages.append({ text, buttons, title });
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    // Only the low three bits of buttons choose the default answer. YesNoCancel answers Cancel,
    // YesNo answers No, and every other set answers Ok.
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
    // A queued entry may itself be nullopt, which cancels that one dialog while the entries after
    // it stay queued.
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

void FakePrinter::failIfAsked(const QString& name) const
{
    if (name == failAt)
        throw PrinterFailure { failure };
}

void FakePrinter::record(const QString& name, const QString& value)
{
    // The check comes before the append, so a failing call is not recorded in calls.
    failIfAsked(name);
    calls.append(name + u'=' + value);
}

namespace {
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

void FakePrinter::setFontName(const QString& name)
{
    record(QStringLiteral("FontName"), name);
}

void FakePrinter::setFontBold(bool bold)
{
    record(QStringLiteral("FontBold"), flag(bold));
}

void FakePrinter::setFontItalic(bool italic)
{
    record(QStringLiteral("FontItalic"), flag(italic));
}

void FakePrinter::setFontSize(double points)
{
    record(QStringLiteral("FontSize"), QString::number(points));
}

void FakePrinter::setFontStrikethru(bool strikethru)
{
    record(QStringLiteral("FontStrikethru"), flag(strikethru));
}

void FakePrinter::setFontUnderline(bool underline)
{
    record(QStringLiteral("FontUnderline"), flag(underline));
}

void FakePrinter::setCopies(int copies)
{
    record(QStringLiteral("Copies"), QString::number(copies));
}

void FakePrinter::setCurrentX(double twips)
{
    record(QStringLiteral("CurrentX"), QString::number(twips));
}

void FakePrinter::setCurrentY(double twips)
{
    record(QStringLiteral("CurrentY"), QString::number(twips));
}

void FakePrinter::print(const QString& text)
{
    record(QStringLiteral("Print"), text);
}

void FakePrinter::endDoc()
{
    // EndDoc can be made to fail like the setters, but killDoc never checks failAt and always
    // records.
    failIfAsked(QStringLiteral("EndDoc"));
    calls.append(QStringLiteral("EndDoc"));
}

void FakePrinter::killDoc()
{
    calls.append(QStringLiteral("KillDoc"));
}

std::optional<int> FakeServices::printDialog(const QString& pdfFileName)
{
    ++printDialogsShown;
    offeredPdf = pdfFileName;
    return printAnswers.isEmpty() ? std::nullopt : printAnswers.dequeue();
}

void FakeServices::endProgram(int exitCode)
{
    // Only the first exit code is kept, and later calls are ignored.
    if (!endedWith)
        endedWith = exitCode;
}

ClipboardContent FakeServices::clipboardText(ClipboardSource source)
{
    // Out-of-memory wins over either source, even when that source holds text.
    if (clipboardOutOfMemory)
        return { ClipboardRead::NotEnoughMemory, {} };
    const QString& text = source == ClipboardSource::Selection ? selection : clipboard;
    // An empty source answers with a default-constructed content rather than empty text.
    if (text.isEmpty())
        return {};
    return { ClipboardRead::Text, text };
}

} // namespace quillet
