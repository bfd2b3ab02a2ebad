// The scenarios the benchmark measures, each run in a child process of its own: the editor's
// commands on large documents, the bare text widget doing the same, and the floor.
#include "scenarios.h"

#include "documentgenerator.h"

#include "about/aboutcommands.h"
#include "app/program.h"
#include "font/fontcommands.h"
#include "mainwindow/quillet.h"
#include "platform/files/documentcodec.h"
#include "platform/files/filereader.h"
#include "platform/files/filesource.h"
#include "platform/files/linebreaks.h"
#include "platform/files/memoryroom.h"
#include "platform/files/safefilewriter.h"
#include "platform/forms/form.h"
#include "platform/text/bytetext.h"
#include "platform/text/piecetext.h"
#include "platform/textview/caretblinklimit.h"
#include "platform/textview/lineindex.h"
#include "platform/textview/textbox.h"
#include "recovery/recoverycopy.h"
#include "search/finddialog.h"
#include "search/gotodialog.h"
#include "search/replacedialog.h"
#include "search/searchcommands.h"
#include "support/fakeservices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace quillet;

namespace bench {

qint64 monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QString documentFor(const QString& kind, qsizetype megabytes)
{
    if (kind == QStringLiteral("line"))
        return generateSingleLine(megabytes * Megabyte);
    if (kind == QStringLiteral("tabline"))
        return generateSingleLine(megabytes * Megabyte)
            .replace(QStringLiteral(" sit "), QStringLiteral("\tsit\t"));
    if (kind == QStringLiteral("lf"))
        return generateLines(megabytes * Megabyte)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return generateLines(megabytes * Megabyte);
}

// Writes `text` to `path` as UTF-8, as this desktop stores its files.
void writeDocument(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write the document");
}

void writeRepeatedLines(const QString& path, qsizetype megabytes, Breaks breaks)
{
    QString block = generateLines(10 * Megabyte);
    if (breaks == Breaks::Lf)
        block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = block.toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the document");
    for (qsizetype written = 0; written < megabytes * Megabyte; written += bytes.size()) {
        if (file.write(bytes) != bytes.size())
            qFatal("cannot write the document");
    }
}

namespace {

// The peak resident memory of this process image. Not getrusage: its figure survives an exec, so
// a child would report at least the peak of the parent it was forked from.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read this process's status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    qFatal("this process's status has no peak memory");
}

// The anonymous memory this process holds now, leaving out the pages of mapped files, which the
// system takes back whenever it needs them.
double anonymousMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read this process's status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Milliseconds since the parent started this process, loading the libraries and making the
// application object included: the start-up a user waits through.
double millisecondsSinceLaunch()
{
    const qint64 launched = qEnvironmentVariable(LaunchedVariable).toLongLong();
    return launched > 0 ? double(monotonicNanoseconds() - launched) / 1e6 : 0;
}

// Runs the event loop until the window is on the screen. The test library's wait sleeps 10 ms
// between its looks, which would round every start-up up to the next 10 ms.
void waitUntilExposed(QWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed())) {
        if (waited.elapsed() > 10000)
            qFatal("the window was never shown");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    settle();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The 5 MB single line, of words and blanks, or with tabs among them.
bool isSingleLine(const QString& kind)
{
    return kind == QStringLiteral("line") || kind == QStringLiteral("tabline");
}

// A program folder holding the default settings files.
QString prepareFolder(const QTemporaryDir& folder)
{
    QDir(folder.path()).mkdir(QStringLiteral("AppFiles"));
    const QList<QByteArray> defaults { "Courier New", "12", "0", "0", "0", "0", "1", "111111" };
    for (int i = 0; i < defaults.size(); ++i) {
        QFile setting(
            QDir(folder.path()).filePath(QStringLiteral("AppFiles/AppFile%1.DLL").arg(i + 1)));
        if (setting.open(QIODevice::WriteOnly))
            setting.write(defaults[i] + "\r\n");
    }
    return folder.path();
}

// The editor on scripted services with a settings folder of its own, started, shown and on the
// screen.
struct StartedEditor
{
    QTemporaryDir folder;
    FakeServices services;
    std::unique_ptr<Program> program;

    StartedEditor()
    {
        services.folder = prepareFolder(folder);
        // The recovery copy is kept as for a user, so every figure includes its cost.
        services.state = pathFor(QStringLiteral("state"));
        program = std::make_unique<Program>(services);
        if (!program->load())
            qFatal("the editor did not start");
        program->show();
        waitUntilExposed(program->window());
    }
    QString pathFor(const QString& name) const { return QDir(folder.path()).filePath(name); }
    void expectNoMessage() const
    {
        if (!services.messages.isEmpty())
            qFatal("unexpected message: %s", qPrintable(services.messages.first().text));
    }
};

// A key pressed in `box` until its viewport has been painted again. The offscreen platform paints
// at once, so the paint is all the work the screen adds.
double keyUntilPainted(
    QAbstractScrollArea& box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return milliseconds([&] {
        QTest::keyClick(&box, key, modifiers);
        box.viewport()->repaint();
    });
}

// Keys typed in the middle of the text, each alone and each until the box's viewport has been
// painted again. A key on the single line reshapes all of it and takes seconds, so there one of
// each is enough.
void measureTyping(QAbstractScrollArea& box, const QString& kind, Figures& figures)
{
    const int repeats = isSingleLine(kind) ? 1 : Repeats;
    std::vector<double> keys;
    std::vector<double> backspaces;
    std::vector<double> paintedKeys;
    std::vector<double> paintedBackspaces;
    for (int i = 0; i < repeats; ++i) {
        keys.push_back(milliseconds([&] { QTest::keyClick(&box, Qt::Key_X); }));
        backspaces.push_back(milliseconds([&] { QTest::keyClick(&box, Qt::Key_Backspace); }));
        if (isSingleLine(kind))
            continue;
        paintedKeys.push_back(keyUntilPainted(box, Qt::Key_X));
        paintedBackspaces.push_back(keyUntilPainted(box, Qt::Key_Backspace));
    }
    figures["key"] = median(keys);
    figures["backspace"] = median(backspaces);
    if (!paintedKeys.empty()) {
        figures["key-painted"] = median(paintedKeys);
        figures["backspace-painted"] = median(paintedBackspaces);
    }
}

// Page Down from the middle of the text, a jump of the vertical scroll bar from the top to its
// middle, and Ctrl+End from the top, each until the viewport has been painted again.
void measureNavigation(QAbstractScrollArea& box, const std::function<void()>& caretToMiddle,
    const std::function<void()>& selectAll, Figures& figures)
{
    // A key the box never saw would time nothing, so each step checks that the view moved.
    QScrollBar& bar = *box.verticalScrollBar();
    std::vector<double> pages;
    caretToMiddle();
    settle();
    const int beforePages = bar.value();
    for (int i = 0; i < Repeats; ++i)
        pages.push_back(keyUntilPainted(box, Qt::Key_PageDown));
    if (bar.value() <= beforePages)
        qFatal("Page Down did not scroll");
    figures["pagedown"] = median(pages);

    std::vector<double> jumps;
    for (int i = 0; i < Repeats; ++i) {
        bar.setValue(0);
        settle();
        jumps.push_back(milliseconds([&] {
            bar.setValue(bar.maximum() / 2);
            box.viewport()->repaint();
        }));
    }
    figures["scrollbar"] = median(jumps);

    std::vector<double> ends;
    for (int i = 0; i < Repeats; ++i) {
        QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
        settle();
        ends.push_back(keyUntilPainted(box, Qt::Key_End, Qt::ControlModifier));
        if (bar.value() <= bar.maximum() / 2)
            qFatal("Ctrl+End did not scroll to the end");
    }
    figures["ctrlend"] = median(ends);

    // Extending a selection a key at a time: the whole text selected, then one line.
    std::vector<double> extendAll;
    std::vector<double> extendLine;
    for (int i = 0; i < Repeats; ++i) {
        selectAll();
        settle();
        extendAll.push_back(keyUntilPainted(box, Qt::Key_Left, Qt::ShiftModifier));
        caretToMiddle();
        QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
        settle();
        extendLine.push_back(keyUntilPainted(box, Qt::Key_Left, Qt::ShiftModifier));
    }
    figures["extend-all"] = median(extendAll);
    figures["extend-line"] = median(extendLine);
}

// The bare widget: what Qt's own text widget costs for the same text, the reference. `look` is the
// editor's text box's width, height and font.
Figures measureBare(
    const QString& kind, qsizetype megabytes, const QString& path, const QStringList& look)
{
    Figures figures;
    QString text;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the document");
        text = QString::fromUtf8(file.readAll());
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font;
    if (look.size() != 3 || !font.fromString(look[2]))
        qFatal("the bare widget needs the text box's size and font");
    edit.setFont(font);
    edit.resize(look[0].toInt(), look[1].toInt());
    edit.show();
    waitUntilExposed(edit);
    edit.setFocus();
    figures["open"] = milliseconds([&] { edit.setPlainText(text); });
    text = QString();
    figures["memory"] = peakMegabytes();
    auto caretTo = [&edit](int position) {
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(position);
        edit.setTextCursor(cursor);
    };
    // The document counts one paragraph end more than the text has characters.
    const int end = edit.document()->characterCount() - 1;
    caretTo(end / 2);
    measureTyping(edit, kind, figures);
    if (isSingleLine(kind)) {
        caretTo(0);
        figures["key-start"] = keyUntilPainted(edit, Qt::Key_X);
        caretTo(edit.document()->characterCount() - 1);
        figures["key-end"] = keyUntilPainted(edit, Qt::Key_X);
    } else {
        measureNavigation(
            edit, [&] { caretTo(end / 2); }, [&] { edit.selectAll(); }, figures);
    }
    figures["selectall"] = milliseconds([&] { edit.selectAll(); });
    if (megabytes >= 10) {
        QTextCursor slice = edit.textCursor();
        slice.setPosition(edit.document()->characterCount() / 3);
        slice.setPosition(slice.position() + int(Megabyte), QTextCursor::KeepAnchor);
        edit.setTextCursor(slice);
        figures["cut"] = milliseconds([&] { edit.cut(); });
        figures["paste"] = milliseconds([&] { edit.paste(); });
    }
    return figures;
}

// The floor: what any view of the file has to do before it can show it. The file read, decoded
// and given CR LF breaks as Open does, and the start of every line found.
Figures measureFloor(const QString& path)
{
    Figures figures;
    PieceText text;
    std::optional<LineIndex> lines;
    // Each part's time too, to tell which one a view that comes close to the floor waits for.
    QElapsedTimer part;
    auto partDone = [&](const char* name) {
        figures[name] = double(part.nsecsElapsed()) / 1e6;
        part.restart();
    };
    figures["open"] = milliseconds([&] {
        part.start();
        ReadResult file = readWholeFile(path);
        if (!file.ok)
            qFatal("cannot read the document: %s", qPrintable(file.error));
        partDone("read");
        DecodedDocument decoded = decodeDocument(file.bytes);
        file.bytes = QByteArray();
        partDone("decode");
        const LineBreaks breaks = lineBreaksOf(decoded.text);
        text = PieceText(withCrLfBreaks(std::move(decoded.text), breaks));
        partDone("breaks");
        lines.emplace(text);
        partDone("index");
    });
    figures["memory"] = peakMegabytes();
    figures["lines"] = double(lines->lineCount());
    return figures;
}

// The offset in `text` of a position in a view that shows each CR LF as one character.
qsizetype textOffsetOf(const PieceText& text, qsizetype viewPosition)
{
    qsizetype offset = 0;
    qsizetype seen = 0;
    std::optional<qsizetype> found;
    bool afterCarriageReturn = false;
    text.forEachRun(0, text.length(), [&](QStringView run) {
        for (const QChar c : run) {
            if (!(afterCarriageReturn && c == u'\n')) {
                if (seen == viewPosition && !found)
                    found = offset;
                ++seen;
            }
            afterCarriageReturn = c == u'\r';
            ++offset;
        }
    });
    return found.value_or(text.length());
}

// Open from the File menu: the time to the first screen, and to the whole file taken in (the
// same for a file read whole before it is shown).
void openFromMenu(Quillet& window, Figures& figures)
{
    QElapsedTimer timer;
    timer.start();
    window.menus().Open1->trigger();
    window.Text1().viewport()->repaint();
    figures["first-screen"] = double(timer.nsecsElapsed()) / 1e6;
    if (window.isOpening()) {
        QEventLoop whole;
        QObject::connect(&window, &Quillet::documentCompleted, &whole, &QEventLoop::quit);
        whole.exec();
    }
    figures["open"] = double(timer.nsecsElapsed()) / 1e6;
}

Figures measureEditor(const QString& kind, qsizetype megabytes, const QString& path)
{
    Figures figures;
    StartedEditor editor;
    FakeServices& services = editor.services;
    Quillet& window = editor.program->window();

    RecoveryCopy& recovery = editor.program->recovery();
    services.fileAnswers.enqueue(path);
    openFromMenu(window, figures);
    figures["memory"] = peakMegabytes();

    // Only what the box offers its owner, and keys as a user presses them.
    TextBox& text = window.Text1();
    text.setFocus();
    auto caretTo = [&text](qsizetype offset) { text.select(offset, 0); };
    caretTo(text.content().length() / 2);
    measureTyping(text, kind, figures);
    if (window.menus().Undo->isEnabled())
        figures["undo"] = milliseconds([&] { window.menus().Undo->trigger(); });

    if (isSingleLine(kind)) {
        caretTo(0);
        figures["key-start"] = keyUntilPainted(text, Qt::Key_X);
        caretTo(text.content().length());
        figures["key-end"] = keyUntilPainted(text, Qt::Key_X);
    } else {
        // Select All refuses a text this long; the box selects it all the same.
        measureNavigation(
            text, [&] { caretTo(text.content().length() / 2); },
            [&] { text.select(0, text.content().length()); }, figures);
    }

    if (megabytes >= 10) {
        // The same characters as the bare widget's cut: where a cut or paste leaves the widest
        // line decides whether the view measures every line again.
        const qsizetype breaks = text.lines().lineCount() - 1;
        const qsizetype from = (text.content().length() - breaks + 1) / 3;
        const qsizetype start = textOffsetOf(text.content(), from);
        const qsizetype end = textOffsetOf(text.content(), from + Megabyte);
        Q_EMIT window.menus().Edit->aboutToShow();
        text.select(start, end - start);
        Q_EMIT window.menus().Edit->aboutToShow();
        figures["cut"] = milliseconds([&] { window.menus().Cut->trigger(); });
        Q_EMIT window.menus().Edit->aboutToShow();
        figures["paste"] = milliseconds([&] { window.menus().Paste->trigger(); });
    }

    // The end of a pause in the typing: what the typing waits for, keys typed while the copy is
    // written beside them, and the whole copy on the disk.
    QElapsedTimer copying;
    copying.start();
    figures["recovery-pause"] = milliseconds([&] { recovery.writeInBackground(); });
    std::vector<double> keysWhileCopying;
    while (recovery.isWriting() && keysWhileCopying.size() < 50)
        keysWhileCopying.push_back(milliseconds([&] { QTest::keyClick(&text, Qt::Key_X); }));
    while (recovery.isWriting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    figures["recovery-background"] = double(copying.nsecsElapsed()) / 1e6;
    if (!keysWhileCopying.empty())
        figures["recovery-key"] = median(keysWhileCopying);
    // What a signal that ends the program waits for.
    figures["recovery-now"] = milliseconds([&] { recovery.writeNow(); });

    services.fileAnswers.enqueue(editor.pathFor(QStringLiteral("copy.txt")));
    figures["save"] = milliseconds([&] { window.menus().Save_As->trigger(); });
    figures["save-floor"] = milliseconds([&] {
        const std::optional<QByteArray> bytes
            = encodeDocument(text.text() + QStringLiteral("\r\n"), TextEncoding::Utf8);
        writeFileSafely(editor.pathFor(QStringLiteral("floor.txt")), *bytes);
    });
    editor.expectNoMessage();
    return figures;
}

// A file far larger than any other scenario's, opened in the editor as a user would: open until
// idle, the peak memory, a key and Ctrl+End with their repaint, and Save As. Lighter than the
// other scenarios' round, which would take minutes a step at this size.
Figures measureHugeEditor(const QString& path)
{
    Figures figures;
    StartedEditor editor;
    Quillet& window = editor.program->window();
    editor.services.fileAnswers.enqueue(path);
    openFromMenu(window, figures);
    figures["memory"] = peakMegabytes();
    TextBox& text = window.Text1();
    if (text.content().length() == 0)
        qFatal("the large document did not open");
    text.setFocus();
    text.select(text.content().length() / 2, 0);
    std::vector<double> keys;
    for (int i = 0; i < 3; ++i)
        keys.push_back(keyUntilPainted(text, Qt::Key_X));
    figures["key"] = median(keys);
    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    settle();
    figures["ctrlend"] = keyUntilPainted(text, Qt::Key_End, Qt::ControlModifier);
    if (text.verticalScrollBar()->value() <= text.verticalScrollBar()->maximum() / 2)
        qFatal("Ctrl+End did not scroll to the end");
    const std::shared_ptr<const ByteText>& original = text.content().original();
    figures["mapped"] = original && original->readsOnDemand() ? 1 : 0;
    figures["anonymous"] = anonymousMegabytes();
    // Save As streams the pieces: the file's own bytes a block at a time, checked against the
    // index when read on demand.
    editor.services.fileAnswers.enqueue(editor.pathFor(QStringLiteral("copy.txt")));
    figures["save"] = milliseconds([&] { window.menus().Save_As->trigger(); });
    QFile::remove(editor.pathFor(QStringLiteral("copy.txt")));
    figures["memory-end"] = peakMegabytes();
    editor.expectNoMessage();
    return figures;
}

// The text held as the file's bytes: the file read, then its chunks indexed on one thread and
// on two, and a look-up at the end, as the first screen after Ctrl+End needs it.
Figures measureByteIndex(const QString& path)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    ReadResult file = readWholeFile(path);
    if (!file.ok)
        qFatal("cannot read the document: %s", qPrintable(file.error));
    figures["read"] = double(timer.nsecsElapsed()) / 1e6;
    for (const int threads : { 1, 2 }) {
        timer.restart();
        const ByteText text = ByteText::index(file.bytes, threads);
        figures[QStringLiteral("index%1").arg(threads)] = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const QString lastLine = text.mid(text.lineStart(text.lineCount() - 50), 10000);
        figures["lastlines"] = double(timer.nsecsElapsed()) / 1e6;
        figures["lines"] = double(text.lineCount());
        if (lastLine.isEmpty())
            qFatal("the end of the text did not decode");
    }
    figures["memory"] = peakMegabytes();
    file.bytes = QByteArray();

    // The same file read on demand instead of held, as Open reads a file too large for memory:
    // no copy into fresh memory, but each chunk read with pread and hashed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open the document");
    struct stat info
    {
    };
    ::fstat(fd, &info);
    timer.restart();
    const ByteText text = ByteText::index(FileSource::take(fd, info.st_size, path), 2);
    figures["ondemandindex2"] = double(timer.nsecsElapsed()) / 1e6;
    if (!text.readsOnDemand() || text.length() == 0)
        qFatal("the document read on demand is empty");

    // What reading a chunk costs each way, the file in the page cache: copied out of a mapping,
    // as the text read a file too large for memory before, or read with pread, as it does now.
    constexpr qint64 Chunk = ByteText::DefaultChunkBytes;
    QByteArray chunk(Chunk, Qt::Uninitialized);
    const int again = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    timer.restart();
    void* mapping = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, again, 0);
    if (mapping == MAP_FAILED)
        qFatal("cannot map the document");
    for (qint64 at = 0; at < info.st_size; at += Chunk)
        std::memcpy(chunk.data(), static_cast<const char*>(mapping) + at,
            std::size_t(std::min(Chunk, info.st_size - at)));
    ::munmap(mapping, std::size_t(info.st_size));
    figures["mappedcopy"] = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (qint64 at = 0; at < info.st_size; at += Chunk) {
        if (::pread(again, chunk.data(), std::size_t(std::min(Chunk, info.st_size - at)), at) < 0)
            qFatal("cannot read the document");
    }
    figures["preadcopy"] = double(timer.nsecsElapsed()) / 1e6;
    ::close(again);
    return figures;
}

