// What the benchmark programs share: their "--name value" options, figures printed as
// "name: value unit" lines (prefixed "window_" when the window is painted by a real X
// server), notes on stderr, an event-loop stall recorder, the CPU time of a process and
// the CPUs it runs on.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include "TickRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <sched.h>  // sched_setaffinity: the benchmarks run on Linux only
#include <unistd.h> // sysconf

[[noreturn]] inline void fail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
    std::exit(1);
}

// Reads the "--name value" pairs that follow the program's name: take(name, value) returns
// false for a name it does not know.
template <typename Take> void readOptions(const QStringList &args, Take take)
{
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            fail(QStringLiteral("every option takes a value"));
        if (!take(args[i], args[i + 1]))
            fail(QStringLiteral("unknown option %1").arg(args[i]));
    }
}

// Under a real X server the figures are the painted window's.
inline bool realWindow()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// One "name: value unit" line, the name as given.
inline void printFigure(const QString &name, double value, const char *unit, int decimals = 0)
{
    std::printf("%s: %.*f%s%s\n", qPrintable(name), decimals, value, *unit ? " " : "", unit);
    std::fflush(stdout);
}

inline void figure(const QString &name, double value, const char *unit, int decimals = 0)
{
    printFigure(realWindow() ? QStringLiteral("window_") + name : name, value, unit, decimals);
}

inline void note(const QString &text)
{
    std::fprintf(stderr, "  [%s]\n", qPrintable(text));
}

// Lets the event loop run, so the window keeps handling datagrams, until done() holds or
// the time is up.
template <typename Done> bool spinUntil(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// User and system CPU time of a process so far, in seconds (Linux /proc).
inline double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold spaces: the fields counted here come after its ")".
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Lets a thread or process (0: the calling thread) run on one CPU only, or on any (cpu < 0).
// On a virtual machine a wake-up that crosses CPUs costs far more than one that stays on
// its CPU, so CPU figures are also taken with the peers placed on purpose.
inline void runOn(pid_t task, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    for (long c = 0; c < cpus && c < CPU_SETSIZE; ++c) {
        if (cpu < 0 || c == cpu)
            CPU_SET(c, &set);
    }
    sched_setaffinity(task, sizeof set, &set);
}
