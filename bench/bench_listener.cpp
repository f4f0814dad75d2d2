// The listener path under load: the real window offscreen on fake platform services, in
// programming mode with reception on, so every datagram is shown, logged, decoded and
// echoed. Separate flooder processes load it over the loopback; figures go to stdout as
// "name: value unit" lines.
//
//   bench_listener --mode flood   throughput and loss against a bare echo server (a peer that
//                                 keeps 32 datagrams in flight), tick gaps of a 10 ms timer
//                                 during the flood, loss at a paced rate
//   bench_listener --mode log     cost per line and resident memory as the log grows
//   bench_listener --mode cpu     the window's CPU at paced rates, against a bare echo loop's
//                                 CPU at the same rates
//   bench_listener --mode overload a sender as fast as the loopback takes 8192-byte datagrams,
//                                 log hidden and on screen: text on its way to the views, RSS,
//                                 stalls during the flood and after it, datagrams taken and logged
//   bench_listener --mode budget  the log at a small budget: cost per line and stalls while
//                                 the oldest lines are dropped
//   bench_listener --mode loginput the log on screen and near its budget during a flood of
//                                 75-byte and of 8192-byte datagrams, a key into it every 100 ms:
//                                 the longest turn of the event loop; and 8192-byte lines with
//                                 no key
//   bench_listener --mode latency the round trip from a datagram's send to its echo at a paced
//                                 rate, the log hidden and on screen, against the bare echo loop
//
// Under a real X server (QT_QPA_PLATFORM=xcb) the window is painted as a user sees it, on
// the "Work Socket" tab; figures are then prefixed "window_". The latency figures are the
// painted window's by definition: under a real X server they keep their plain names
// (echo_p99_us_50k_log_hidden, bare_echo_p99_us_50k, ...), offscreen they are prefixed
// "offscreen_".
// Options (all "--name value"): --port 6022, --bare-port 6023, --count 200000, --window 128
// (datagrams in flight when a mode fills the log at full rate), --flood-window 32 (in flight
// in flood mode's full-rate runs, the window's and the bare loop's),
// --max-seconds 15 (per full-rate run), --paced-fraction 0.8, --paced-rate R (absolute,
// overrides the fraction), --paced-seconds 5, --log-lines 10000,100000,1000000,
// --log-max-seconds 110, --cpu-rates 1000,10000, --cpu-seconds 5, --cpu-repeats 5,
// --cpu-placements free,same,apart, --overload-seconds 3, --budget-mb (the default budget), --budget-lines 1500000,
// --input-seconds 3 (per loginput run), --near-budget 1 (0: loginput starts from an empty log),
// --latency-rate 50000, --latency-seconds 3 (per latency run), --latency-repeats 3,
// --spin-us 0 (the sender spins that long before each send instead of sleeping),
// --suffix S (appended to the latency figures' names, e.g. "_normal_priority"),
// --tools DIR (where flooder and bare_echo live).
//
// CPU placements: "free" leaves the window, the bare loop and the flooder to the scheduler
// (figures cpu_RATE_…); "same" keeps them all on one CPU (cpu_RATE_same_cpu_…); "apart"
// puts the flooder on another CPU than the window and the bare loop (cpu_RATE_cpus_apart_…).
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "Isolation.h"

#include "LogBudget.h"
#include "ReceivedViews.h"
#include "transport/UdpListener.h"

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Options {
    QString mode = QStringLiteral("flood");
    quint16 port = 6022;
    quint16 barePort = 6023;
    long long count = 200000;
    long long window = 128;
    long long floodWindow = 32;
    double maxSeconds = 15;
    double pacedFraction = 0.8;
    double pacedRate = 0;
    double pacedSeconds = 5;
    std::vector<long long> logLines = {10000, 100000, 1000000};
    double logMaxSeconds = 110;
    std::vector<long long> cpuRates = {1000, 10000};
    double cpuSeconds = 5;
    int cpuRepeats = 5;
    QStringList cpuPlacements = {QStringLiteral("free"), QStringLiteral("same"), QStringLiteral("apart")};
    double overloadSeconds = 3;
    long long budgetMb = 0; // 0: the default budget
    long long budgetLines = 1500000;
    double inputSeconds = 3;
    bool nearBudget = true;
    long long latencyRate = 50000;
    double latencySeconds = 3;
    int latencyRepeats = 3;
    int spinUs = 0;
    QString suffix;
    QString tools;
};

std::vector<long long> counts(const QString &list)
{
    std::vector<long long> values;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.push_back(part.toLongLong());
    std::sort(values.begin(), values.end());
    return values;
}