// Find, Replace All, Go To and Select All on the largest text each accepts.
Figures measureSearch()
{
    Figures figures;
    StartedEditor editor;
    Program& program = *editor.program;
    Quillet& window = program.window();
    TextBox& text = window.Text1();
    constexpr qsizetype Largest = 65535;

    QString lines = generateLines(Largest);
    lines.truncate(Largest - 8);
    lines += QStringLiteral("\r\nneedle");
    text.setText(lines);
    SearchCommands& search = program.search();
    search.findDialog().Text1()->setText(QStringLiteral("needle"));
    figures["find"] = milliseconds([&] { search.Find_Next_Click(); });
    figures["find-floor"]
        = milliseconds([&] { (void)text.text().indexOf(QStringLiteral("needle")); });

    const QString lastLine = QString::number(lines.count(QStringLiteral("\r\n")) + 1);
    search.goToForm().form()->Text1()->setText(lastLine);
    figures["goto"] = milliseconds([&] { search.goToForm().form()->Go_To()->click(); });

    Q_EMIT window.menus().Edit->aboutToShow();
    figures["selectall"] = milliseconds([&] { window.menus().Select_all->trigger(); });

    const QString words = generateWithWord(Largest, QStringLiteral("cat"), 10000);
    text.setText(words);
    ReplaceDialog& replace = search.replaceDialog();
    replace.Text1()->setText(QStringLiteral("cat"));
    replace.Text2()->setText(QStringLiteral("dog"));
    figures["replaceall"] = milliseconds([&] { replace.Replace_All()->click(); });
    figures["matches"] = words.count(QStringLiteral("cat"));
    text.setText(words);
    figures["replaceall-floor"] = milliseconds([&] {
        QString replaced = text.text();
        replaced.replace(QStringLiteral("cat"), QStringLiteral("dog"));
        text.setText(replaced);
    });
    editor.expectNoMessage();
    return figures;
}

