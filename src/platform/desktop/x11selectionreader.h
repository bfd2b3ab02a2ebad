#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>

struct xcb_connection_t;

namespace quillet {

// What asking the owner of a selection came to.
enum class SelectionAnswer { Text, NoText, NoAnswer, NotEnoughMemory };

struct SelectionReading
{
    SelectionAnswer answer = SelectionAnswer::NoText;
    QString text;
};

// Asks the program that owns an X selection (the clipboard, the primary selection) for its text on
// a connection of its own, never on the toolkit's: each step waits a short, fixed time for the
// owner, so an owner that does not answer (a stopped process) costs that wait and no more, and a
// text with no room for it in memory is refused before it is taken. Selections this program owns
// are not asked for here: the owner would be the caller, busy waiting.
class X11SelectionReader
{
public:
    // How long the owner may take to answer one request.
    static constexpr std::chrono::milliseconds AnswerWait { 200 };

    explicit X11SelectionReader(QByteArray displayName);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Whether the owner offers text; asks for the list of its forms only, never for the text.
    SelectionAnswer offersText(const char* selection);
    SelectionReading readText(const char* selection);

private:
    struct Atoms;
    bool connect();
    void disconnect();
    std::uint32_t atom(const char* name);
    // The owner of `selection`, or 0 (none, or one that did not answer a moment ago).
    std::uint32_t askableOwner(std::uint32_t selection);
    // Asks the owner to convert `selection` to `target`; false when it did not answer in time.
    // A refused conversion leaves `refused` set.
    bool convert(std::uint32_t selection, std::uint32_t target, bool& refused);
    std::uint32_t textTarget(std::uint32_t selection, SelectionAnswer& answer);
    SelectionAnswer takeProperty(QByteArray& bytes);
    SelectionAnswer takeIncrementally(QByteArray& bytes);
    void noAnswerFrom(std::uint32_t owner);

    QByteArray m_displayName;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    // The property the current request names, and those the requests take in turn.
    std::uint32_t m_property = 0;
    std::array<std::uint32_t, 8> m_properties {};
    std::size_t m_nextProperty = 0;
    // An owner that let a request go unanswered is not asked again for a little while, so that
    // each key of a held Delete does not wait for it once more.
    std::uint32_t m_silentOwner = 0;
    std::chrono::steady_clock::time_point m_silentSince;
};

} // namespace quillet