Options parse(const QStringList &args)
{
    Options o;
    o.tools = QCoreApplication::applicationDirPath();
    readOptions(args, [&](const QString &name, const QString &value) {
        if (name == QLatin1String("--mode"))
            o.mode = value;
        else if (name == QLatin1String("--port"))
            o.port = static_cast<quint16>(value.toUInt());
        else if (name == QLatin1String("--bare-port"))
            o.barePort = static_cast<quint16>(value.toUInt());
        else if (name == QLatin1String("--count"))
            o.count = value.toLongLong();
        else if (name == QLatin1String("--window"))
            o.window = value.toLongLong();
        else if (name == QLatin1String("--flood-window"))
            o.floodWindow = value.toLongLong();
        else if (name == QLatin1String("--max-seconds"))
            o.maxSeconds = value.toDouble();
        else if (name == QLatin1String("--paced-fraction"))
            o.pacedFraction = value.toDouble();
        else if (name == QLatin1String("--paced-rate"))
            o.pacedRate = value.toDouble();
        else if (name == QLatin1String("--paced-seconds"))
            o.pacedSeconds = value.toDouble();
        else if (name == QLatin1String("--log-lines"))
            o.logLines = counts(value);
        else if (name == QLatin1String("--log-max-seconds"))
            o.logMaxSeconds = value.toDouble();
        else if (name == QLatin1String("--cpu-rates"))
            o.cpuRates = counts(value);
        else if (name == QLatin1String("--cpu-seconds"))
            o.cpuSeconds = value.toDouble();
        else if (name == QLatin1String("--cpu-repeats"))
            o.cpuRepeats = value.toInt();
        else if (name == QLatin1String("--cpu-placements"))
            o.cpuPlacements = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (name == QLatin1String("--overload-seconds"))
            o.overloadSeconds = value.toDouble();
        else if (name == QLatin1String("--budget-mb"))
            o.budgetMb = value.toLongLong();
        else if (name == QLatin1String("--budget-lines"))
            o.budgetLines = value.toLongLong();
        else if (name == QLatin1String("--input-seconds"))
            o.inputSeconds = value.toDouble();
        else if (name == QLatin1String("--near-budget"))
            o.nearBudget = value.toInt() != 0;
        else if (name == QLatin1String("--latency-rate"))
            o.latencyRate = value.toLongLong();
        else if (name == QLatin1String("--latency-seconds"))
            o.latencySeconds = value.toDouble();
        else if (name == QLatin1String("--latency-repeats"))
            o.latencyRepeats = value.toInt();
        else if (name == QLatin1String("--spin-us"))
            o.spinUs = value.toInt();
        else if (name == QLatin1String("--suffix"))
            o.suffix = value;
        else if (name == QLatin1String("--tools"))
            o.tools = value;
        else
            return false;
        return true;
    });
    const QStringList modes = {"flood", "log", "cpu", "overload", "budget", "loginput", "latency"};
    if (!modes.contains(o.mode))
        fail(QStringLiteral("--mode is one of ") + modes.join(QStringLiteral(", ")));
    if (o.logLines.empty() || o.logLines.front() <= 0)
        fail(QStringLiteral("--log-lines needs positive counts"));
    if (o.cpuRates.empty() || o.cpuRates.front() <= 0 || o.cpuRepeats <= 0)
        fail(QStringLiteral("--cpu-rates needs positive rates, --cpu-repeats a positive count"));
    if (o.latencyRate <= 0 || o.latencySeconds <= 0 || o.latencyRepeats <= 0)
        fail(QStringLiteral("--latency-rate, --latency-seconds and --latency-repeats must be positive"));
    for (const QString &placement : o.cpuPlacements) {
        if (placement != QLatin1String("free") && placement != QLatin1String("same") && placement != QLatin1String("apart"))
            fail(QStringLiteral("--cpu-placements lists free, same and apart"));
    }
    return o;
}

double rssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A /proc file has no size to read up to: take it whole.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

QString label(long long lines)
{
    if (lines % 1000000 == 0)
        return QString::number(lines / 1000000) + QLatin1Char('M');
    if (lines % 1000 == 0)
        return QString::number(lines / 1000) + QLatin1Char('k');
    return QString::number(lines);
}

using Figures = std::map<QString, double>;

// The "name: value [unit]" lines a helper program prints.
Figures figuresOf(const QByteArray &text)
{
    Figures result;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            result[QString::fromLatin1(line.left(colon))] = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble();
    }
    return result;
}

// Runs one flooder to its end without blocking the event loop and returns its figures. The
// flooder runs on the given CPU, or on any (cpu < 0).
Figures runFlooder(const Options &o, const QStringList &args, double timeLimit, int cpu = -1)
{
    QProcess flooder;
    flooder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    flooder.setChildProcessModifier([cpu] { runOn(0, cpu); });
    QEventLoop loop;
    QObject::connect(&flooder, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&flooder, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &flooder, &QProcess::kill);
    flooder.start(o.tools + QStringLiteral("/flooder"), args);
    guard.start(static_cast<int>((timeLimit + 30) * 1000));
    if (flooder.state() != QProcess::NotRunning)
        loop.exec();
    flooder.waitForFinished(5000);
    if (flooder.exitStatus() != QProcess::NormalExit || flooder.exitCode() != 0)
        fail(QStringLiteral("flooder %1 failed").arg(args.join(QLatin1Char(' '))));
    Figures result = figuresOf(flooder.readAllStandardOutput());
    if (result["bad_echoes"] > 0 || result["stalls"] > 0)
        note(QStringLiteral("%1: %2 stalls, %3 unexpected replies")
                 .arg(args.join(QLatin1Char(' ')))
                 .arg(result["stalls"])
                 .arg(result["bad_echoes"]));
    return result;
}

QStringList fullRate(const Options &o, quint16 port, const char *payload, long long count, double seconds)
{
    return {QStringLiteral("--port"), QString::number(port), QStringLiteral("--payload"), QString::fromLatin1(payload),
            QStringLiteral("--count"), QString::number(count), QStringLiteral("--window"), QString::number(o.window),
            QStringLiteral("--max-seconds"), QString::number(seconds)};
}

