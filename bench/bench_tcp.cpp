// The window taking a TCP stream with no line break: the fixed client connects to a local
// peer (tcp_stream) that sends N MiB at once. A 10 ms timer on the window's thread records
// how long the event loop stalls; at the end the traffic log must hold every byte, in order.
//
//   bench_tcp [--mib 100] [--port 6030] [--tab work|stream] [--max-seconds 180] [--tools DIR]
//
// --tab chooses the tab in front: "Work Socket" (the received-data view on screen) or
// "Stream Work Socket +" (the traffic log on screen). Figures are "tcp_<tab>_..." lines.
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "Isolation.h"
#include "ReceivedViews.h"
#include "StreamPattern.h"

#include <QApplication>
#include <QProcess>
#include <QTextBlock>

namespace {

struct Options {
    qint64 mib = 100;
    quint16 port = 6030;
    QString tab = QStringLiteral("work");
    double maxSeconds = 180;
    QString tools;
};

Options parse(const QStringList &args)
{
    Options o;
    o.tools = QCoreApplication::applicationDirPath();
    readOptions(args, [&](const QString &name, const QString &value) {
        if (name == QLatin1String("--mib"))
            o.mib = value.toLongLong();
        else if (name == QLatin1String("--port"))
            o.port = static_cast<quint16>(value.toUInt());
        else if (name == QLatin1String("--tab"))
            o.tab = value;
        else if (name == QLatin1String("--max-seconds"))
            o.maxSeconds = value.toDouble();
        else if (name == QLatin1String("--tools"))
            o.tools = value;
        else
            return false;
        return true;
    });
    if (o.mib <= 0 || (o.tab != QLatin1String("work") && o.tab != QLatin1String("stream")))
        fail(QStringLiteral("--mib must be positive, --tab work or stream"));
    return o;
}

// Characters the document holds, its line breaks not counted.
qint64 textLength(const QTextDocument *document)
{
    return document->characterCount() - document->blockCount();
}

// Every line of the log is one read; together they must be the pattern, byte for byte.
bool logIsThePattern(const QTextDocument *log, qint64 total)
{
    qint64 at = 0;
    for (QTextBlock block = log->firstBlock(); block.isValid(); block = block.next()) {
        const QString piece = block.text();
        for (const QChar c : piece) {
            if (at >= total || c != QLatin1Char(patternByte(at)))
                return false;
            ++at;
        }
    }
    return at == total;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const Options o = parse(QCoreApplication::arguments());
    if (!inIsolatedNetwork())
        fail(QStringLiteral("refusing to run outside an isolated network namespace with only the loopback "
                            "(use scripts/run-bench.sh)"));
    const qint64 total = o.mib << 20;

    BenchWindow window;
    window.open();
    Ui::TForm1 &u = window.ui();
    window.showTab(o.tab == QLatin1String("stream") ? u.TabSheet3 : u.TabSheet1);
    u.RadioButtonTCP->click();
    u.Edit2->setText(QStringLiteral("127.0.0.1"));
    u.Edit3->setText(QString::number(o.port));
    window.clearLog();
    // The stream is checked whole and in order in the log, so the log's budget must hold it.
    window.form->receivedViews()->logBudget().setBytes(qint64(1) << 40);

    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(o.tools + QStringLiteral("/tcp_stream"),
               {QStringLiteral("--port"), QString::number(o.port), QStringLiteral("--bytes"), QString::number(total)});
    if (!peer.waitForReadyRead(5000) || !peer.readLine().startsWith("listening"))
        fail(QStringLiteral("tcp_stream did not start"));

    TickRecorder ticks;
    ticks.start();
    QElapsedTimer clock;
    clock.start();
    u.Button2->click();
    const QTextDocument *log = u.Memo2->document();
    const bool complete = spinUntil([&] { return textLength(log) >= total; }, static_cast<int>(o.maxSeconds * 1000));
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    ticks.stop();
    // The peer's close arrives after its last byte has been read.
    spinUntil([&] { return peer.state() == QProcess::NotRunning; }, 5000);

    const QString name = QStringLiteral("tcp_%1_").arg(o.tab);
    figure(name + QStringLiteral("mib"), static_cast<double>(o.mib), "MiB");
    figure(name + QStringLiteral("intake_mib_s"), static_cast<double>(textLength(log)) / (1 << 20) / seconds, "MiB/s", 1);
    figure(name + QStringLiteral("stall_max_ms"), percentile(ticks.gaps(), 1.0), "ms", 1);
    figure(name + QStringLiteral("stall_p99_ms"), percentile(ticks.gaps(), 0.99), "ms", 1);
    figure(name + QStringLiteral("log_mib"), static_cast<double>(textLength(log)) / (1 << 20), "MiB", 2);
    figure(name + QStringLiteral("log_in_order"), complete && logIsThePattern(log, total) ? 1 : 0, "");
    note(QStringLiteral("%1 reads in the log; status \"%2\"; %3 ticks; less the time spent waiting for a CPU: "
                        "stall max %4 ms, p99 %5 ms")
             .arg(log->blockCount())
             .arg(u.StatusPanel0->text())
             .arg(ticks.gaps().size())
             .arg(percentile(ticks.ownGaps(), 1.0), 0, 'f', 1)
             .arg(percentile(ticks.ownGaps(), 0.99), 0, 'f', 1));
    return 0;
}
