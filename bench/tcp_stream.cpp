// A TCP peer on the loopback that streams a block with no line break, as a device dumping
// binary data or one-line JSON does: the first client to connect gets N bytes of a fixed
// pattern (patternByte) as fast as it reads them, then the connection is closed.
//
//   tcp_stream --port P --bytes N
//
// Prints "listening" once ready and "sent: N" when done, then quits.
#include "Isolation.h"
#include "StreamPattern.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    quint16 port = 6030;
    qint64 total = 100LL << 20;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--port"))
            port = static_cast<quint16>(args[i + 1].toUInt());
        else if (args[i] == QLatin1String("--bytes"))
            total = args[i + 1].toLongLong();
    }
    if (!inIsolatedNetwork()) {
        std::fprintf(stderr, "tcp_stream: refusing to run outside an isolated network namespace\n");
        return 2;
    }
    QTcpServer server;
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port)) {
        std::fprintf(stderr, "tcp_stream: cannot listen on 127.0.0.1:%u\n", port);
        return 2;
    }
    std::printf("listening\n");
    std::fflush(stdout);

    constexpr qint64 kChunk = 1 << 20;
    qint64 queued = 0;
    QTcpSocket *peer = nullptr;
    auto feed = [&] {
        // Keep a few chunks queued; more would only fill this process's memory.
        while (queued < total && peer->bytesToWrite() < 4 * kChunk) {
            const qint64 n = std::min(kChunk, total - queued);
            peer->write(patternBytes(queued, n));
            queued += n;
        }
        if (queued == total && peer->bytesToWrite() == 0) {
            std::printf("sent: %lld\n", total);
            std::fflush(stdout);
            peer->disconnectFromHost();
        }
    };
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        if (peer)
            return;
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::bytesWritten, feed);
        QObject::connect(peer, &QTcpSocket::disconnected, &application, &QCoreApplication::quit);
        feed();
    });
    return QCoreApplication::exec();
}
