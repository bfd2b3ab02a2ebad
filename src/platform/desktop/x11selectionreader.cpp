/*
 * Reads the text of an X selection on a private xcb connection that is opened on first use and
 * reused until it fails. offersText and readText both go through textTarget, which asks the owner
 * for its list of forms (TARGETS) and picks a UTF-8 form before Latin-1. readText then asks for
 * the text in that form and takes it from a property of a hidden window of its own, whole or in
 * incremental parts. Every wait is bounded by AnswerWait, an owner that let a request go
 * unanswered is skipped for SilentOwnerRest, and memoryRoomFor is asked before each allocation
 * that grows with the text.
 */
#include "platform/desktop/x11selectionreader.h"

#include "platform/files/memoryroom.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <poll.h>

namespace quillet {

namespace {

using Clock = std::chrono::steady_clock;

// How long an owner that did not answer is left alone.
constexpr std::chrono::seconds SilentOwnerRest { 2 };

// What a text of n bytes takes on its way in: the bytes and their characters, with room to spare
// for the caller's copy in the document's form.
constexpr qint64 RoomPerByte = 4;

// The forms of text in the order they are preferred; STRING is Latin-1.
constexpr const char* Utf8Targets[] = { "UTF8_STRING", "text/plain;charset=utf-8" };
constexpr const char* Latin1Target = "STRING";

// xcb hands its replies out as malloc'd blocks, so they are released with free rather than delete.
struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

} // namespace

// Nothing is opened here; connect() opens the connection when the first question is asked.
X11SelectionReader::X11SelectionReader(QByteArray displayName)
    : m_displayName(std::move(displayName))
{ }

X11SelectionReader::~X11SelectionReader()
{
    // Closing the connection also lets the server destroy the hidden window, which was created on
    // that connection.
    disconnect();
}

bool X11SelectionReader::connect()
{
    // A connection that is still good is reused, so its window, property atoms and silent-owner
    // record carry over between calls.
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    disconnect();
    int screenNumber = 0;
    m_connection
        = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        disconnect();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // xcb_connect reports which screen the display name chose; the iterator steps to it, and a
    // number beyond the screens there are makes the connection useless.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        disconnect();
        return false;
    }
    const xcb_screen_t* screen = screens.data;
    // The 1x1 input-only window is never mapped; it only serves as the requestor whose properties
    // receive the answers, and its property-change events are what announce each incremental part.
    m_window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    // The request properties are interned on this connection, so they are made again after each
    // reconnect; if one cannot be made, the reader gives up rather than run with fewer.
    for (std::size_t i = 0; i < m_properties.size(); ++i) {
        const QByteArray name = "ORV_QUILLET_SELECTION_" + QByteArray::number(qulonglong(i));
        m_properties[i] = atom(name.constData());
        if (m_properties[i] == XCB_NONE) {
            disconnect();
            return false;
        }
    }
    return true;
}

void X11SelectionReader::disconnect()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_window = 0;
    m_property = 0;
    // Zeroed so that a later connect() starts with none of the old connection's ids.
    m_properties.fill(0);
}

std::uint32_t X11SelectionReader::atom(const char* name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, cookie, nullptr));
    // A failed request gives XCB_NONE (0), which every caller reads as no atom.
    return reply ? reply->atom : XCB_NONE;
}

void X11SelectionReader::noAnswerFrom(std::uint32_t owner)
{
    m_silentOwner = owner;
    m_silentSince = Clock::now();
}

std::uint32_t X11SelectionReader::askableOwner(std::uint32_t selection)
{
    const Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    const std::uint32_t owner = reply ? reply->owner : XCB_NONE;
    // For example, an owner that timed out one second ago is reported as no owner, so the caller
    // answers NoText at once instead of waiting another AnswerWait; after two seconds it is asked
    // again.
    if (owner != XCB_NONE && owner == m_silentOwner
        && Clock::now() - m_silentSince < SilentOwnerRest)
        return XCB_NONE;
    return owner;
}

namespace {

// The next event that `wanted` accepts, waiting until `deadline`; null when none came in time.
template <typename Wanted>
xcb_generic_event_t* waitForEvent(
    xcb_connection_t* connection, Clock::time_point deadline, const Wanted& wanted)
{
    for (;;) {
        // Events this wait does not want are dropped; on this private connection only the reader's
        // own selection and property events matter, and each wait asks for the one it needs.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if (wanted(*event))
                return event;
            std::free(event);
        }
        // A broken connection will never deliver the event, so the wait ends as if the owner had
        // not answered.
        if (xcb_connection_has_error(connection))
            return nullptr;
        // The cast truncates, so a deadline less than a millisecond away ends the wait here rather
        // than polling for zero time.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return nullptr;
        // The added millisecond makes up for the truncation, so that a wake-up does not fall just
        // short of the deadline and spin.
        pollfd socket { xcb_get_file_descriptor(connection), POLLIN, 0 };
        ::poll(&socket, 1, static_cast<int>(left.count()) + 1);
    }
}

} // namespace

