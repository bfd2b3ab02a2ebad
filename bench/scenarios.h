#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace bench {

// Each scenario's figures by name: milliseconds, megabytes or wake-ups a second.
using Figures = std::map<QString, double>;

constexpr qsizetype Megabyte = 1000 * 1000;
// How often a short step is timed within one run, its median or best counting.
constexpr int Repeats = 5;

// The parent's clock reading when it started a child, so that the child can time its own launch.
constexpr char LaunchedVariable[] = "QUILLET_BENCH_LAUNCHED";
qint64 monotonicNanoseconds();

// The document of a kind ("lines", "lf", "line", "tabline") and size that a scenario opens.
QString documentFor(const QString& kind, qsizetype megabytes);
// Writes `text` to `path` as UTF-8, as this desktop stores its files.
void writeDocument(const QString& path, const QString& text);
// Writes a file of `megabytes` made of one 10 MB block of lines over and over, a block at a time:
// the whole text as one string would take the parent three times the file's size.
enum class Breaks { CrLf, Lf };
void writeRepeatedLines(const QString& path, qsizetype megabytes, Breaks breaks);

// Runs one scenario in this process, the child's side of the runner: who ("ours", "bare",
// "floor", "search", "startup", "idle", "huge" for the editor on a file of gigabytes, "bytes" for
// the text held as the file's bytes, or "look" for the text box's size and font), the
// document's kind and size, and what more it needs. Prints one "name value" line per figure.
int runScenario(const QStringList& arguments);

} // namespace bench