enum class StartedWindow { BareWidget, Editor };

// From the application object to an exposed window: the editor against one bare text widget.
Figures measureStartup(StartedWindow started)
{
    Figures figures;
    QElapsedTimer timer;
    if (started == StartedWindow::BareWidget) {
        timer.start();
        QPlainTextEdit edit;
        edit.resize(700, 450);
        edit.show();
        waitUntilExposed(edit);
        settle();
        figures["startup"] = double(timer.nsecsElapsed()) / 1e6;
        figures["launch"] = millisecondsSinceLaunch();
        return figures;
    }
    QTemporaryDir folder;
    FakeServices services;
    services.folder = prepareFolder(folder);
    timer.start();
    Program program(services);
    if (!program.load())
        qFatal("the editor did not start");
    program.show();
    waitUntilExposed(program.window());
    settle();
    figures["startup"] = double(timer.nsecsElapsed()) / 1e6;
    figures["launch"] = millisecondsSinceLaunch();
    return figures;
}

// Voluntary context switches of each thread: how often it went to sleep and was woken again.
std::map<QString, long> threadWakeups()
{
    std::map<QString, long> switches;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QString name;
        long count = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                count = line.mid(24).trimmed().toLong();
        }
        switches[task + QLatin1Char(' ') + name] = count;
    }
    return switches;
}

