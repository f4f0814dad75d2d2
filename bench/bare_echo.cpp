// The yardstick for the listener figures: a plain QUdpSocket on the loopback that answers
// every datagram with the same reply text the window sends, and does nothing else.
//
//   bare_echo [--port P] [--lifetime S] [--ticks 1] [--batch N]
//
// Prints "ready" once bound; quits after S seconds at the latest. With --ticks 1 a 10 ms
// timer ticks alongside, as in the window's benchmark; each line "ticks" on standard input
// is answered with the gaps recorded since the last one, as "name: value ms" lines. With
// --batch N it reads at most N datagrams per turn of its event loop, as the window does;
// by default it reads while any are waiting.
#include "TickRecorder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <unistd.h> // read: the benchmarks run on Linux only

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    quint16 port = 6023;
    int lifetime = 300;
    bool ticks = false;
    int batch = 0;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--port"))
            port = static_cast<quint16>(args[i + 1].toUInt());
        else if (args[i] == QLatin1String("--lifetime"))
            lifetime = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--ticks"))
            ticks = args[i + 1] == QLatin1String("1");
        else if (args[i] == QLatin1String("--batch"))
            batch = args[i + 1].toInt();
    }

    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), port)) {
        std::fprintf(stderr, "bare_echo: cannot bind 127.0.0.1:%u\n", port);
        return 1;
    }
    const QByteArray prefix = QByteArrayLiteral("Replied from testhost to \"");
    QByteArray buffer(8192, '\0');
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&] {
        for (int n = 0; (batch <= 0 || n < batch) && socket.hasPendingDatagrams(); ++n) {
            QHostAddress peer;
            quint16 peerPort = 0;
            const qint64 got = socket.readDatagram(buffer.data(), buffer.size(), &peer, &peerPort);
            if (got < 0 || !peer.isLoopback())
                continue;
            QByteArray reply = prefix;
            reply.append(buffer.constData(), got).append('"');
            socket.writeDatagram(reply, peer, peerPort);
        }
    });
    TickRecorder recorder;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    if (ticks) {
        recorder.start();
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char chunk[256];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(chunk, got);
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                if (pending.left(end) != "ticks")
                    continue;
                std::printf("tick_gap_p99: %.1f ms\ntick_gap_max: %.1f ms\nown_tick_gap_p99: %.1f ms\n"
                            "own_tick_gap_max: %.1f ms\nticks: %zu\n",
                            percentile(recorder.gaps(), 0.99), percentile(recorder.gaps(), 1.0),
                            percentile(recorder.ownGaps(), 0.99), percentile(recorder.ownGaps(), 1.0),
                            recorder.gaps().size());
                std::fflush(stdout);
                recorder.clear();
            }
        });
    } else {
        input.setEnabled(false);
    }
    QTimer::singleShot(lifetime * 1000, &application, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
