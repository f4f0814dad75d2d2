// Floods one UDP port on the loopback with a fixed payload and counts the echoes that come
// back. Prints its figures as "name: value" lines on stdout for the program that started it.
//
//   flooder --port P [--payload record|text|large] [--count N] [--window W] [--max-seconds S]
//           [--rate R [--latency 1 [--spin-us U]]] [--blind 1] [--drain-ms D] [--stall-ms T]
//
// Without --rate it keeps at most W datagrams in flight without an echo, so the figure is
// the receiver's throughput rather than how fast a socket buffer overflows. With --rate it
// sends open-loop at R datagrams per second, evenly spaced, and the loss tells whether the
// receiver keeps up; between sends it sleeps in poll on its socket, woken by each echo.
// With --blind 1 it sends as fast as the socket takes them, whatever comes back: the overload
// a receiver meets from a fast local sender. "large" is a payload of 8192 bytes, the largest
// the listener takes. Every loop stops by itself after N datagrams or S seconds.
//
// With --rate R and --latency 1 it times every round trip: each datagram carries its number
// in the payload (in place of the record's last three MAC octets, or the last eight bytes of
// another payload), its send time is kept, and the echo, which carries the payload back,
// is matched to it. The round trip ends when the echo reaches this socket (the kernel's
// receive time stamp), so how soon this process gets round to reading it does not count.
// Between sends it sleeps until the next one is due, with the kernel's timer slack at its
// least (about half a core at 50,000/s); with --spin-us U it sleeps only until U µs before
// and spins the rest. On two CPUs spinning takes the CPU the echo needs, and the scheduler
// then holds the spinner back: 10 µs of spin at 50,000/s made sends later (median 1.3 ms
// late against 10-20 µs) and the bare loop's p99 several times worse.
#include "Isolation.h"
#include "TickRecorder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <poll.h> // ppoll, and the POSIX calls below: the benchmarks run on Linux only
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

const char kRecord[] = "<1788#1789#C0.A8.77.1#C0.A8.77.8D#C0.A8.77.F0#FF.FF.FF.0#00-AC-6E-24-18-02>";

QByteArray textPayload()
{
    // 80 bytes of plain text, the length of a typical typed line.
    QByteArray text("Commissioning bench text line: the quick brown fox jumps over the lazy dog 0123");
    text = text.leftJustified(80, '.', true);
    return text;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Options {
    QHostAddress host{QStringLiteral("127.0.0.1")};
    quint16 port = 6022;
    QByteArray payload = kRecord;
    long long count = 200000;
    long long window = 256;
    double maxSeconds = 20;
    double rate = 0;
    bool latency = false;
    int spinUs = 0;
    bool blind = false;
    int drainMs = 500;
    int stallMs = 200;
};

[[noreturn]] void usage(const char *message)
{
    std::fprintf(stderr, "flooder: %s\n", message);
    std::exit(2);
}

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &name = args[i];
        if (i + 1 >= args.size())
            usage("every option takes a value");
        const QString value = args[++i];
        if (name == QLatin1String("--host"))
            o.host = QHostAddress(value);
        else if (name == QLatin1String("--port"))
            o.port = static_cast<quint16>(value.toUInt());
        else if (name == QLatin1String("--payload"))
            o.payload = value == QLatin1String("text")    ? textPayload()
                        : value == QLatin1String("large") ? QByteArray(8192, 'x')
                                                          : QByteArray(kRecord);
        else if (name == QLatin1String("--count"))
            o.count = value.toLongLong();
        else if (name == QLatin1String("--window"))
            o.window = value.toLongLong();
        else if (name == QLatin1String("--max-seconds"))
            o.maxSeconds = value.toDouble();
        else if (name == QLatin1String("--rate"))
            o.rate = value.toDouble();
        else if (name == QLatin1String("--latency"))
            o.latency = value.toInt() != 0;
        else if (name == QLatin1String("--spin-us"))
            o.spinUs = value.toInt();
        else if (name == QLatin1String("--blind"))
            o.blind = value.toInt() != 0;
        else if (name == QLatin1String("--drain-ms"))
            o.drainMs = value.toInt();
        else if (name == QLatin1String("--stall-ms"))
            o.stallMs = value.toInt();
        else
            usage("unknown option");
    }
    if (o.count <= 0 || o.window <= 0 || o.maxSeconds <= 0 || o.port == 0)
        usage("count, window, max-seconds and port must be positive");
    if (o.latency && (o.rate <= 0 || o.payload.size() < 9))
        usage("--latency needs --rate and a payload of 9 bytes or more");
    return o;
}