// A request that went unanswered may still be answered later: each request names a property of
// its own (from a few in turn), so a late answer is never taken for the next one. The window stays,
// since an owner that answers into a window that is gone may end with an error.
bool X11SelectionReader::convert(std::uint32_t selection, std::uint32_t target, bool& refused)
{
    // With 8 properties, requests take them in turn: the ninth request reuses the first property,
    // long after its owner's time to answer has run out.
    m_property = m_properties[m_nextProperty++ % m_properties.size()];
    // Clearing the property first means that an old late answer left on it cannot be read as this
    // request's data.
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_convert_selection(m_connection, m_window, selection, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    xcb_generic_event_t* event = waitForEvent(m_connection, Clock::now() + AnswerWait,
        [this, selection, target](const xcb_generic_event_t& e) {
            if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            // Accepts a notify for this window and selection that names the current property, or a
            // refusal (property None) for the same target; a late answer that names an earlier
            // request's property does not match.
            return notify.requestor == m_window && notify.selection == selection
                && (notify.property == m_property
                    || (notify.property == XCB_NONE && notify.target == target));
        });
    if (!event)
        return false;
    refused = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_NONE;
    std::free(event);
    return true;
}

std::uint32_t X11SelectionReader::textTarget(std::uint32_t selection, SelectionAnswer& answer)
{
    // NoText stays the answer for no owner, a refused TARGETS request or a list with no text form;
    // NoAnswer is kept for a timeout.
    answer = SelectionAnswer::NoText;
    const std::uint32_t owner = askableOwner(selection);
    if (owner == XCB_NONE)
        return XCB_NONE;
    bool refused = false;
    if (!convert(selection, atom("TARGETS"), refused)) {
        answer = SelectionAnswer::NoAnswer;
        noAnswerFrom(owner);
        return XCB_NONE;
    }
    if (refused)
        return XCB_NONE;
    // The list of forms is short, whatever the size of the text.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 1, m_window, m_property, XCB_ATOM_ATOM, 0, 4096), nullptr));
    // A list of forms comes as 32-bit atoms; any other format is taken as offering no text.
    if (!reply || reply->format != 32)
        return XCB_NONE;
    const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so dividing by 4 gives the number of atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    auto find = [&](const char* name) {
        const std::uint32_t wanted = atom(name);
        for (int i = 0; i < count; ++i) {
            // The check on wanted keeps an atom that could not be interned (0) from matching a 0
            // in the list.
            if (offered[i] == wanted && wanted != XCB_NONE)
                return wanted;
        }
        return std::uint32_t(XCB_NONE);
    };
    // UTF-8 forms are tried in the order of Utf8Targets, and Latin-1 only when neither is offered.
    for (const char* name : Utf8Targets) {
        if (const std::uint32_t target = find(name)) {
            answer = SelectionAnswer::Text;
            return target;
        }
    }
    if (const std::uint32_t target = find(Latin1Target)) {
        answer = SelectionAnswer::Text;
        return target;
    }
    return XCB_NONE;
}

SelectionAnswer X11SelectionReader::offersText(const char* selection)
{
    if (!connect())
        return SelectionAnswer::NoText;
    SelectionAnswer answer = SelectionAnswer::NoText;
    // Only the answer matters here; the chosen target is discarded and no text is asked for.
    textTarget(atom(selection), answer);
    return answer;
}

SelectionReading X11SelectionReader::readText(const char* selectionName)
{
    SelectionReading reading;
    if (!connect())
        return reading;
    const std::uint32_t selection = atom(selectionName);
    const std::uint32_t target = textTarget(selection, reading.answer);
    if (target == XCB_NONE)
        return reading;
    // The owner is looked up again so that, if the text request goes unanswered, that owner is the
    // one skipped for a while.
    const std::uint32_t owner = askableOwner(selection);
    bool refused = false;
    if (!convert(selection, target, refused)) {
        reading.answer = SelectionAnswer::NoAnswer;
        noAnswerFrom(owner);
        return reading;
    }
    if (refused) {
        reading.answer = SelectionAnswer::NoText;
        return reading;
    }
    QByteArray bytes;
    reading.answer = takeProperty(bytes);
    if (reading.answer == SelectionAnswer::NoAnswer)
        noAnswerFrom(owner);
    if (reading.answer != SelectionAnswer::Text)
        return reading;
    try {
        // The decoded string takes two bytes per character, and the factor of two leaves room for
        // the conversion itself; for example, 1000 bytes ask for room for 4000.
        if (!memoryRoomFor(bytes.size() * qint64(sizeof(char16_t)) * 2)) {
            reading.answer = SelectionAnswer::NotEnoughMemory;
            return reading;
        }
        // The target chosen by textTarget decides the decoding: Latin-1 for STRING, UTF-8 for
        // either UTF-8 form.
        reading.text
            = target == atom(Latin1Target) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    } catch (const std::bad_alloc&) {
        reading.answer = SelectionAnswer::NotEnoughMemory;
        reading.text.clear();
    }
    return reading;
}

// Takes the answer from the window's property, deleting it: whole, or in parts when the owner
// hands it over incrementally.
SelectionAnswer X11SelectionReader::takeProperty(QByteArray& bytes)
{
    // The size first, so that the text is refused before any of it is taken when it does not fit.
    const Reply<xcb_get_property_reply_t> size(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    // A failed length query is taken as no text rather than as a timeout.
    if (!size)
        return SelectionAnswer::NoText;
    // An INCR type means the owner sends the text in parts; deleting the property is the signal
    // for it to put the first part there.
    if (size->type == atom("INCR")) {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
        return takeIncrementally(bytes);
    }
    // A read of length zero leaves the whole value in bytes_after; for example, a 1 MB text needs
    // room for 4 MB before any of it is taken.
    const std::uint32_t length = size->bytes_after;
    if (!memoryRoomFor(qint64(length) * RoomPerByte)) {
        // The property is deleted even when the text is refused, so the owner sees it taken and
        // the next request's property stays clear.
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
        return SelectionAnswer::NotEnoughMemory;
    }
    const Reply<xcb_get_property_reply_t> whole(xcb_get_property_reply(m_connection,
        xcb_get_property(
            m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, (length + 3) / 4),
        nullptr));
    if (!whole) {
        // The library gives up its connection when it has no room for the reply.
        return xcb_connection_has_error(m_connection) == XCB_CONN_CLOSED_MEM_INSUFFICIENT
            ? SelectionAnswer::NotEnoughMemory
            : SelectionAnswer::NoText;
    }
    try {
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(whole.get())),
            xcb_get_property_value_length(whole.get()));
    } catch (const std::bad_alloc&) {
        return SelectionAnswer::NotEnoughMemory;
    }
    return SelectionAnswer::Text;
}

