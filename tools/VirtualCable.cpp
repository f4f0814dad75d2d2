#include "VirtualCable.h"
#include "StopSignals.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#endif

namespace virtualcable {

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 text.toLocal8Bit().constData());
}

int fail(const QString &text)
{
    say(text);
    return 2;
}

#ifdef Q_OS_LINUX

// Whether a network of the given prefix shares any address with the cable's subnet.
bool overlapsSubnet(quint32 address, int prefixLength)
{
    const int common = qMin(prefixLength, kPrefixLength);
    const quint32 mask = common == 0 ? 0 : ~quint32(0) << (32 - common);
    return (address & mask) == (QHostAddress(QLatin1String(kDeviceAddress)).toIPv4Address() & mask);
}

QString network(quint32 address, int prefixLength)
{
    return QStringLiteral("%1/%2").arg(QHostAddress(address).toString()).arg(prefixLength);
}

// The main routing table's routes other than the default one, from the kernel's own list:
// interface, destination and mask in network byte order as hexadecimal words.
QString routeConflict()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the routing table (/proc/net/route): %1").arg(routes.errorString());
    routes.readLine(); // the column names
    while (!routes.atEnd()) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const quint32 destination = qFromBigEndian(fields[1].toUInt(nullptr, 16));
        const quint32 mask = qFromBigEndian(fields[7].toUInt(nullptr, 16));
        const int prefixLength = qPopulationCount(mask);
        if (prefixLength > 0 && overlapsSubnet(destination, prefixLength))
            return QStringLiteral("this host already has a route to %1 on %2, overlapping %3")
                .arg(network(destination, prefixLength), QString::fromLatin1(fields[0]), QLatin1String(kSubnet));
    }
    return {};
}

// One step of laying the cable: an error text naming the command, or an empty text.
QString runStep(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    const QString output = QString::fromLocal8Bit(process.readAll()).simplified();
    return QStringLiteral("%1 %2: %3")
        .arg(program, arguments.join(QLatin1Char(' ')),
             !output.isEmpty() ? output : !finished ? process.errorString()
                                                    : QStringLiteral("exit status %1").arg(process.exitCode()));
}

QStringList inNamespace(pid_t pid, const QStringList &command)
{
    return QStringList{QStringLiteral("--target"), QString::number(pid), QStringLiteral("--net"), QStringLiteral("--")}
           + command;
}

// The veth pair: its host end holds the PC's address; its device end, moved into the
// device's namespace, holds the device's. Returns an error text or an empty text.
QString lay(pid_t device, bool &created)
{
    const QString ip = QStringLiteral("ip");
    const QString hostEnd = QLatin1String(kHostEnd);
    const QString deviceEnd = QLatin1String(kDeviceEnd);
    const QString prefix = QStringLiteral("/%1").arg(kPrefixLength);
    QString failed = runStep(ip, {"link", "add", hostEnd, "type", "veth", "peer", "name", deviceEnd, "netns",
                                  QString::number(device)});
    created = failed.isEmpty();
    const QList<std::pair<QString, QStringList>> steps = {
        {ip, {"addr", "add", QLatin1String(kHostAddress) + prefix, "dev", hostEnd}},
        {ip, {"link", "set", hostEnd, "up"}},
        {"nsenter", inNamespace(device, {ip, "link", "set", "lo", "up"})},
        {"nsenter", inNamespace(device, {ip, "addr", "add", QLatin1String(kDeviceAddress) + prefix, "dev", deviceEnd})},
        {"nsenter", inNamespace(device, {ip, "link", "set", deviceEnd, "up"})},
    };
    for (const auto &[program, arguments] : steps) {
        if (!failed.isEmpty())
            break;
        failed = runStep(program, arguments);
    }
    return failed;
}

// The device's side dies with its namespace; deleting this end takes the pair down at once
// instead of whenever the kernel gets round to the namespace.
void removeHostEnd()
{
    runStep(QStringLiteral("ip"), {"link", "del", QLatin1String(kHostEnd)});
}

volatile pid_t deviceProcess = 0;
volatile std::sig_atomic_t interrupted = 0;

extern "C" void passOnSignal(int signal)
{
    interrupted = signal;
    if (deviceProcess > 0)
        ::kill(deviceProcess, signal);
}

void passOnStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = passOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif // Q_OS_LINUX

} // namespace

QString refusal()
{
#ifndef Q_OS_LINUX
    return QStringLiteral("it works on Linux only");
#else
    if (::geteuid() != 0)
        return QStringLiteral("it needs root, to make a network namespace and a veth pair");
    if (QNetworkInterface::interfaceFromName(QLatin1String(kHostEnd)).isValid())
        return QStringLiteral("the interface %1 already exists (another virtual cable?)").arg(QLatin1String(kHostEnd));
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol
                && overlapsSubnet(entry.ip().toIPv4Address(), entry.prefixLength()))
                return QStringLiteral("this host already has %1/%2 on %3, overlapping %4")
                    .arg(entry.ip().toString())
                    .arg(entry.prefixLength())
                    .arg(iface.name(), QLatin1String(kSubnet));
        }
    }
    return routeConflict();
#endif
}

int run(const QString &program, const QStringList &arguments)
{
#ifndef Q_OS_LINUX
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    return fail(QStringLiteral("refusing the virtual cable: ") + refusal());
#else
    if (const QString why = refusal(); !why.isEmpty())
        return fail(QStringLiteral("refusing the virtual cable: ") + why);

    // Everything the child needs is made before the fork: until it runs the device it may
    // only make calls that are safe between fork and exec.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int unshared[2];
    int go[2];
    if (::pipe2(unshared, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0)
        return fail(QStringLiteral("cannot make a pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return fail(QStringLiteral("cannot start the device: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (child == 0) {
        // The device's side: its own network namespace, which ends with it, and it ends with
        // this process, however that ends.
        ::close(unshared[0]);
        ::close(go[1]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(2);
        const int error = ::unshare(CLONE_NEWNET) == 0 ? 0 : errno;
        [[maybe_unused]] const auto written = ::write(unshared[1], &error, sizeof error);
        char ready = 0;
        if (error != 0 || ::read(go[0], &ready, 1) != 1)
            ::_exit(2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    deviceProcess = child;
    passOnStopSignals();
    ::close(unshared[1]);
    ::close(go[0]);

    int error = 0;
    if (::read(unshared[0], &error, sizeof error) != sizeof error)
        error = ECHILD;
    ::close(unshared[0]);
    bool created = false;
    QString failed = error != 0 ? QStringLiteral("cannot make a network namespace: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(error)))
                                : lay(child, created);
    if (failed.isEmpty() && interrupted)
        failed = QStringLiteral("stopped by %1").arg(QLatin1String(stopSignalName(interrupted)));
    if (!failed.isEmpty()) {
        ::kill(child, SIGKILL);
        waitForExit(child);
        if (created)
            removeHostEnd();
        return fail(QStringLiteral("cannot lay the virtual cable: ") + failed);
    }

    say(QStringLiteral("virtual cable laid: this host is %1/%3 on %4, the device %2/%3 in a network namespace of its own")
            .arg(QLatin1String(kHostAddress), QLatin1String(kDeviceAddress))
            .arg(kPrefixLength)
            .arg(QLatin1String(kHostEnd)));
    [[maybe_unused]] const auto written = ::write(go[1], "g", 1);
    ::close(go[1]);

    const int status = waitForExit(child);
    deviceProcess = 0;
    removeHostEnd();
    say(QStringLiteral("virtual cable removed"));
    return status;
#endif
}

} // namespace virtualcable