// Counts the timer events each kind of object receives, to tell where an idle editor's wake-ups
// come from.
class TimerTrace : public QObject
{
public:
    TimerTrace() { qApp->installEventFilter(this); }
    void print() const
    {
        for (const auto& [who, count] : m_counts)
            std::fprintf(stderr, "timer events: %5d  %s\n", count, who.constData());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++m_counts[QByteArray(watched->metaObject()->className()) + ' '
                + watched->objectName().toLatin1()];
        return false;
    }

private:
    std::map<QByteArray, int> m_counts;
};

// An idle editor: status bar shown, every dialog loaded but hidden, left alone for a while. The
// wake-ups are counted apart for the caret's blinking pause and for the time after it.
Figures measureIdle(int seconds)
{
    Figures figures;
    StartedEditor editor;
    Program& program = *editor.program;
    const std::initializer_list<LoadableForm*> dialogs { &program.search().findForm(),
        &program.search().replaceForm(), &program.search().goToForm(), &program.font().dialog(),
        &program.about().frmAbout(), &program.about().FrmOrv(), &program.customizeStatusBar() };
    for (LoadableForm* dialog : dialogs)
        (void)dialog->isVisible();
    program.window().Form_Activate();
    program.window().Text1().setFocus();
    settle();

    // Only when asked: watching every event would add work to what is measured.
    std::optional<TimerTrace> trace;
    if (qEnvironmentVariableIsSet("QUILLET_BENCH_TRACE"))
        trace.emplace();
    auto wakeups = [](const std::map<QString, long>& from, const std::map<QString, long>& to) {
        long woken = 0;
        for (const auto& [thread, count] : to) {
            const long before = from.count(thread) ? from.at(thread) : 0;
            woken += count - before;
            if (qEnvironmentVariableIsSet("QUILLET_BENCH_TRACE"))
                std::fprintf(stderr, "wake-ups: %5ld (%ld to %ld)  %s\n", count - before, before,
                    count, qPrintable(thread));
        }
        return double(woken);
    };
    const int pause = CaretBlinkLimit::DefaultPauseMilliseconds / 1000;
    const std::map<QString, long> atStart = threadWakeups();
    std::map<QString, long> afterPause;
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QTimer::singleShot(pause * 1000 + 500, qApp, [&afterPause] { afterPause = threadWakeups(); });
    // A loop of our own: quitting the application would close the window first, and the settings
    // it then writes would count as the idle editor's.
    QEventLoop idle;
    QTimer::singleShot((pause + seconds) * 1000 + 500, &idle, &QEventLoop::quit);
    idle.exec();
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    const std::map<QString, long> atEnd = threadWakeups();
    if (trace)
        trace->print();
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    figures["cpu"]
        = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    figures["wakeups-pause"] = wakeups(atStart, afterPause) / (pause + 0.5);
    figures["wakeups"] = wakeups(afterPause, atEnd) / seconds;
    return figures;
}

