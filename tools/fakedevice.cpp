// A stand-in for the device: answers "GO" with its configuration record, keeps the last
// record written to it, and logs every datagram it receives, byte-exact and escaped,
// one per line as "<sender-ip>:<sender-port> <payload>".
//
//   fakedevice [--listen HOST:PORT] [--reply-port N] [--record TEXT] [--log FILE]
//              [--virtual-cable]
//
// A mistake on the command line, or a port it cannot have, is one line on standard error
// and exit status 2. Ctrl+C and SIGTERM stop it with status 0.
#include "LogEscape.h"
#include "StopSignals.h"
#include "VirtualCable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdio>

namespace {

const char kDefaultListen[] = "0.0.0.0:4000";
const char kDefaultReplyPort[] = "8090";
const char kDefaultRecord[] = "<1788#1789#C0.A8.77.1#C0.A8.77.8D#C0.A8.77.F0#FF.FF.FF.0#00-AC-6E-24-18-02>";

// Something the user can mend: reported as one line, exit status 2.
struct UsageError {
    QString text;
};

void say(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 text.toLocal8Bit().constData());
}

quint16 portFrom(const QString &text, const char *option)
{
    bool digitsOnly = !text.isEmpty() && text.size() <= 5;
    for (const QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int port = digitsOnly ? text.toInt() : 0;
    if (port < 1 || port > 65535)
        throw UsageError{QStringLiteral("%1: the port must be a number from 1 to 65535, not '%2'")
                             .arg(QLatin1String(option), text)};
    return static_cast<quint16>(port);
}

struct Endpoint {
    QString host;
    QHostAddress address;
    quint16 port = 0;
    QString text() const
    {
        const QString where = QStringLiteral("%1:%2").arg(address.toString()).arg(port);
        return host == address.toString() ? where : QStringLiteral("%1 (%2)").arg(where, host);
    }
};

// "HOST:PORT", the host an address or a name; a name takes its first IPv4 address.
Endpoint listenFrom(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw UsageError{QStringLiteral("--listen: expected HOST:PORT, not '%1'").arg(text)};
    Endpoint endpoint;
    endpoint.host = text.left(colon);
    if (endpoint.host.startsWith(QLatin1Char('[')) && endpoint.host.endsWith(QLatin1Char(']')))
        endpoint.host = endpoint.host.mid(1, endpoint.host.size() - 2);
    endpoint.port = portFrom(text.mid(colon + 1), "--listen");
    const QHostInfo info = QHostInfo::fromName(endpoint.host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        throw UsageError{QStringLiteral("--listen: cannot resolve '%1': %2")
                             .arg(endpoint.host,
                                  info.error() != QHostInfo::NoError ? info.errorString() : QStringLiteral("no address"))};
    endpoint.address = info.addresses().constFirst();
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            endpoint.address = address;
            break;
        }
    }
    return endpoint;
}

// Each line goes out in one unbuffered write, so a file or a pipe sees it at once.
void openLog(QFile &log, const QString &path)
{
    if (path.isEmpty()) {
        log.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle); // standard output
    } else {
        log.setFileName(path);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw UsageError{QStringLiteral("--log: cannot open '%1': %2").arg(path, log.errorString())};
    }
}

