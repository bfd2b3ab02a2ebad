#include "platform/desktop/displayloss.h"

#include "platform/files/savesection.h"

#include <cstdlib>

namespace quillet {

namespace {

std::function<void()>& lastWords()
{
    // Never destroyed: it must outlive every other object at exit.
    static auto* words = new std::function<void()>;
    return *words;
}

void speakLastWords()
{
    // The program may end on another thread than the one saving; a save under way ends first, or
    // the file would be left half written.
    SaveSection::waitWhileBusy(std::chrono::seconds(30));
    const std::function<void()> words = std::move(lastWords());
    lastWords() = nullptr;
    if (words)
        words();
}

} // namespace

void setLastWordsOnDisplayLoss(std::function<void()> words)
{
    static const bool registered = std::atexit(speakLastWords) == 0;
    (void)registered;
    lastWords() = std::move(words);
}

} // namespace quillet
