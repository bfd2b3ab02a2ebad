// The piece table against a plain string doing the same replacements, with earlier copies of it
// kept to show that a copy never changes when the original does.
#include "fuzzcheck.h"
#include "textalphabet.h"

#include "platform/text/piecetext.h"

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

using namespace quillet;

namespace {

// Five views of the same text must agree with the model: length, emptiness, the whole string,
// comparison against a view, and the runs from forEachRun joined in order. The joined runs
// matching shows the walk covers every character once, in order.
void requireSame(const PieceText& text, const QString& model)
{
    FUZZ_REQUIRE(text.length() == model.size());
    FUZZ_REQUIRE(text.isEmpty() == model.isEmpty());
    FUZZ_REQUIRE(text.toString() == model);
    FUZZ_REQUIRE(text == QStringView(model));
    QString runs;
    text.forEachRun(0, text.length(), [&](QStringView run) { runs += run; });
    FUZZ_REQUIRE(runs == model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    QString model = fuzzText(input);
    PieceText text(model);
    // Up to eight snapshots of the table, each paired with the model string as it was. They are
    // checked only after every operation has run.
    std::vector<std::pair<PieceText, QString>> copies;
    while (!input.atEnd()) {
        const std::uint8_t operation = input.byte() % 4;
        const qsizetype position = fuzzOffset(input, model.size());
        const qsizetype count = fuzzOffset(input, model.size());
        switch (operation) {
        case 0:
        case 1: {
            const QString inserted = fuzzText(input);
            // The table gets the raw position and count, which fuzzOffset can put up to two
            // outside the text. The model gets them clamped, so the table must clamp the same way.
            // For example, with length 3, position -2 and count 5 become a replacement at 0 of all
            // 3 characters.
            text.replace(position, count, inserted);
            const qsizetype at = std::clamp<qsizetype>(position, 0, model.size());
            model.replace(at, std::clamp<qsizetype>(count, 0, model.size() - at), inserted);
            break;
        }
        case 2: {
            const qsizetype at = std::clamp<qsizetype>(position, 0, model.size());
            const qsizetype many = std::clamp<qsizetype>(count, 0, model.size() - at);
            FUZZ_REQUIRE(text.mid(position, count) == model.mid(at, many));
            // at() is asked only inside the text, while mid() takes the raw range like replace.
            if (position >= 0 && position < model.size())
                FUZZ_REQUIRE(text.at(position) == model.at(position));
            QString runs;
            text.forEachRun(at, many, [&](QStringView run) { runs += run; });
            FUZZ_REQUIRE(runs == model.mid(at, many));
            break;
        }
        case 3:
            if (copies.size() < 8)
                copies.emplace_back(text, model);
            break;
        }
        requireSame(text, model);
    }
    for (const auto& [copy, itsModel] : copies) {
        requireSame(copy, itsModel);
        // A copy equals the current table exactly when their models are equal.
        FUZZ_REQUIRE((copy == text) == (itsModel == model));
    }
    return 0;
}
