#include "platform/desktop/displayloss.h"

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
