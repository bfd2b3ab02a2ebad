#pragma once

#include <QtGlobal>

#include <chrono>

namespace quillet {

// A save of the document under way: the stretch in which the file on disk is neither the old text
// nor the new one. Whatever would end the program meanwhile (a signal, a logout, the display
// going) waits for the section to end; a second save does not start inside it. A save that is
// busy writing is not stuck: the section counts the blocks written, and only a section that has
// written nothing for a long while counts as stuck.
class SaveSection
{
public:
    SaveSection();
    ~SaveSection();
    SaveSection(const SaveSection&) = delete;
    SaveSection& operator=(const SaveSection&) = delete;

    // False when another save was under way already; this one must then not write.
    bool entered() const { return m_entered; }

    // Whether a save is under way, on any thread.
    static bool underWay();
    // Called for every block written, so that a busy save is told from a stuck one.
    static void advance();
    // Waits while a save is under way and goes on writing; returns when none is, true, or when the
    // one under way wrote nothing for `still`, false.
    static bool waitWhileBusy(std::chrono::milliseconds still);

    // An in-place rewrite of `fd`, whose old content is whole in `backup`, from here until
    // endRewrite(): the part of a save that leaves the file half old, half new if cut.
    static void beginRewrite(int fd, int backup);
    static void endRewrite();
    // Puts the old content back over a rewrite that is under way and stuck, the last thing done
    // before the program ends: the file is then the old text, whole. False when there was no such
    // rewrite or it could not be undone.
    static bool undoStuckRewrite();

private:
    bool m_entered = false;
};

} // namespace quillet