// The yardstick: a bare echo loop on the loopback, at --bare-port, with a receive buffer
// as large as the listener's. With ticks, a 10 ms timer ticks in it too, as in the
// window's thread.
void startBareEcho(const Options &o, QProcess &bare, bool ticks = false)
{
    bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = {QStringLiteral("--port"),     QString::number(o.barePort),
                        QStringLiteral("--lifetime"), QStringLiteral("600"),
                        QStringLiteral("--buffer"),   QString::number(UdpListener::kSocketBufferBytes)};
    // Ticking, it takes a bounded batch per turn as the window does, or no tick could come
    // between two datagrams of a flood.
    if (ticks)
        args << QStringLiteral("--ticks") << QStringLiteral("1") << QStringLiteral("--batch")
             << QString::number(UdpListener::kReadBatch);
    bare.start(o.tools + QStringLiteral("/bare_echo"), args);
    if (!bare.waitForReadyRead(5000) || !bare.readAll().contains("ready"))
        fail(QStringLiteral("bare_echo did not start"));
}

// The bare loop's tick gaps since it was last asked, in ms: p99, max, and the same less
// the time it waited for a CPU.
Figures bareTicks(QProcess &bare)
{
    bare.write("ticks\n");
    QByteArray text;
    while (!text.contains("ticks:") && bare.waitForReadyRead(5000))
        text += bare.readAll();
    const Figures result = figuresOf(text);
    if (!result.count(QStringLiteral("ticks")))
        fail(QStringLiteral("bare_echo did not report its tick gaps"));
    return result;
}

void stopBareEcho(QProcess &bare)
{
    bare.terminate();
    if (!bare.waitForFinished(5000))
        bare.kill();
}

void floodMode(const Options &options)
{
    // The full-rate runs keep as many datagrams in flight as a peer that waits for its
    // echoes does (bench_listener_rate's keeps 32), not as many as fill a log fastest.
    Options o = options;
    o.window = options.floodWindow;
    BenchWindow window;
    window.openListening(o.port);

    // The yardstick first, while the window sits idle.
    QProcess bare;
    startBareEcho(o, bare);
    const Figures bareRecord = runFlooder(o, fullRate(o, o.barePort, "record", o.count, o.maxSeconds), o.maxSeconds);
    figure(QStringLiteral("bare_echo_dps"), bareRecord.at("dps"), "datagrams/s");
    figure(QStringLiteral("bare_echo_loss"), bareRecord.at("loss"), "datagrams");
    const Figures bareText = runFlooder(o, fullRate(o, o.barePort, "text", o.count, o.maxSeconds), o.maxSeconds);
    figure(QStringLiteral("bare_echo_text_dps"), bareText.at("dps"), "datagrams/s");
    stopBareEcho(bare);
    // The same loop reading bounded batches with a timer ticking: the stalls that come with
    // the machine, against which the window's show.
    startBareEcho(o, bare, true);
    bareTicks(bare);
    // Twice the window's count: the bare loop runs about twice as fast, so about as long.
    runFlooder(o, fullRate(o, o.barePort, "record", 2 * o.count, o.maxSeconds), o.maxSeconds);
    const Figures bareGaps = bareTicks(bare);
    stopBareEcho(bare);

    // The window at full rate, each run starting from an empty log, a 10 ms timer ticking.
    TickRecorder ticks;
    ticks.start();
    const Figures record = runFlooder(o, fullRate(o, o.port, "record", o.count, o.maxSeconds), o.maxSeconds);
    ticks.stop();
    const long long recordLines = window.logLines();
    window.clearLog();
    ticks.start();
    const Figures text = runFlooder(o, fullRate(o, o.port, "text", o.count, o.maxSeconds), o.maxSeconds);
    ticks.stop();
    const long long textLines = window.logLines();
    window.clearLog();

    figure(QStringLiteral("listener_record_dps"), record.at("dps"), "datagrams/s");
    figure(QStringLiteral("listener_record_loss"), record.at("loss"), "datagrams");
    figure(QStringLiteral("listener_text_dps"), text.at("dps"), "datagrams/s");
    figure(QStringLiteral("listener_text_loss"), text.at("loss"), "datagrams");
    figure(QStringLiteral("listener_vs_bare_ratio"), record.at("dps") / bareRecord.at("dps"), "", 3);
    figure(QStringLiteral("listener_text_vs_bare_ratio"), text.at("dps") / bareText.at("dps"), "", 3);
    figure(QStringLiteral("tick_gap_p99"), percentile(ticks.gaps(), 0.99), "ms", 1);
    figure(QStringLiteral("tick_gap_max"), percentile(ticks.gaps(), 1.0), "ms", 1);
    figure(QStringLiteral("bare_echo_tick_gap_p99"), bareGaps.at(QStringLiteral("tick_gap_p99")), "ms", 1);
    figure(QStringLiteral("bare_echo_tick_gap_max"), bareGaps.at(QStringLiteral("tick_gap_max")), "ms", 1);
    note(QStringLiteral("less the time spent waiting for a CPU: tick gap p99 %1 ms, max %2 ms; "
                        "bare echo loop p99 %3 ms, max %4 ms")
             .arg(percentile(ticks.ownGaps(), 0.99), 0, 'f', 1)
             .arg(percentile(ticks.ownGaps(), 1.0), 0, 'f', 1)
             .arg(bareGaps.at(QStringLiteral("own_tick_gap_p99")), 0, 'f', 1)
             .arg(bareGaps.at(QStringLiteral("own_tick_gap_max")), 0, 'f', 1));
    note(QStringLiteral("record run: %1 sent, %2 lines logged; text run: %3 sent, %4 lines logged; %5 ticks")
             .arg(record.at("sent"))
             .arg(recordLines)
             .arg(text.at("sent"))
             .arg(textLines)
             .arg(ticks.gaps().size()));

    // Open-loop at a share of what the window managed: does it keep up without loss?
    const double rate = o.pacedRate > 0 ? o.pacedRate : o.pacedFraction * record.at("dps");
    const QString name = o.pacedRate > 0 ? QStringLiteral("listener_paced")
                                         : QStringLiteral("listener_paced%1").arg(std::lround(o.pacedFraction * 100));
    const Figures paced = runFlooder(o,
                                     {QStringLiteral("--port"), QString::number(o.port), QStringLiteral("--payload"),
                                      QStringLiteral("record"), QStringLiteral("--count"), QString::number(o.count),
                                      QStringLiteral("--rate"), QString::number(rate), QStringLiteral("--max-seconds"),
                                      QString::number(o.pacedSeconds)},
                                     o.pacedSeconds);
    figure(name + QStringLiteral("_rate"), rate, "datagrams/s");
    figure(name + QStringLiteral("_sent"), paced.at("sent"), "datagrams");
    figure(name + QStringLiteral("_loss"), paced.at("loss"), "datagrams");
    if (!window.platform.errors.isEmpty())
        note(QStringLiteral("the window reported %1 errors, the first: %2")
                 .arg(window.platform.errors.size())
                 .arg(window.platform.errors.first()));
}