struct Tally {
    long long sent = 0;
    long long echoed = 0;
    long long badEchoes = 0;
    long long stalls = 0;
    long long sendFailures = 0;
    Clock::time_point firstSend;
    Clock::time_point lastEcho;
};

void readEchoes(QUdpSocket &socket, Tally &tally, char *buffer, qint64 size)
{
    while (socket.hasPendingDatagrams()) {
        const qint64 got = socket.readDatagram(buffer, size);
        if (got < 0)
            break;
        ++tally.echoed;
        tally.lastEcho = Clock::now();
        if (got < 12 || std::string(buffer, 12) != "Replied from")
            ++tally.badEchoes;
    }
}

bool sendOne(QUdpSocket &socket, const Options &o, Tally &tally)
{
    if (socket.writeDatagram(o.payload, o.host, o.port) != o.payload.size()) {
        // A full send buffer: nothing left the socket, try again on the next round.
        ++tally.sendFailures;
        return false;
    }
    if (tally.sent++ == 0)
        tally.firstSend = Clock::now();
    return true;
}

void windowed(QUdpSocket &socket, const Options &o, Tally &tally, char *buffer, qint64 size)
{
    const auto start = Clock::now();
    const auto sendUntil = start + std::chrono::duration<double>(o.maxSeconds);
    long long writtenOff = 0; // outstanding datagrams given up for lost after a stall
    auto quietSince = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        const bool sending = tally.sent < o.count && now < sendUntil;
        if (!sending) {
            if (tally.echoed >= tally.sent)
                break;
            if (now - quietSince > std::chrono::milliseconds(o.drainMs))
                break;
        }
        if (writtenOff > tally.sent - tally.echoed)
            writtenOff = tally.sent - tally.echoed;
        while (sending && tally.sent < o.count && tally.sent - tally.echoed - writtenOff < o.window) {
            if (!sendOne(socket, o, tally))
                break;
        }
        const long long before = tally.echoed;
        if (socket.waitForReadyRead(sending ? o.stallMs : 20))
            readEchoes(socket, tally, buffer, size);
        if (tally.echoed != before) {
            quietSince = Clock::now();
        } else if (sending && Clock::now() - quietSince >= std::chrono::milliseconds(o.stallMs)) {
            // Nothing came back for a long while: what is outstanding was dropped somewhere.
            ++tally.stalls;
            writtenOff = tally.sent - tally.echoed;
            quietSince = Clock::now();
        }
    }
}

void paced(QUdpSocket &socket, const Options &o, Tally &tally, char *buffer, qint64 size)
{
    // Each datagram leaves at its own time, k/R s after the start, as a device or a peer
    // sends them; echoes are read between sends.
    const auto start = Clock::now();
    const long long total = std::min<long long>(o.count, static_cast<long long>(o.rate * o.maxSeconds));
    const auto due = [&](long long k) {
        return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(k / o.rate));
    };
    auto quietSince = start;
    for (;;) {
        while (tally.sent < total && Clock::now() >= due(tally.sent)) {
            if (!sendOne(socket, o, tally))
                break;
        }
        const long long before = tally.echoed;
        readEchoes(socket, tally, buffer, size);
        if (tally.echoed != before)
            quietSince = Clock::now();
        if (tally.sent >= total) {
            if (tally.echoed >= tally.sent || Clock::now() - quietSince > std::chrono::milliseconds(o.drainMs))
                break;
            socket.waitForReadyRead(1);
        } else {
            // Until the next datagram is due, wait for echoes the way a peer does: asleep in
            // poll on its socket, woken by each echo.
            const auto wait = std::min(due(tally.sent), Clock::now() + std::chrono::milliseconds(1)) - Clock::now();
            const long long ns = std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count());
            const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            pollfd echoes{static_cast<int>(socket.socketDescriptor()), POLLIN, 0};
            ::ppoll(&echoes, 1, &timeout, nullptr);
        }
        // A hard end in case the receiver keeps talking.
        if (Clock::now() - start > std::chrono::duration<double>(o.maxSeconds + 10))
            break;
    }
}

