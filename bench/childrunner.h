#pragma once

#include "scenarios.h"

namespace bench {

// Runs one scenario (see runScenario) in a child process and reads its figures back. A child that
// fails ends the benchmark.
Figures runInChild(
    const QString& who, const QString& kind, qsizetype megabytes, const QStringList& more = {});

// Each figure the best of `runs` runs of a child, run one after the other.
Figures bestInChildren(int runs, const QString& who, const QString& kind, qsizetype megabytes,
    const QStringList& more = {});

// The best of `runs` runs of a command, in milliseconds: `wc -l` reading and scanning a file is
// the floor of anything that finds its lines, `cp` of anything that writes it out again.
double bestCommandMilliseconds(const QString& program, const QStringList& arguments, int runs);

// The size and font of the editor's text box as it starts: the bare widget takes the same, so
// both paint the same area with the same glyphs.
QStringList boxLook();

struct Measured
{
    Figures bare;
    Figures floor;
    Figures ours;
};

// Each figure as the best of several runs, each in a child of its own, the bare widget, the floor
// and the editor taking turns: on a shared machine the other tenants only ever add time, so the
// fastest run is the one closest to what the work itself costs.
Measured bestOfRuns(int runs, const QString& kind, qsizetype megabytes, const QStringList& look);

} // namespace bench