void logMode(const Options &o)
{
    BenchWindow window;
    window.openListening(o.port);
    // The widget's own cost per line, with no line dropped on the way.
    window.form->receivedViews()->logBudget().setBytes(qint64(1) << 40);
    const double rssAtStart = rssMegabytes();
    figure(QStringLiteral("log_rss_mb_0"), rssAtStart, "MB", 1);

    // A light poll notes when the log first holds a line and when it passes each mark.
    struct Mark {
        long long target;
        long long lines = 0;
        qint64 ns = -1;
        double rssMb = 0;
    };
    std::vector<Mark> marks;
    for (long long lines : o.logLines)
        marks.push_back({lines});
    size_t next = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 firstNs = -1;
    long long firstLines = 0;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const long long lines = window.logLines();
        if (firstNs < 0 && lines > 0) {
            firstNs = clock.nsecsElapsed();
            firstLines = lines;
        }
        while (next < marks.size() && lines >= marks[next].target) {
            marks[next].lines = lines;
            marks[next].ns = clock.nsecsElapsed();
            marks[next].rssMb = rssMegabytes();
            ++next;
        }
    });
    poll.start(5);

    const long long goal = marks.back().target;
    QElapsedTimer budget;
    budget.start();
    for (int round = 0; round < 4 && next < marks.size(); ++round) {
        const double left = o.logMaxSeconds - budget.elapsed() / 1000.0;
        if (left <= 1)
            break;
        // A few more than the goal, so a datagram lost now and then does not leave the last
        // mark waiting for a drain and a top-up.
        const long long count = goal - window.logLines() + std::max<long long>(1000, goal / 100);
        runFlooder(o, fullRate(o, o.port, "record", count, left), left);
        // Whatever the window still has to add to the log gets a moment to land.
        spinUntil([&] { return next >= marks.size(); }, 2000);
    }
    poll.stop();

    long long prevLines = firstLines;
    qint64 prevNs = firstNs;
    for (const Mark &mark : marks) {
        if (mark.ns < 0) {
            note(QStringLiteral("the log reached only %1 lines within %2 s; no figures for %3")
                     .arg(window.logLines())
                     .arg(o.logMaxSeconds)
                     .arg(label(mark.target)));
            break;
        }
        // The cost of each line added since the previous mark, so a log that grows dearer shows.
        const double us = (mark.ns - prevNs) / 1e3 / std::max<long long>(1, mark.lines - prevLines);
        figure(QStringLiteral("log_us_per_line_") + label(mark.target), us, "us", 1);
        figure(QStringLiteral("log_rss_mb_") + label(mark.target), mark.rssMb, "MB", 1);
        prevLines = mark.lines;
        prevNs = mark.ns;
    }
    figure(QStringLiteral("log_lines_reached"), window.logLines(), "lines");
    // What one 75-byte line costs in memory, at the last mark.
    const Mark &last = marks.back();
    if (last.ns >= 0 && last.lines > 0) {
        figure(QStringLiteral("log_bytes_per_line_") + label(last.target),
               (last.rssMb - rssAtStart) * 1024 * 1024 / last.lines, "B");
    }
}

// Settled: nothing on its way to the views, and no datagram taken for a while.
void waitUntilSettled(BenchWindow &window, int quietMs, int limitMs)
{
    QElapsedTimer limit;
    limit.start();
    QElapsedTimer quiet;
    quiet.start();
    int beeps = window.platform.beeps;
    while (limit.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (window.platform.beeps != beeps || window.form->receivedViews()->pendingChars() > 0) {
            beeps = window.platform.beeps;
            quiet.start();
        } else if (quiet.elapsed() >= quietMs) {
            return;
        }
    }
    note(QStringLiteral("the window did not settle within %1 ms").arg(limitMs));
}