// Wall-clock time in ns: the clock of the kernel's receive time stamps.
long long realtimeNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void sleepUntil(long long ns)
{
    const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// The datagram's number goes where the payload's last eight bytes before its final one are
// ("24-18-02" in the record), as three hex octets, so a record stays a record.
constexpr qsizetype kStampFromEnd = 9;
constexpr long long kMaxStamp = 1 << 24;

void stamp(QByteArray &payload, long long number)
{
    char text[9];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X", static_cast<unsigned>(number >> 16) & 0xff,
                  static_cast<unsigned>(number >> 8) & 0xff, static_cast<unsigned>(number) & 0xff);
    std::memcpy(payload.data() + payload.size() - kStampFromEnd, text, 8);
}

// The number an echo carries back, or -1: the echo ends with the payload and a quote.
long long stampOf(const char *echo, qsizetype size, qsizetype payloadSize)
{
    if (size < payloadSize + 13 || std::memcmp(echo, "Replied from", 12) != 0 || echo[size - 1] != '"')
        return -1;
    const char *text = echo + size - 1 - kStampFromEnd;
    long long number = 0;
    for (int i = 0; i < 8; ++i) {
        if (i % 3 == 2) {
            if (text[i] != '-')
                return -1;
            continue;
        }
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return -1;
        number = number * 16 + digit;
    }
    return number;
}

struct RoundTrips {
    std::vector<long long> sentNs;  // per datagram number; -1: not sent
    std::vector<char> answered;
    std::vector<double> us;         // send to the echo's arrival in this socket
    std::vector<double> readUs;     // send to this process reading it
    std::vector<double> lateUs;     // send time past the datagram's due time
    std::vector<double> callUs;     // how long the send call took
    long long duplicates = 0;
};

// Reads every echo waiting, without blocking, and matches each to its datagram.
void readTimedEchoes(int fd, const Options &o, Tally &tally, RoundTrips &trips, char *buffer, qint64 size)
{
    for (;;) {
        iovec data{buffer, static_cast<size_t>(size)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT);
        if (got < 0)
            return;
        const long long readNs = realtimeNs();
        long long arrivedNs = readNs;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t{};
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                arrivedNs = t.tv_sec * 1000000000LL + t.tv_nsec;
            }
        }
        tally.lastEcho = Clock::now();
        const long long number = stampOf(buffer, got, o.payload.size());
        if (number < 0 || number >= static_cast<long long>(trips.sentNs.size()) || trips.sentNs[number] < 0) {
            ++tally.badEchoes;
            continue;
        }
        if (trips.answered[number]) {
            ++trips.duplicates;
            continue;
        }
        trips.answered[number] = 1;
        ++tally.echoed;
        trips.us.push_back((arrivedNs - trips.sentNs[number]) / 1e3);
        trips.readUs.push_back((readNs - trips.sentNs[number]) / 1e3);
    }
}

void timed(QUdpSocket &socket, const Options &o, Tally &tally, RoundTrips &trips, char *buffer, qint64 size)
{
    const long long total = std::min<long long>(o.count, static_cast<long long>(o.rate * o.maxSeconds));
    if (total > kMaxStamp)
        usage("--latency numbers at most 16,777,216 datagrams");
    const int fd = static_cast<int>(socket.socketDescriptor());
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0)
        usage("no receive time stamps on the socket");
    // The default slack of 50 µs would bunch sends due every 20 µs.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    trips.sentNs.assign(total, -1);
    trips.answered.assign(total, 0);
    trips.us.reserve(total);
    trips.readUs.reserve(total);
    trips.lateUs.reserve(total);
    trips.callUs.reserve(total);
    QByteArray payload = o.payload;
    const long long startNs = realtimeNs() + 1000000;
    const auto due = [&](long long k) { return startNs + static_cast<long long>(k * 1e9 / o.rate); };
    const long long spinNs = o.spinUs * 1000LL;
    for (long long k = 0; k < total;) {
        const long long dueNs = due(k);
        long long now = realtimeNs();
        if (now < dueNs - spinNs)
            sleepUntil(dueNs - spinNs);
        while ((now = realtimeNs()) < dueNs) {
        }
        stamp(payload, k);
        const long long sentNs = realtimeNs();
        if (socket.writeDatagram(payload, o.host, o.port) == payload.size()) {
            trips.sentNs[k] = sentNs;
            trips.lateUs.push_back((sentNs - dueNs) / 1e3);
            trips.callUs.push_back((realtimeNs() - sentNs) / 1e3);
            if (tally.sent++ == 0)
                tally.firstSend = Clock::now();
            ++k;
        } else {
            ++tally.sendFailures;
        }
        readTimedEchoes(fd, o, tally, trips, buffer, size);
    }
    // The stragglers, until all are in or none came for the drain time.
    auto quietSince = Clock::now();
    const auto hardEnd = Clock::now() + std::chrono::seconds(10);
    while (tally.echoed < tally.sent && Clock::now() - quietSince < std::chrono::milliseconds(o.drainMs)
           && Clock::now() < hardEnd) {
        pollfd echoes{fd, POLLIN, 0};
        ::poll(&echoes, 1, 20);
        const long long before = tally.echoed;
        readTimedEchoes(fd, o, tally, trips, buffer, size);
        if (tally.echoed != before)
            quietSince = Clock::now();
    }
}

