// Starts the Linux peers (fake device, fake TCP peer) for the Windows tests running under
// Wine, which can start a Linux program but give it none of their pipes. The tests'
// launcher (peerexec.exe) connects here over loopback and sends one line, "dev" or "here",
// then the program and its arguments, each percent-encoded and separated by spaces. The
// relay starts the program in the dev namespace or beside itself; from then on the
// connection carries the program's standard input and output, and closing it kills the
// program. Standard error goes to the relay's own.
//
//   peerrelay PORT DEV_NETNS      (prints "listening" once it takes connections)
#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

void startFromLine(QProcess *process, const QByteArray &line, const QString &dev)
{
    QStringList words;
    for (const QByteArray &word : line.trimmed().split(' '))
        words << QString::fromUtf8(QByteArray::fromPercentEncoding(word));
    if (words.size() < 2) {
        std::fprintf(stderr, "peerrelay: no program in \"%s\"\n", line.trimmed().constData());
        return;
    }
    const QString mode = words.takeFirst();
    std::fprintf(stderr, "peerrelay: starting %s (%s)\n", qPrintable(words.join(QLatin1Char(' '))), qPrintable(mode));
    if (mode == QLatin1String("dev"))
        process->start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), dev} + words);
    else
        process->start(words.takeFirst(), words);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: peerrelay PORT DEV_NETNS\n");
        return 2;
    }
    const QString dev = args[2];
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, args[1].toUShort())) {
        std::fprintf(stderr, "peerrelay: cannot listen on 127.0.0.1:%s\n", qPrintable(args[1]));
        return 2;
    }
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto *process = new QProcess(socket);
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QObject::connect(socket, &QTcpSocket::readyRead, process, [socket, process, dev] {
                if (!process->property("asked").toBool()) {
                    if (!socket->canReadLine())
                        return;
                    process->setProperty("asked", true);
                    startFromLine(process, socket->readLine(), dev);
                }
                if (socket->bytesAvailable() > 0)
                    process->write(socket->readAll());
            });
            QObject::connect(process, &QProcess::readyReadStandardOutput, socket,
                             [socket, process] { socket->write(process->readAllStandardOutput()); });
            // The program's end, or its failure to start, ends the connection and so the launcher.
            QObject::connect(process, &QProcess::finished, socket, [socket] { socket->disconnectFromHost(); });
            QObject::connect(process, &QProcess::errorOccurred, socket, [socket](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, process] {
                if (process->state() != QProcess::NotRunning) {
                    process->kill();
                    process->waitForFinished();
                }
                socket->deleteLater();
            });
        }
    });
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
