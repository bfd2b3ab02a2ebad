#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// The program as a user starts it: its own executable, with a file on its command line, on the
// platform a desktop gives it, watched from outside until it has nothing left to do.
struct LaunchFigures
{
    QString platform; // "xcb" under a virtual X server of our own, or what was used instead
    double untilIdle = 0; // milliseconds from the launch to the end of its last burst of work
    double cpu = 0; // milliseconds of work on all its threads until then
    double peakMegabytes = 0; // its high-water mark of resident memory
};

// Each figure the best of `runs` launches. `arguments` go on the command line, `environment`
// (NAME=value) into the program's environment.
LaunchFigures bestLaunchUntilIdle(
    const QStringList& arguments, int runs, const QStringList& environment = {});

} // namespace bench
