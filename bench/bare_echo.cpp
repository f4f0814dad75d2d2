// The yardstick for the listener figures: a plain QUdpSocket on the loopback that answers
// every datagram with the same reply text the window sends, and does nothing else; or, with
// --raw 1, the floor under any listener: blocking recvfrom and sendto on a native socket
// (Winsock on Windows), no event loop at all.
//
//   bare_echo [--port P] [--lifetime S] [--ticks 1] [--batch N] [--buffer B] [--raw 1]
//
// With --buffer B the socket's receive buffer is asked for B bytes (the listener asks for
// 4 MiB), so a burst overflows it no sooner than the listener's. Prints "ready" once bound; quits after S seconds at the latest. With --ticks 1 a 10 ms
// timer ticks alongside, as in the window's benchmark; each line "ticks" on standard input
// is answered with the gaps recorded since the last one, as "name: value ms" lines (not on
// Windows). With --batch N it reads at most N datagrams per turn of its event loop, as the
// window does; by default it reads while any are waiting.
#include "TickRecorder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

const char kReplyPrefix[] = "Replied from testhost to \"";

[[noreturn]] void rawEcho(quint16 port, int lifetime, int bufferBytes)
{
#ifdef _WIN32
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        std::exit(1);
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    using Length = int;
#else
    const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    using Length = socklen_t;
#endif
    // Nothing in the loop looks at the clock: the lifetime ends the process from aside.
    std::thread([lifetime] {
        std::this_thread::sleep_for(std::chrono::seconds(lifetime));
        std::_Exit(0);
    }).detach();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        std::fprintf(stderr, "bare_echo: cannot bind 127.0.0.1:%u\n", port);
        std::exit(1);
    }
    if (bufferBytes > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&bufferBytes), sizeof bufferBytes);
    // The reply is built in place: the prefix, the datagram read right after it, a quote.
    const size_t prefix = std::strlen(kReplyPrefix);
    std::vector<char> reply(prefix + 8192 + 1);
    std::memcpy(reply.data(), kReplyPrefix, prefix);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        sockaddr_in peer{};
        Length length = sizeof peer;
        const int got = static_cast<int>(
            ::recvfrom(s, reply.data() + prefix, 8192, 0, reinterpret_cast<sockaddr *>(&peer), &length));
        if (got < 0 || (ntohl(peer.sin_addr.s_addr) >> 24) != 127)
            continue;
        reply[prefix + got] = '"';
        ::sendto(s, reply.data(), static_cast<int>(prefix + got + 1), 0, reinterpret_cast<const sockaddr *>(&peer),
                 length);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    quint16 port = 6023;
    int lifetime = 300;
    bool ticks = false;
    int batch = 0;
    bool raw = false;
    int bufferBytes = 0;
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
        else if (args[i] == QLatin1String("--buffer"))
            bufferBytes = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--raw"))
            raw = args[i + 1] == QLatin1String("1");
    }
    if (raw)
        rawEcho(port, lifetime, bufferBytes);

    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), port)) {
        std::fprintf(stderr, "bare_echo: cannot bind 127.0.0.1:%u\n", port);
        return 1;
    }
    if (bufferBytes > 0)
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(bufferBytes));
    const QByteArray prefix(kReplyPrefix);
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
#ifndef _WIN32
    std::unique_ptr<QSocketNotifier> input;
    QByteArray pending;
    if (ticks) {
        recorder.start();
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
            char chunk[256];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                input->setEnabled(false);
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
    }
#else
    if (ticks) {
        std::fprintf(stderr, "bare_echo: --ticks reads standard input as a socket, which Windows cannot\n");
        return 2;
    }
#endif
    QTimer::singleShot(lifetime * 1000, &application, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