// A sender as fast as the loopback takes the largest datagrams the listener takes. The
// window takes only what its views absorb; the rest waits, and overflows, in the socket.
void overloadMode(const Options &o)
{
    BenchWindow window;
    window.openListening(o.port);
    ReceivedViews *views = window.form->receivedViews();
    figure(QStringLiteral("pending_limit_chars"), ReceivedViews::kPendingLimitChars, "chars");
    for (const bool onScreen : {false, true}) {
        const QString name = onScreen ? QStringLiteral("overload_shown_") : QStringLiteral("overload_hidden_");
        window.showTab(onScreen ? window.ui().TabSheet3 : window.ui().TabSheet2);
        window.clearLog();
        window.platform.beeps = 0;
        views->resetPeakPendingChars();
        double peakRss = rssMegabytes();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] { peakRss = std::max(peakRss, rssMegabytes()); });
        poll.start(20);
        TickRecorder during;
        during.start();
        const Figures flood = runFlooder(o,
                                         {QStringLiteral("--port"), QString::number(o.port), QStringLiteral("--payload"),
                                          QStringLiteral("large"), QStringLiteral("--count"), QStringLiteral("100000000"),
                                          QStringLiteral("--blind"), QStringLiteral("1"), QStringLiteral("--max-seconds"),
                                          QString::number(o.overloadSeconds), QStringLiteral("--drain-ms"),
                                          QStringLiteral("100")},
                                         o.overloadSeconds);
        during.stop();
        TickRecorder after;
        after.start();
        QElapsedTimer settle;
        settle.start();
        waitUntilSettled(window, 300, 60000);
        const double settleMs = settle.elapsed() - 300.0;
        after.stop();
        poll.stop();
        figure(name + QStringLiteral("peak_pending_chars"), views->peakPendingChars(), "chars");
        figure(name + QStringLiteral("peak_rss_mb"), peakRss, "MB", 1);
        figure(name + QStringLiteral("stall_during_max"), percentile(during.gaps(), 1.0), "ms", 1);
        figure(name + QStringLiteral("stall_after_max"), percentile(after.gaps(), 1.0), "ms", 1);
        figure(name + QStringLiteral("settle"), std::max(0.0, settleMs), "ms");
        figure(name + QStringLiteral("sent"), flood.at("sent"), "datagrams");
        figure(name + QStringLiteral("taken"), window.platform.beeps, "datagrams");
        // Lines the log's budget dropped were logged all the same; the marker line was not.
        const qint64 dropped = views->logBudget().dropped();
        const long long logged = window.logLines() - (dropped > 0 ? 1 : 0) + dropped;
        figure(name + QStringLiteral("logged"), logged, "lines");
        figure(name + QStringLiteral("lines_dropped"), dropped, "lines");
        figure(name + QStringLiteral("taken_not_logged"), window.platform.beeps - logged, "datagrams");
        note(QStringLiteral("%1: %2 echoes reached the sender; less CPU waits: stall during %3 ms, after %4 ms")
                 .arg(name)
                 .arg(flood.at("echoed"))
                 .arg(percentile(during.ownGaps(), 1.0), 0, 'f', 1)
                 .arg(percentile(after.ownGaps(), 1.0), 0, 'f', 1));
    }
}

// The log at its budget (the default one unless told): what a line costs while the oldest
// are dropped, and the longest stall (a drop included).
void budgetMode(const Options &o)
{
    BenchWindow window;
    window.openListening(o.port);
    LogBudget &budget = window.form->receivedViews()->logBudget();
    figure(QStringLiteral("log_budget_default_mb"), LogBudget::defaultBytes() / 1048576.0, "MB");
    const long long budgetMb = o.budgetMb > 0 ? o.budgetMb : LogBudget::defaultBytes() >> 20;
    budget.setBytes(qint64(budgetMb) << 20);
    window.showTab(window.ui().TabSheet2);
    window.clearLog();
    window.platform.beeps = 0;
    TickRecorder ticks;
    ticks.start();
    QElapsedTimer clock;
    clock.start();
    runFlooder(o, fullRate(o, o.port, "record", o.budgetLines, 120), 120);
    waitUntilSettled(window, 300, 30000);
    const double us = (clock.nsecsElapsed() / 1e3 - 300e3) / std::max(1, window.platform.beeps);
    ticks.stop();
    const QString name = QStringLiteral("log_budget%1mb_").arg(budgetMb);
    figure(name + QStringLiteral("lines_taken"), window.platform.beeps, "lines");
    figure(name + QStringLiteral("us_per_line"), us, "us", 1);
    figure(name + QStringLiteral("lines_dropped"), budget.dropped(), "lines");
    figure(name + QStringLiteral("longest_drop"), budget.longestDropNs() / 1e6, "ms", 1);
    figure(name + QStringLiteral("tick_gap_max"), percentile(ticks.gaps(), 1.0), "ms", 1);
    figure(name + QStringLiteral("tick_gap_p99"), percentile(ticks.gaps(), 0.99), "ms", 1);
    figure(name + QStringLiteral("own_tick_gap_max"), percentile(ticks.ownGaps(), 1.0), "ms", 1);
    figure(name + QStringLiteral("rss_mb"), rssMegabytes(), "MB", 1);
    note(QStringLiteral("%1 lines taken; the log holds %2 lines, estimated %3 MB")
             .arg(window.platform.beeps)
             .arg(window.logLines())
             .arg(LogBudget::estimate(window.ui().Memo2->document()) / 1048576.0, 0, 'f', 1));
}

