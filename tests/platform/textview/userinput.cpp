/*
 * Test helpers that drive a TextBox as a user would, through events sent to its viewport. Pointer
 * turns text offsets into viewport points at caret-rectangle centres. It tracks the held button so
 * moves between press and release carry it. Drags run through a drag loop installed on the box,
 * which hands the box's QDrag to a target callback. deliverDrop() sends enter, move and drop in
 * turn and stops at the first refused event. typeKeys() sends one key event per character and
 * keeps surrogate pairs together.
 */
#include "userinput.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QTest>

namespace quillet {

Pointer::Pointer(TextBox& box)
    : m_box(box)
{ }

// The centre of the caret rectangle at an offset, so a press there lands at that offset.
QPoint Pointer::at(qsizetype textOffset) const
{
    return m_box.caretRect(textOffset).center().toPoint();
}

void Pointer::press(QPoint where, Qt::KeyboardModifiers modifiers)
{
    // Recorded before the press so moveTo() reports the button as held until release() clears it.
    m_buttons |= Qt::LeftButton;
    QTest::mousePress(m_box.viewport(), Qt::LeftButton, modifiers, where);
}

void Pointer::moveTo(QPoint where, Qt::KeyboardModifiers modifiers)
{
    // Built by hand so that the held buttons in m_buttons travel with the move.
    QMouseEvent move(QEvent::MouseMove, where, m_box.viewport()->mapToGlobal(where), Qt::NoButton,
        m_buttons, modifiers);
    QApplication::sendEvent(m_box.viewport(), &move);
}

void Pointer::release(QPoint where, Qt::KeyboardModifiers modifiers)
{
    m_buttons &= ~Qt::LeftButton;
    QTest::mouseRelease(m_box.viewport(), Qt::LeftButton, modifiers, where);
}

void Pointer::doubleClick(QPoint where)
{
    QTest::mouseDClick(m_box.viewport(), Qt::LeftButton, {}, where);
    // Past the triple-click interval, so the next press is a press of its own.
    QTest::qWait(QApplication::doubleClickInterval() + 10);
}

void Pointer::sweep(qsizetype fromOffset, qsizetype toOffset)
{
    press(at(fromOffset));
    moveTo(at(toOffset));
    release(at(toOffset));
}

void Pointer::dragSelection(qsizetype toOffset, Qt::KeyboardModifiers modifiers)
{
    // The box offers its drags for copying and moving.
    dragSelectionWith([&](QDrag& drag) {
        return deliverDrop(
            *drag.mimeData(), at(toOffset), Qt::CopyAction | Qt::MoveAction, modifiers);
    });
}

void Pointer::dragSelectionOut(Qt::DropAction action)
{
    dragSelectionWith([action](QDrag&) { return action; });
}

void Pointer::dragSelectionWith(const std::function<Qt::DropAction(QDrag&)>& target)
{
    // The platform's drag loop, as the pointer would run it: the box starts the drag itself.
    bool dragStarted = false;
    m_box.setDragLoop([&](QDrag& drag) {
        dragStarted = true;
        return target(drag);
    });
    // Presses at the middle of the selection, e.g. a start of 4 and a length of 6 give (8 + 6) / 2
    // = 7, so the press starts a drag rather than a new selection.
    const QPoint start = at((m_box.selStart() * 2 + m_box.selLength()) / 2);
    press(start);
    // Five pixels past the start drag distance, so the move counts as a drag.
    moveTo(start + QPoint(QApplication::startDragDistance() + 5, 0));
    release(start + QPoint(QApplication::startDragDistance() + 5, 0));
    // Removes the loop so later presses in the box run without it.
    m_box.setDragLoop({});
    QVERIFY2(dragStarted, "the press on the selection started no drag");
}

void Pointer::dropFromOutside(const QMimeData& data, qsizetype toOffset)
{
    deliverDrop(data, at(toOffset), Qt::CopyAction | Qt::MoveAction, {});
}

Qt::DropAction Pointer::deliverDrop(
    const QMimeData& data, QPoint where, Qt::DropActions allowed, Qt::KeyboardModifiers modifiers)
{
    // A drag moves unless Ctrl asks for a copy, as the window system's drag proposes.
    const Qt::DropAction proposed
        = modifiers & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction;
    QWidget* viewport = m_box.viewport();
    QDragEnterEvent enter(where, allowed, &data, Qt::LeftButton, modifiers);
    enter.setDropAction(proposed);
    QApplication::sendEvent(viewport, &enter);
    // Each step stops on a refused event and reports IgnoreAction, so a refused enter never gets a
    // drop.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(where, allowed, &data, Qt::LeftButton, modifiers);
    move.setDropAction(proposed);
    QApplication::sendEvent(viewport, &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(where, allowed, &data, Qt::LeftButton, modifiers);
    drop.setDropAction(proposed);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void typeKeys(QWidget& widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate with a following unit is sent together with it as one key's text. A
        // lone one at the end goes alone.
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, text.mid(i, units), {});
        // Skips the low surrogate already sent.
        i += units - 1;
    }
}

QString shownText(const TextBox& box)
{
    return box.shownText();
}

} // namespace quillet
