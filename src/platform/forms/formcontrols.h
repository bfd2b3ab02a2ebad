#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace quillet {

// A control's design rectangle on its form or frame, in twips.
struct TwipsRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Puts a form's controls down as the form designer listed them, one line per control: its name,
// kind, caption (a text box's text, a frame's title), design rectangle and tab index. `finish`
// then does what the forms runtime does with the tab indices: it chains the controls that take
// the focus in that order, gives a label's access key to the next control in the order that takes
// the focus, and puts the focus on the first of them.
class FormControls
{
public:
    explicit FormControls(QWidget& form)
        : m_form(form)
    { }

    // Makes a control of the given kind on the form, or inside `frame` when one is given.
    template <typename Control>
    Control* add(const QString& name, const QString& caption, TwipsRect design, int tabIndex,
        QWidget* frame = nullptr)
    {
        auto* control = new Control(frame ? frame : &m_form);
        if constexpr (requires { control->setText(caption); })
            control->setText(caption);
        else if constexpr (requires { control->setTitle(caption); })
            control->setTitle(caption);
        enlist(*control, name, design, tabIndex);
        return control;
    }

    void finish();

private:
    struct Entry
    {
        int tabIndex;
        QWidget* control;
    };

    void enlist(QWidget& control, const QString& name, TwipsRect design, int tabIndex);

    QWidget& m_form;
    std::vector<Entry> m_entries;
};

} // namespace quillet