// Fills the log, hidden, to nine tenths of its budget with lines of the payload, as a while
// of traffic leaves it: a flood that follows meets the budget within a second or so.
void fillLogNearBudget(const Options &o, BenchWindow &window, const char *payload, qsizetype payloadChars)
{
    window.showTab(window.ui().TabSheet2);
    window.clearLog();
    LogBudget &budget = window.form->receivedViews()->logBudget();
    const qint64 perLine = LogBudget::kLineOverheadBytes + 2 * (payloadChars + 1);
    const long long lines = budget.bytes() / 10 * 9 / perLine;
    runFlooder(o, fullRate(o, o.port, payload, lines, 30), 30);
    waitUntilSettled(window, 300, 30000);
    if (budget.dropped() > 0)
        note(QStringLiteral("the log dropped lines while it was filled"));
}

// The log's tab on screen, the log near its default budget (unless --near-budget 0), while
// a sender floods the listener as fast as the loopback takes the datagrams. With keys, after
// a second of the flood a navigation key goes into the log every 100 ms for --input-seconds,
// as a user paging through it would, through the views' event filter like any key. The
// figure is the longest gap between the ticks of a 10 ms timer while the keys go in (with no
// keys, during the whole flood): a turn of T ms shows as a gap between T and T + 10 ms.
void logInputMode(const Options &o)
{
    BenchWindow window;
    window.openListening(o.port);
    ReceivedViews *views = window.form->receivedViews();
    QPlainTextEdit *log = window.ui().Memo2;
    struct Run {
        const char *payload;
        qsizetype payloadChars;
        bool keys;
        QString name;
    };
    const Run runs[] = {{"record", 75, true, QStringLiteral("log_input_turn_max_ms_75")},
                        {"large", 8192, true, QStringLiteral("log_input_turn_max_ms_8192")},
                        {"large", 8192, false, QStringLiteral("log_onscreen_turn_max_ms_8192")}};
    // Up a page, a line down, back to the newest line: the view stops and starts following.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keyCycle[] = {
        {Qt::Key_PageUp, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier}};
    constexpr int kWarmUpMs = 1000;
    for (const Run &run : runs) {
        if (o.nearBudget)
            fillLogNearBudget(o, window, run.payload, run.payloadChars);
        else
            window.clearLog();
        window.showTab(window.ui().TabSheet3);
        log->setFocus();
        const qint64 droppedBefore = views->logBudget().dropped();
        window.platform.beeps = 0;
        views->resetPeakPendingChars();
        int keys = 0;
        double longestKeyMs = 0;
        qsizetype pendingAtFirstKey = 0;
        TickRecorder ticks;
        QTimer keyTimer;
        keyTimer.setTimerType(Qt::PreciseTimer);
        const auto sendKey = [&] {
            const auto &[key, modifiers] = keyCycle[keys++ % std::size(keyCycle)];
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(log, key, modifiers);
            longestKeyMs = std::max(longestKeyMs, clock.nsecsElapsed() / 1e6);
        };
        QObject::connect(&keyTimer, &QTimer::timeout, sendKey);
        QTimer warmUp;
        warmUp.setSingleShot(true);
        QObject::connect(&warmUp, &QTimer::timeout, [&] {
            pendingAtFirstKey = views->pendingChars();
            ticks.start();
            sendKey();
            keyTimer.start(100);
        });
        if (run.keys)
            warmUp.start(kWarmUpMs);
        else
            ticks.start();
        const double seconds = o.inputSeconds + (run.keys ? kWarmUpMs / 1000.0 : 0);
        const Figures flood = runFlooder(o,
                                         {QStringLiteral("--port"), QString::number(o.port), QStringLiteral("--payload"),
                                          QString::fromLatin1(run.payload), QStringLiteral("--count"),
                                          QStringLiteral("100000000"), QStringLiteral("--blind"), QStringLiteral("1"),
                                          QStringLiteral("--max-seconds"), QString::number(seconds),
                                          QStringLiteral("--drain-ms"), QStringLiteral("100")},
                                         seconds);
        warmUp.stop();
        keyTimer.stop();
        ticks.stop();
        figure(run.name, percentile(ticks.gaps(), 1.0), "ms", 1);
        note(QStringLiteral("%1: %2 keys, the longest %3 ms, %4 chars pending at the first; less CPU waits "
                            "%5 ms; tick gap p99 %6 ms; peak pending %7 chars; %8 sent, %9 taken")
                 .arg(run.name)
                 .arg(keys)
                 .arg(longestKeyMs, 0, 'f', 1)
                 .arg(pendingAtFirstKey)
                 .arg(percentile(ticks.ownGaps(), 1.0), 0, 'f', 1)
                 .arg(percentile(ticks.gaps(), 0.99), 0, 'f', 1)
                 .arg(views->peakPendingChars())
                 .arg(flood.at("sent"))
                 .arg(window.platform.beeps));
        note(QStringLiteral("%1: the budget dropped %2 lines; its longest drop so far %3 ms")
                 .arg(run.name)
                 .arg(views->logBudget().dropped() - droppedBefore)
                 .arg(views->logBudget().longestDropNs() / 1e6, 0, 'f', 1));
        waitUntilSettled(window, 300, 30000);
    }
}