// The text view's own rows: a screenful of long lines shown from their middle (the first paint,
// and a key), Down across long lines, and 100,000 Latin lines with one Chinese line among them
// (open, Ctrl+End, Page Down), each until painted.
Figures measureViews()
{
    Figures figures;
    const QStringList words { QStringLiteral("lorem"), QStringLiteral("ipsum"),
        QStringLiteral("dolor"), QStringLiteral("sit"), QStringLiteral("amet") };
    QString longLine;
    for (int i = 0; longLine.size() < 100000; ++i)
        longLine += words[i % words.size()] + u' ';
    TextBox box;
    box.resize(800, 600);
    box.show();
    box.setText(QStringList(40, longLine).join(QStringLiteral("\r\n")));
    settle();
    figures["long-middle-paint"] = milliseconds([&] {
        box.setCaret(longLine.size() / 2);
        box.ensureCaretVisible();
        box.viewport()->repaint();
    });
    std::vector<double> keys;
    for (int i = 0; i < Repeats; ++i)
        keys.push_back(keyUntilPainted(box, Qt::Key_X));
    figures["long-middle-key"] = median(keys);
    std::vector<double> downs;
    for (int i = 0; i < Repeats; ++i)
        downs.push_back(keyUntilPainted(box, Qt::Key_Down));
    figures["long-down"] = median(downs);

    QString latin;
    latin.reserve(100001 * 24);
    for (int i = 0; i < 100000; ++i) {
        latin += QStringLiteral("line %1 of Latin text\r\n").arg(i);
        if (i == 50000)
            latin += QStringLiteral("\u4E2D\u6587\u7684\u4E00\u884C\r\n");
    }
    figures["cjk-open"] = milliseconds([&] {
        box.setText(latin);
        box.viewport()->repaint();
    });
    settle();
    std::vector<double> ends;
    std::vector<double> pages;
    for (int i = 0; i < Repeats; ++i) {
        QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
        settle();
        pages.push_back(keyUntilPainted(box, Qt::Key_PageDown));
        ends.push_back(keyUntilPainted(box, Qt::Key_End, Qt::ControlModifier));
    }
    figures["cjk-ctrlend"] = median(ends);
    figures["cjk-pagedown"] = median(pages);
    return figures;
}

} // namespace

