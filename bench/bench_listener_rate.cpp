// The listener's rate, measured the same way on Linux and on Windows (under Wine): the
// window with reception on, and a peer in this process that keeps a fixed number of
// datagrams in flight and counts the echoes. The window's own platform services are fakes:
// this is the socket path and the views, not message boxes.
//
//   bench_listener_rate [COUNT]             prints "listener_datagrams_per_s: N /s"
//   bench_listener_rate COUNT PORT          the same peer against an echo loop already
//                                           listening at 127.0.0.1:PORT, no window: prints
//                                           "echo_datagrams_per_s: N /s"
//   bench_listener_rate --serve SECONDS     the window alone, listening at its default port
//                                           for a peer in another process; prints "ready"
#include "FakePlatform.h"
#include "Unit1.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <memory>

namespace {

constexpr quint16 kListenerPort = 6022; // the window's default

struct Window {
    FakePlatform platform;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    bool open()
    {
        form = std::make_unique<TForm1>(platform, dir.filePath(QStringLiteral("iphist.dat")));
        form->show();
        form->ui()->CheckBox1->click();
        if (platform.errors.isEmpty())
            return true;
        std::fprintf(stderr, "bench_listener_rate: %s\n", qPrintable(platform.errors.join(' ')));
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Window window;
    if (argc > 2 && QByteArray(argv[1]) == "--serve") {
        if (!window.open())
            return 1;
        QTimer::singleShot(QByteArray(argv[2]).toInt() * 1000, &application, &QCoreApplication::quit);
        std::printf("ready\n");
        std::fflush(stdout);
        return application.exec();
    }
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const quint16 echoPort = argc > 2 ? static_cast<quint16>(QByteArray(argv[2]).toUInt()) : 0;
    const int inFlight = 32;
    if (echoPort == 0 && !window.open())
        return 1;

    QUdpSocket peer;
    peer.bind(QHostAddress::LocalHost, 0);
    peer.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    const QHostAddress listener(QStringLiteral("127.0.0.1"));
    const quint16 port = echoPort ? echoPort : kListenerPort;
    int sent = 0;
    int echoed = 0;
    auto sendMore = [&] {
        for (; sent < total && sent - echoed < inFlight; ++sent)
            peer.writeDatagram("datagram " + QByteArray::number(sent), listener, port);
    };
    QElapsedTimer clock;
    QObject::connect(&peer, &QUdpSocket::readyRead, [&] {
        while (peer.hasPendingDatagrams()) {
            peer.readDatagram(nullptr, 0);
            ++echoed;
        }
        if (echoed >= total)
            application.quit();
        else
            sendMore();
    });
    QTimer::singleShot(120000, &application, &QCoreApplication::quit);
    clock.start();
    sendMore();
    application.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (echoed < total)
        std::fprintf(stderr, "bench_listener_rate: %d of %d echoes came back\n", echoed, total);
    std::printf("%s_datagrams_per_s: %.0f /s\n", echoPort ? "echo" : "listener", echoed / seconds);
    std::fflush(stdout);
    return echoed < total ? 1 : 0;
}