void printRoundTrips(const RoundTrips &trips)
{
    std::printf("rtt_p50_us: %.1f\n", percentile(trips.us, 0.5));
    std::printf("rtt_p99_us: %.1f\n", percentile(trips.us, 0.99));
    std::printf("rtt_p999_us: %.1f\n", percentile(trips.us, 0.999));
    std::printf("rtt_max_us: %.1f\n", percentile(trips.us, 1.0));
    std::printf("read_rtt_p99_us: %.1f\n", percentile(trips.readUs, 0.99));
    std::printf("late_p50_us: %.1f\n", percentile(trips.lateUs, 0.5));
    std::printf("late_p99_us: %.1f\n", percentile(trips.lateUs, 0.99));
    std::printf("send_call_p99_us: %.1f\n", percentile(trips.callUs, 0.99));
    std::printf("send_call_p999_us: %.1f\n", percentile(trips.callUs, 0.999));
    std::printf("duplicates: %lld\n", trips.duplicates);
    rusage own{};
    getrusage(RUSAGE_SELF, &own);
    std::printf("cpu_s: %.3f\n",
                own.ru_utime.tv_sec + own.ru_stime.tv_sec + (own.ru_utime.tv_usec + own.ru_stime.tv_usec) / 1e6);
}

void blind(QUdpSocket &socket, const Options &o, Tally &tally, char *buffer, qint64 size)
{
    const auto start = Clock::now();
    const auto sendUntil = start + std::chrono::duration<double>(o.maxSeconds);
    while (tally.sent < o.count && Clock::now() < sendUntil) {
        for (int i = 0; i < 64 && tally.sent < o.count; ++i) {
            if (!sendOne(socket, o, tally)) {
                // The send buffer is full: a moment for it to drain.
                pollfd out{static_cast<int>(socket.socketDescriptor()), POLLOUT, 0};
                ::poll(&out, 1, 1);
                break;
            }
        }
        readEchoes(socket, tally, buffer, size);
    }
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < std::chrono::milliseconds(o.drainMs)) {
        const long long before = tally.echoed;
        if (socket.waitForReadyRead(20))
            readEchoes(socket, tally, buffer, size);
        if (tally.echoed != before)
            quietSince = Clock::now();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Options o = parse(QCoreApplication::arguments());

    if (o.host.isNull() || !o.host.isLoopback())
        usage("the flood target must be a loopback address");
    if (!inIsolatedNetwork())
        usage("refusing to send outside an isolated network namespace with only the loopback");

    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        usage("cannot bind the sending socket");
    // Room for every echo of a window and more, so the flooder never is the one dropping.
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
    socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 1 << 20);

    QByteArray buffer(65536, '\0');
    Tally tally;
    RoundTrips trips;
    if (o.latency)
        timed(socket, o, tally, trips, buffer.data(), buffer.size());
    else if (o.blind)
        blind(socket, o, tally, buffer.data(), buffer.size());
    else if (o.rate > 0)
        paced(socket, o, tally, buffer.data(), buffer.size());
    else
        windowed(socket, o, tally, buffer.data(), buffer.size());

    const double elapsed = tally.echoed > 0 ? seconds(tally.lastEcho - tally.firstSend) : 0.0;
    std::printf("sent: %lld\n", tally.sent);
    std::printf("echoed: %lld\n", tally.echoed);
    std::printf("loss: %lld\n", tally.sent - tally.echoed);
    std::printf("elapsed_ms: %.1f\n", elapsed * 1000.0);
    std::printf("dps: %.0f\n", elapsed > 0 ? tally.echoed / elapsed : 0.0);
    std::printf("bad_echoes: %lld\n", tally.badEchoes);
    std::printf("stalls: %lld\n", tally.stalls);
    std::printf("send_failures: %lld\n", tally.sendFailures);
    if (o.latency)
        printRoundTrips(trips);
    std::fflush(stdout);
    return 0;
}
