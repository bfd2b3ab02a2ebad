#pragma once

#include "scenarios.h"

namespace bench {

// Runs one scenario (see runScenario) in a child process and reads its figures back. A child that
// fails ends the benchmark.
Figures runInChild(
    const QString& who, const QString& kind, qsizetype megabytes, const QStringList& more = {});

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