// The owner puts the text on the property part by part, each time the last part was taken; an
// empty part ends it. Each part must come within the answer's wait.
SelectionAnswer X11SelectionReader::takeIncrementally(QByteArray& bytes)
{
    // Each pass waits for the owner to put a new part on the property, reads its size, then takes
    // it, which deletes the property and so asks for the next part.
    for (;;) {
        xcb_generic_event_t* event = waitForEvent(
            m_connection, Clock::now() + AnswerWait, [this](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return notify.window == m_window && notify.atom == m_property
                    && notify.state == XCB_PROPERTY_NEW_VALUE;
            });
        // A part that does not come within AnswerWait ends the transfer; readText then marks the
        // owner as silent.
        if (!event)
            return SelectionAnswer::NoAnswer;
        std::free(event);
        const Reply<xcb_get_property_reply_t> size(xcb_get_property_reply(m_connection,
            xcb_get_property(
                m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        if (!size)
            return SelectionAnswer::NoText;
        const std::uint32_t length = size->bytes_after;
        // The empty part ends the transfer; its property is deleted so that nothing of it is left
        // for a later request.
        if (length == 0) {
            xcb_delete_property(m_connection, m_window, m_property);
            xcb_flush(m_connection);
            return SelectionAnswer::Text;
        }
        try {
            // Growth is by doubling: with 1000 bytes held, a full capacity of 1000 and a part of
            // 300, room for max(2000, 1300) = 2000 bytes is reserved, after asking for room for
            // 8000.
            if (bytes.size() + qsizetype(length) > bytes.capacity()) {
                const qint64 wanted = std::max<qint64>(bytes.size() * 2, bytes.size() + length);
                if (!memoryRoomFor(wanted * RoomPerByte))
                    return SelectionAnswer::NotEnoughMemory;
                bytes.reserve(wanted);
            }
            const Reply<xcb_get_property_reply_t> part(xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY,
                    0, (length + 3) / 4),
                nullptr));
            // A missing part reply is counted as no memory, the case in which the library drops
            // the connection.
            if (!part)
                return SelectionAnswer::NotEnoughMemory;
            xcb_flush(m_connection);
            bytes.append(static_cast<const char*>(xcb_get_property_value(part.get())),
                xcb_get_property_value_length(part.get()));
        } catch (const std::bad_alloc&) {
            return SelectionAnswer::NotEnoughMemory;
        }
    }
}

} // namespace quillet