// Whether the system let the listener's receive thread run before the window's thread:
// any thread of this process with a real-time policy is that one.
QString receivePriority()
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        const int policy = ::sched_getscheduler(tid);
        if (policy == SCHED_RR || policy == SCHED_FIFO)
            return QStringLiteral("the receive thread runs at real-time priority");
    }
    return QStringLiteral("the receive thread runs at normal priority: the system allowed no more");
}

// A paced flood that times every round trip, at the latency rate for the latency time.
QStringList latencyRun(const Options &o, quint16 port)
{
    return {QStringLiteral("--port"), QString::number(port), QStringLiteral("--payload"), QStringLiteral("record"),
            QStringLiteral("--count"), QString::number(std::llround(o.latencyRate * o.latencySeconds)),
            QStringLiteral("--rate"), QString::number(o.latencyRate), QStringLiteral("--max-seconds"),
            QString::number(o.latencySeconds), QStringLiteral("--latency"), QStringLiteral("1"),
            QStringLiteral("--spin-us"), QString::number(o.spinUs)};
}

// The round trip of each 75-byte datagram sent at an even pace to the bare echo loop, to
// the window with its log hidden behind another tab and to the window with its log on
// screen, in turn: send to the echo's arrival at the sender, p50 and p99 (the median of
// the repeats), and the datagrams that got no echo. Painted by a real X server this is
// what a peer of the user's sees; the names are those of that case (see the top).
void latencyMode(const Options &o)
{
    BenchWindow window;
    window.openListening(o.port);
    note(receivePriority());
    QProcess bare;
    startBareEcho(o, bare);
    const QString rate = label(o.latencyRate);
    struct Target {
        const char *what;
        QString name; // of its figures, %1 for the statistic
        QWidget *tab; // in front while it runs; none: the bare loop
        std::vector<Figures> runs;
    };
    Target targets[] = {
        {"bare echo loop", QStringLiteral("bare_echo_%1_us_") + rate, nullptr, {}},
        {"log hidden", QStringLiteral("echo_%1_us_") + rate + QStringLiteral("_log_hidden"), window.ui().TabSheet2, {}},
        {"log shown", QStringLiteral("echo_%1_us_") + rate + QStringLiteral("_log_shown"), window.ui().TabSheet3, {}}};
    for (int repeat = 0; repeat < o.latencyRepeats; ++repeat) {
        for (Target &target : targets) {
            window.showTab(target.tab ? target.tab : window.ui().TabSheet2);
            window.clearLog();
            window.platform.beeps = 0;
            Figures run = runFlooder(o, latencyRun(o, target.tab ? o.port : o.barePort), o.latencySeconds);
            if (target.tab) {
                waitUntilSettled(window, 300, 30000);
                run["taken"] = window.platform.beeps;
            }
            note(QStringLiteral("%1 run %2: %3 sent, %4 echoed%5; round trip p50 %6 us, p99 %7 us, p99.9 %8 us, "
                                "max %9 us; p99 to the sender's read %10 us; sends late p99 %11 us; send call p99 %12 us, p99.9 %13 us; "
                                "sender CPU %14 %")
                     .arg(QString::fromLatin1(target.what))
                     .arg(repeat + 1)
                     .arg(run.at("sent"))
                     .arg(run.at("echoed"))
                     .arg(target.tab ? QStringLiteral(", %1 taken").arg(run.at("taken")) : QString())
                     .arg(run.at("rtt_p50_us"), 0, 'f', 1)
                     .arg(run.at("rtt_p99_us"), 0, 'f', 1)
                     .arg(run.at("rtt_p999_us"), 0, 'f', 1)
                     .arg(run.at("rtt_max_us"), 0, 'f', 1)
                     .arg(run.at("read_rtt_p99_us"), 0, 'f', 1)
                     .arg(run.at("late_p99_us"), 0, 'f', 1)
                     .arg(run.at("send_call_p99_us"), 0, 'f', 1)
                     .arg(run.at("send_call_p999_us"), 0, 'f', 1)
                     .arg(100.0 * run.at("cpu_s") / o.latencySeconds, 0, 'f', 0));
            target.runs.push_back(std::move(run));
        }
    }
    stopBareEcho(bare);

    const auto median = [](const Target &target, const char *figure) {
        std::vector<double> values;
        for (const Figures &run : target.runs)
            values.push_back(run.at(figure));
        return percentile(values, 0.5);
    };
    const QString prefix = realWindow() ? QString() : QStringLiteral("offscreen_");
    for (const Target &target : targets) {
        printFigure(prefix + target.name.arg(QStringLiteral("p99")) + o.suffix, median(target, "rtt_p99_us"), "us", 1);
        printFigure(prefix + target.name.arg(QStringLiteral("p50")) + o.suffix, median(target, "rtt_p50_us"), "us", 1);
        printFigure(prefix + QString(target.name).replace(QStringLiteral("%1_us"), QStringLiteral("loss")) + o.suffix,
                    median(target, "loss"), "datagrams");
    }
    const double bareP99 = median(targets[0], "rtt_p99_us");
    for (const Target *target : {&targets[1], &targets[2]}) {
        printFigure(prefix + QString(target->name).replace(QStringLiteral("%1_us"), QStringLiteral("p99")) +
                        QStringLiteral("_vs_bare_ratio") + o.suffix,
                    bareP99 > 0 ? median(*target, "rtt_p99_us") / bareP99 : 0, "", 2);
    }
    // A sender that could not keep its pace sent bursts: the machine was busy elsewhere.
    double late = 0;
    for (const Target &target : targets) {
        for (const Figures &run : target.runs)
            late = std::max(late, run.at("late_p99_us"));
    }
    if (late > 200)
        note(QStringLiteral("the sender's sends were up to %1 us late (p99 of a run): the machine was busy, and "
                            "these figures carry its noise")
                 .arg(late, 0, 'f', 0));
    if (!window.platform.errors.isEmpty())
        note(QStringLiteral("the window reported %1 errors, the first: %2")
                 .arg(window.platform.errors.size())
                 .arg(window.platform.errors.first()));
}