// The device at the far end of a virtual cable: this program again, inside the namespace,
// listening at the device's address on the port asked for.
int runBehindVirtualCable(const QString &listen, const QStringList &passedOn)
{
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    const QString host = listen.left(qMax<qsizetype>(colon, 0));
    if (host != QLatin1String("0.0.0.0") && host != QLatin1String(virtualcable::kDeviceAddress))
        throw UsageError{QStringLiteral("--virtual-cable: the device listens at %1; give --listen %1:PORT or only --reply-port")
                             .arg(QLatin1String(virtualcable::kDeviceAddress))};
    const quint16 port = portFrom(listen.mid(colon + 1), "--listen");
    const QStringList arguments =
        QStringList{QStringLiteral("--listen"), QStringLiteral("%1:%2").arg(QLatin1String(virtualcable::kDeviceAddress)).arg(port)}
        + passedOn;
    return virtualcable::run(QCoreApplication::applicationFilePath(), arguments);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(FAKEDEVICE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A stand-in for the device: answers \"GO\" with its configuration record, keeps the last\n"
                       "record written to it, and logs every datagram it receives, one line each:\n"
                       "\"<sender-ip>:<sender-port> <payload>\", bytes outside printable ASCII and the\n"
                       "backslash written as \\xHH. Ctrl+C stops it."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Address or host name, and port, to listen on (default: %1).").arg(QLatin1String(kDefaultListen)),
        QStringLiteral("host:port"), QLatin1String(kDefaultListen));
    const QCommandLineOption replyOption(
        QStringLiteral("reply-port"),
        QStringLiteral("Port the record is sent to, at the requester's address (default: %1).")
            .arg(QLatin1String(kDefaultReplyPort)),
        QStringLiteral("port"), QLatin1String(kDefaultReplyPort));
    const QCommandLineOption recordOption(
        QStringLiteral("record"),
        QStringLiteral("The record the device holds at start (default: %1).").arg(QLatin1String(kDefaultRecord)),
        QStringLiteral("text"), QLatin1String(kDefaultRecord));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("File the datagram log is appended to (default: standard output)."),
                                       QStringLiteral("file"));
    const QCommandLineOption cableOption(
        QStringLiteral("virtual-cable"),
        QStringLiteral("Linux, as root: run the device in a network namespace of its own at %1/%3, joined by a "
                       "veth pair to this host at %2/%3, so that the program works with its defaults; removed "
                       "again when the device stops. Refused when this host already uses %4 (default: off).")
            .arg(QLatin1String(virtualcable::kDeviceAddress), QLatin1String(virtualcable::kHostAddress))
            .arg(virtualcable::kPrefixLength)
            .arg(QLatin1String(virtualcable::kSubnet)));
    parser.addOptions({listenOption, replyOption, recordOption, logOption, cableOption});

    if (!parser.parse(QCoreApplication::arguments())) {
        say(parser.errorText() + QStringLiteral(" See --help."));
        return 2;
    }
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();

    try {
        if (!parser.positionalArguments().isEmpty())
            throw UsageError{QStringLiteral("unexpected argument '%1'. See --help.").arg(parser.positionalArguments().constFirst())};
        const quint16 replyPort = portFrom(parser.value(replyOption), "--reply-port");
        QByteArray record = parser.value(recordOption).toLocal8Bit();
        QFile log;
        if (parser.isSet(cableOption)) {
            // A log file that cannot be opened is refused before the cable is made; the
            // device behind the cable creates it again once it listens.
            const QString path = parser.value(logOption);
            const bool existed = !path.isEmpty() && QFile::exists(path);
            openLog(log, path);
            log.close();
            if (!path.isEmpty() && !existed)
                QFile::remove(path);
            QStringList passedOn{QStringLiteral("--reply-port"), QString::number(replyPort), QStringLiteral("--record"),
                                 parser.value(recordOption)};
            if (parser.isSet(logOption))
                passedOn << QStringLiteral("--log") << parser.value(logOption);
            return runBehindVirtualCable(parser.value(listenOption), passedOn);
        }

        const Endpoint listen = listenFrom(parser.value(listenOption));
        QUdpSocket socket;
        if (!socket.bind(listen.address, listen.port))
            throw UsageError{QStringLiteral("cannot listen on %1: %2").arg(listen.text(), socket.errorString())};
        // Opened once the socket is bound, so that a new log file says the device listens:
        // whoever started it waits for the file, not for a time.
        openLog(log, parser.value(logOption));
        quitOnStopSignals();
        say(QStringLiteral("listening on %1, replying to port %2").arg(listen.text()).arg(replyPort));

        QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                const QByteArray payload = datagram.data();
                log.write(datagram.senderAddress().toString().toLatin1() + ':'
                          + QByteArray::number(datagram.senderPort()) + ' ' + escapeForLog(payload) + '\n');
                if (payload == "GO")
                    socket.writeDatagram(record, datagram.senderAddress(), replyPort);
                else if (payload.startsWith('<') && payload.endsWith('>'))
                    record = payload;
            }
        });
        const int status = QCoreApplication::exec();
        if (stopSignal() != 0)
            say(QStringLiteral("stopped by %1").arg(QLatin1String(stopSignalName(stopSignal()))));
        return status;
    } catch (const UsageError &error) {
        say(error.text);
        return 2;
    }
}
