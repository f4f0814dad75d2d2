// A scriptable TCP peer for the tests: listens on an address and port, reports what
// happens on standard output and acts on commands read from standard input.
//
//   fakepeer --listen ADDR:PORT
// Output lines: "listening", "accepted <ip>:<port>", "data <escaped bytes>", "closed".
// Commands: "send <escaped bytes>", "sendbulk <n>" (n bytes of 'x' at once),
// "sendpattern <n> [<every>]" (n bytes of the stream pattern, with CR LF after every <every>
// of them when given), "close", "reset" (abort with RST), "quit". Escapes are \xHH.
// "closeflushed" and "resetflushed" close or reset once this side's system has handed every
// byte written so far to the other side (its send queue is empty). A plain close leaves the
// rest in that queue, and data arriving at the closed socket makes this side's system reset
// the connection and discard it: no client could show those bytes. After a flushed close
// everything is in the other system. Each command is answered with a "done" line (the
// command's first 20 characters) once carried out.
#include "LogEscape.h"
#include "StreamPattern.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h> // a test tool: plain read(2), setsockopt(2) and ioctl(2)

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Linger zero: the close sends a reset, not an orderly FIN.
void resetConnection(QTcpSocket *socket)
{
    const linger hard{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

// Nothing left in Qt's write buffer nor in the system's send queue: the other side has it all.
bool allHandedOver(QTcpSocket *socket)
{
    int unsent = 0;
    return socket->bytesToWrite() == 0
           && ::ioctl(static_cast<int>(socket->socketDescriptor()), SIOCOUTQ, &unsent) == 0 && unsent == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf("--listen");
    const QString listen = at >= 0 && at + 1 < args.size() ? args[at + 1] : QStringLiteral("127.0.0.1:6022");
    const qsizetype colon = listen.lastIndexOf(':');

    QTcpServer server;
    if (!server.listen(QHostAddress(listen.left(colon)), listen.mid(colon + 1).toUShort())) {
        std::fprintf(stderr, "fakepeer: cannot listen on %s\n", qPrintable(listen));
        return 2;
    }
    QList<QTcpSocket *> clients;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            clients << socket;
            say("accepted " + socket->peerAddress().toString().toLatin1() + ':' + QByteArray::number(socket->peerPort()));
            QObject::connect(socket, &QTcpSocket::readyRead, [socket] { say("data " + escapeForLog(socket->readAll())); });
            QObject::connect(socket, &QTcpSocket::disconnected, [&clients, socket] {
                clients.removeOne(socket);
                say("closed");
                socket->deleteLater();
            });
        }
    });

    QByteArray pending;
    auto run = [&](const QByteArray &command) {
        const QList<QTcpSocket *> targets = clients;
        if (command.startsWith("send ")) {
            for (QTcpSocket *s : targets)
                s->write(unescapeFromLog(command.mid(5)));
        } else if (command.startsWith("sendpattern ")) {
            const QList<QByteArray> words = command.split(' ');
            const qint64 count = words.value(1).toLongLong();
            const qint64 every = words.value(2).toLongLong();
            QByteArray bytes;
            for (qint64 at = 0; at < count; at += every > 0 ? every : count) {
                bytes += patternBytes(at, std::min(count - at, every > 0 ? every : count));
                if (every > 0 && at + every <= count)
                    bytes += "\r\n";
            }
            for (QTcpSocket *s : targets)
                s->write(bytes);
        } else if (command.startsWith("sendbulk ")) {
            for (QTcpSocket *s : targets)
                s->write(QByteArray(command.mid(9).toInt(), 'x'));
        } else if (command == "close") {
            for (QTcpSocket *s : targets)
                s->disconnectFromHost();
        } else if (command == "reset") {
            for (QTcpSocket *s : targets)
                resetConnection(s);
        } else if (command == "closeflushed" || command == "resetflushed") {
            // Checked every few milliseconds; the answer comes once every connection is done.
            QList<QPointer<QTcpSocket>> waiting(targets.begin(), targets.end());
            auto *poll = new QTimer(&app);
            QObject::connect(poll, &QTimer::timeout, [=]() mutable {
                for (QPointer<QTcpSocket> &s : waiting) {
                    if (s && s->state() == QAbstractSocket::ConnectedState && !allHandedOver(s))
                        continue;
                    if (s && s->state() == QAbstractSocket::ConnectedState) {
                        if (command == "closeflushed")
                            s->disconnectFromHost();
                        else
                            resetConnection(s);
                    }
                    s = nullptr;
                }
                if (std::all_of(waiting.begin(), waiting.end(), [](const QPointer<QTcpSocket> &s) { return s.isNull(); })) {
                    say("done " + command);
                    poll->deleteLater();
                    poll->stop();
                }
            });
            poll->start(2);
            return;
        } else if (command == "quit") {
            app.quit();
        }
        say("done " + command.left(20));
    };
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        // Several commands may arrive in one read.
        char buffer[65536];
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        const QByteArray chunk(buffer, got > 0 ? got : 0);
        if (chunk.isEmpty()) {
            app.quit();
            return;
        }
        pending += chunk;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            run(pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    say("listening");
    return QCoreApplication::exec();
}