QStringList pacedRun(quint16 port, long long rate, double seconds)
{
    return {QStringLiteral("--port"), QString::number(port), QStringLiteral("--payload"), QStringLiteral("record"),
            QStringLiteral("--count"), QString::number(static_cast<long long>(rate * seconds)), QStringLiteral("--rate"),
            QString::number(rate), QStringLiteral("--max-seconds"), QString::number(seconds)};
}

// CPU used by a process while a paced flooder runs against it: percent of one core.
template <typename Run> double cpuPercentDuring(qint64 pid, Run run)
{
    QElapsedTimer wall;
    const double before = cpuSecondsOf(pid);
    wall.start();
    run();
    const double after = cpuSecondsOf(pid);
    return 100.0 * (after - before) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

struct Placement {
    QString name;
    QString suffix; // of the figures' names
    int windowCpu;  // the window's thread and the bare loop; -1: any
    int flooderCpu;
    int repeats;
};

std::vector<Placement> placements(const Options &o)
{
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<Placement> chosen;
    for (const QString &name : o.cpuPlacements) {
        if (name == QLatin1String("free"))
            chosen.push_back({name, QString(), -1, -1, o.cpuRepeats});
        else if (name == QLatin1String("same"))
            chosen.push_back({name, QStringLiteral("_same_cpu"), 0, 0, std::min(3, o.cpuRepeats)});
        else if (cpus >= 2)
            chosen.push_back({name, QStringLiteral("_cpus_apart"), 0, 1, std::min(3, o.cpuRepeats)});
        else
            note(QStringLiteral("one CPU only: no figures with the flooder on a CPU of its own"));
    }
    return chosen;
}

void cpuMode(const Options &o)
{
    BenchWindow window;
    window.openListening(o.port);
    QProcess bare;
    startBareEcho(o, bare);

    // The machine's own noise is large at these loads: each figure is the median of a few
    // runs, the window's and the bare loop's taken in turn.
    for (const long long rate : o.cpuRates) {
        for (const Placement &placement : placements(o)) {
            runOn(0, placement.windowCpu);
            runOn(static_cast<pid_t>(bare.processId()), placement.windowCpu);
            std::vector<double> own, yardstick;
            double lost = 0;
            for (int run = 0; run < placement.repeats; ++run) {
                own.push_back(cpuPercentDuring(QCoreApplication::applicationPid(), [&] {
                    lost += runFlooder(o, pacedRun(o.port, rate, o.cpuSeconds), o.cpuSeconds, placement.flooderCpu)
                                .at("loss");
                }));
                yardstick.push_back(cpuPercentDuring(bare.processId(), [&] {
                    runFlooder(o, pacedRun(o.barePort, rate, o.cpuSeconds), o.cpuSeconds, placement.flooderCpu);
                }));
            }
            runOn(0, -1);
            runOn(static_cast<pid_t>(bare.processId()), -1);
            const double window = percentile(own, 0.5);
            const double bareLoop = percentile(yardstick, 0.5);
            const QString name = QStringLiteral("cpu_%1").arg(rate) + placement.suffix;
            figure(name + QStringLiteral("_pct"), window, "%", 1);
            figure(name + QStringLiteral("_bare_pct"), bareLoop, "%", 1);
            figure(name + QStringLiteral("_vs_bare_ratio"), bareLoop > 0 ? window / bareLoop : 0, "", 2);
            figure(name + QStringLiteral("_loss"), lost, "datagrams");
            auto list = [](const std::vector<double> &values) {
                QStringList shown;
                for (const double v : values)
                    shown << QString::number(v, 'f', 1);
                return shown.join(QLatin1Char(' '));
            };
            note(QStringLiteral("%1/s, placement %2, %3 runs of %4 s: window %5 %, bare echo %6 %")
                     .arg(rate)
                     .arg(placement.name)
                     .arg(placement.repeats)
                     .arg(o.cpuSeconds)
                     .arg(list(own), list(yardstick)));
        }
    }
    stopBareEcho(bare);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const Options o = parse(QCoreApplication::arguments());
    if (!inIsolatedNetwork())
        fail(QStringLiteral("refusing to run outside an isolated network namespace with only the loopback "
                            "(use scripts/run-bench.sh)"));
    if (o.mode == QLatin1String("flood"))
        floodMode(o);
    else if (o.mode == QLatin1String("log"))
        logMode(o);
    else if (o.mode == QLatin1String("overload"))
        overloadMode(o);
    else if (o.mode == QLatin1String("budget"))
        budgetMode(o);
    else if (o.mode == QLatin1String("loginput"))
        logInputMode(o);
    else if (o.mode == QLatin1String("latency"))
        latencyMode(o);
    else
        cpuMode(o);
    return 0;
}
