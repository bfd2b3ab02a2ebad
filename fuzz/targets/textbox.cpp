// The document text box against a plain string of its text with CR LF line breaks: every offset,
// length and selected text the box reports must be the string's, whatever was set, selected and
// typed over before.
#include "fuzzcheck.h"
#include "textalphabet.h"

#include "platform/textview/textbox.h"

#include <QApplication>

#include <algorithm>

using namespace quillet;

namespace {

// An offset between the CR and the LF of a line break stands for the start of the next line.
qsizetype settle(const QString& text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    if (offset > 0 && offset < text.size() && text[offset - 1] == u'\r' && text[offset] == u'\n')
        ++offset;
    return offset;
}

struct Model
{
    QString text;
    qsizetype start = 0;
    qsizetype length = 0;

    void select(qsizetype from, qsizetype count)
    {
        from = std::clamp<qsizetype>(from, 0, text.size());
        const qsizetype end
            = std::clamp<qsizetype>(from + std::max<qsizetype>(count, 0), 0, text.size());
        start = settle(text, from);
        length = settle(text, end) - start;
    }
};

void requireSame(const TextBox& box, const Model& model)
{
    FUZZ_REQUIRE(box.text() == model.text);
    FUZZ_REQUIRE(box.length() == model.text.size());
    FUZZ_REQUIRE(box.selStart() == model.start);
    FUZZ_REQUIRE(box.selLength() == model.length);
    FUZZ_REQUIRE(box.selText() == model.text.mid(model.start, model.length));
    // What the view shows is the text's display form, a CR LF pair being its one line break.
    FUZZ_REQUIRE(box.shownText() == TextBox::toDisplayForm(model.text));
}

// Lives until the process ends: destroying it among the static objects at exit would outlive
// the toolkit state it needs.
QApplication* application = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    TextBox box;
    Model model;
    while (!input.atEnd()) {
        switch (input.byte() % 5) {
        case 0: {
            const QString text = fuzzText(input);
            const bool changes = text != model.text;
            int changed = 0;
            const auto connection
                = QObject::connect(&box, &TextBox::changed, [&changed] { ++changed; });
            box.setText(text);
            QObject::disconnect(connection);
            FUZZ_REQUIRE(changed == (changes ? 1 : 0));
            if (changes) {
                model.text = text;
                model.start = 0;
                model.length = 0;
            }
            break;
        }
        case 1: {
            const qsizetype start = fuzzOffset(input, model.text.size());
            const qsizetype length = fuzzOffset(input, model.text.size());
            box.select(start, length);
            model.select(start, length);
            break;
        }
        case 2: {
            const QString typed = fuzzText(input);
            box.setSelText(typed);
            model.text.replace(model.start, model.length, typed);
            model.start = settle(model.text, model.start + typed.size());
            model.length = 0;
            break;
        }
        case 3: {
            const qsizetype start = fuzzOffset(input, model.text.size());
            box.setSelStart(start);
            model.select(std::max<qsizetype>(start, 0), 0);
            break;
        }
        case 4: {
            const qsizetype length = fuzzOffset(input, model.text.size());
            box.setSelLength(length);
            model.select(model.start, length);
            break;
        }
        }
        requireSame(box, model);
    }
    return 0;
}
