// The listener's rate, measured the same way on Linux and on Windows (under Wine): the
// window with reception on, and a peer in this process that keeps a fixed number of
// datagrams in flight and counts the echoes. The window's own platform services are fakes:
// this is the socket path and the views, not message boxes.
//
//   bench_listener_rate [COUNT]      prints "listener_datagrams_per_s: N /s"
#include "FakePlatform.h"
#include "Unit1.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int inFlight = 32;

    FakePlatform platform;
    QTemporaryDir dir;
    TForm1 form(platform, dir.filePath(QStringLiteral("iphist.dat")));
    form.show();
    form.ui()->CheckBox1->click();
    if (!platform.errors.isEmpty()) {
        std::fprintf(stderr, "bench_listener_rate: %s\n", qPrintable(platform.errors.join(' ')));
        return 1;
    }

    QUdpSocket peer;
    peer.bind(QHostAddress::LocalHost, 0);
    peer.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    const QHostAddress listener(QStringLiteral("127.0.0.1"));
    int sent = 0;
    int echoed = 0;
    auto sendMore = [&] {
        for (; sent < total && sent - echoed < inFlight; ++sent)
            peer.writeDatagram("datagram " + QByteArray::number(sent), listener, 6022);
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
    std::printf("listener_datagrams_per_s: %.0f /s\n", echoed / seconds);
    std::fflush(stdout);
    return echoed < total ? 1 : 0;
}