int runScenario(const QStringList& arguments)
{
    const QString who = arguments.value(0);
    const QString kind = arguments.value(1);
    const qsizetype megabytes = arguments.value(2).toLongLong();
    if (who == QStringLiteral("look")) {
        StartedEditor editor;
        const TextBox& box = editor.program->window().Text1();
        QTextStream(stdout) << box.width() << '\n'
                            << box.height() << '\n'
                            << box.font().toString() << '\n';
        return 0;
    }
    Figures figures;
    if (who == QStringLiteral("search"))
        figures = measureSearch();
    else if (who == QStringLiteral("startup"))
        figures = measureStartup(
            kind == QStringLiteral("bare") ? StartedWindow::BareWidget : StartedWindow::Editor);
    else if (who == QStringLiteral("idle"))
        figures = measureIdle(int(megabytes));
    else if (who == QStringLiteral("bare"))
        figures = measureBare(kind, megabytes, arguments.value(3), arguments.mid(4));
    else if (who == QStringLiteral("floor"))
        figures = measureFloor(arguments.value(3));
    else if (who == QStringLiteral("huge"))
        figures = measureHugeEditor(arguments.value(3));
    else if (who == QStringLiteral("bytes"))
        figures = measureByteIndex(arguments.value(3));
    else if (who == QStringLiteral("views"))
        figures = measureViews();
    else
        figures = measureEditor(kind, megabytes, arguments.value(3));
    QTextStream out(stdout);
    for (const auto& [name, value] : figures)
        out << name << ' ' << value << '\n';
    return 0;
}

} // namespace bench
