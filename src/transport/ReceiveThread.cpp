#include "transport/ReceiveThread.h"

#include <chrono>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// How long one wait lasts at most; a woken thread does not wait it out.
constexpr int kWaitMs = 1000;
// Without a wake socket: how often stop and room are looked at.
constexpr int kWaitMsUnwoken = 10;

#ifdef Q_OS_WIN
using Descriptor = SOCKET;
using PollFd = WSAPOLLFD;
int pollFds(PollFd *fds, size_t count, int ms) { return ::WSAPoll(fds, static_cast<ULONG>(count), ms); }
constexpr short kReadable = POLLRDNORM;
bool interrupted() { return ::WSAGetLastError() == WSAEINTR; }
void closeDescriptor(qintptr d) { ::closesocket(static_cast<SOCKET>(d)); }
bool setNonBlocking(qintptr d)
{
    u_long on = 1;
    return ::ioctlsocket(static_cast<SOCKET>(d), FIONBIO, &on) == 0;
}
constexpr qintptr kNoDescriptor = static_cast<qintptr>(INVALID_SOCKET);
#else
using Descriptor = int;
using PollFd = pollfd;
int pollFds(PollFd *fds, size_t count, int ms) { return ::poll(fds, static_cast<nfds_t>(count), ms); }
constexpr short kReadable = POLLIN;
bool interrupted() { return errno == EINTR; }
void closeDescriptor(qintptr d) { ::close(static_cast<int>(d)); }
bool setNonBlocking(qintptr d)
{
    const int flags = ::fcntl(static_cast<int>(d), F_GETFL);
    return flags >= 0 && ::fcntl(static_cast<int>(d), F_SETFL, flags | O_NONBLOCK) == 0;
}
constexpr qintptr kNoDescriptor = -1;
#endif

Descriptor native(qintptr d) { return static_cast<Descriptor>(d); }

// One datagram from a non-blocking socket: its size (more than the buffer holds when it was
// longer: then it is cut short, and dropped), -1 when none waits or the system failed. The
// sender's address goes to from.
qint64 receiveOne(qintptr d, char *buffer, qint64 size, sockaddr_storage &from)
{
    for (;;) {
#ifdef Q_OS_WIN
        int length = sizeof from;
        const int got = ::recvfrom(native(d), buffer, static_cast<int>(size), 0, reinterpret_cast<sockaddr *>(&from),
                                   &length);
        if (got == SOCKET_ERROR && ::WSAGetLastError() == WSAEMSGSIZE)
            return size + 1; // longer than the buffer: dropped
#else
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(native(d), buffer, static_cast<size_t>(size), MSG_TRUNC,
                                       reinterpret_cast<sockaddr *>(&from), &length);
#endif
        if (got >= 0)
            return got;
        if (interrupted())
            continue;
        return -1;
    }
}

void sendOne(qintptr d, const QByteArray &data, const sockaddr_storage &to)
{
    const auto *address = reinterpret_cast<const sockaddr *>(&to);
    const auto length = to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    for (;;) {
#ifdef Q_OS_WIN
        const int sent = ::sendto(native(d), data.constData(), static_cast<int>(data.size()), 0, address,
                                  static_cast<int>(length));
        if (sent != SOCKET_ERROR || !interrupted())
            return;
#else
        const ssize_t sent = ::sendto(native(d), data.constData(), static_cast<size_t>(data.size()), 0, address,
                                      static_cast<socklen_t>(length));
        if (sent >= 0 || !interrupted())
            return;
#endif
    }
}

void senderOf(const sockaddr_storage &from, QHostAddress &address, quint16 &port)
{
    if (from.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(from);
        address = QHostAddress(ntohl(in.sin_addr.s_addr));
        port = ntohs(in.sin_port);
    } else {
        address = QHostAddress(reinterpret_cast<const sockaddr *>(&from));
        port = ntohs(reinterpret_cast<const sockaddr_in6 &>(from).sin6_port);
    }
}

// A non-blocking UDP socket on the loopback; its own address goes to address.
qintptr openWakeSocket(QByteArray &address)
{
#ifdef Q_OS_WIN
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return kNoDescriptor;
    const qintptr d = static_cast<qintptr>(s);
#else
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return kNoDescriptor;
    const qintptr d = s;
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
#endif
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in.sin_port = 0;
#ifdef Q_OS_WIN
    int length = sizeof in;
#else
    socklen_t length = sizeof in;
#endif
    if (!setNonBlocking(d) || ::bind(native(d), reinterpret_cast<const sockaddr *>(&in), sizeof in) != 0
        || ::getsockname(native(d), reinterpret_cast<sockaddr *>(&in), &length) != 0) {
        closeDescriptor(d);
        return kNoDescriptor;
    }
    address = QByteArray(reinterpret_cast<const char *>(&in), sizeof in);
    return d;
}

void drainWake(qintptr d)
{
    char byte[16];
    for (;;) {
#ifdef Q_OS_WIN
        if (::recv(native(d), byte, sizeof byte, 0) == SOCKET_ERROR && !interrupted())
            return;
#else
        if (::recv(native(d), byte, sizeof byte, 0) < 0 && !interrupted())
            return;
#endif
    }
}

// Puts the calling thread before the window's thread (raised), or back beside it, where the
// system allows it. Sharing a core with the window's thread at normal priority, a datagram
// that arrives while the window lays out text waits for the end of the window's time slice
// (4 ms on a typical Linux), and a peer timing the answers sees that. Windows lets any
// program raise a thread of its own above normal. Linux grants a real-time policy only to a
// program that may have one (root, CAP_SYS_NICE, or an rtprio limit set for the user);
// elsewhere the call fails and the thread runs at normal priority.
bool setRaised(bool raised)
{
#ifdef Q_OS_WIN
    return ::SetThreadPriority(::GetCurrentThread(), raised ? THREAD_PRIORITY_HIGHEST : THREAD_PRIORITY_NORMAL) != 0;
#elif defined(Q_OS_LINUX)
    sched_param param{};
    param.sched_priority = raised ? ::sched_get_priority_min(SCHED_RR) : 0;
    return ::pthread_setschedparam(::pthread_self(), raised ? SCHED_RR : SCHED_OTHER, &param) == 0;
#else
    Q_UNUSED(raised);
    return false;
#endif
}

} // namespace

ReceiveThread::ReceiveThread(std::vector<qintptr> descriptors, qint64 maxDatagram, int round, qsizetype heldLimit,
                             Reply reply, Ready ready)
    : m_descriptors(std::move(descriptors)), m_maxDatagram(maxDatagram), m_round(round), m_heldLimit(heldLimit),
      m_reply(std::move(reply)), m_ready(std::move(ready))
{
    for (const qintptr d : m_descriptors)
        setNonBlocking(d);
    m_wake = openWakeSocket(m_wakeAddress);
    m_thread = std::thread([this] { run(); });
}

ReceiveThread::~ReceiveThread()
{
    stop();
    if (m_wake != kNoDescriptor)
        closeDescriptor(m_wake);
}

void ReceiveThread::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    wake();
    m_thread.join();
}

void ReceiveThread::wake()
{
    if (m_wake == kNoDescriptor)
        return;
    const char byte = 0;
    const auto *to = reinterpret_cast<const sockaddr *>(m_wakeAddress.constData());
#ifdef Q_OS_WIN
    ::sendto(native(m_wake), &byte, 1, 0, to, static_cast<int>(m_wakeAddress.size()));
#else
    ::sendto(native(m_wake), &byte, 1, 0, to, static_cast<socklen_t>(m_wakeAddress.size()));
#endif
}

bool ReceiveThread::takeOver(std::deque<TakenDatagram> &into)
{
    std::lock_guard lock(m_mutex);
    const bool any = !m_queue.empty();
    for (auto &datagram : m_queue)
        into.push_back(std::move(datagram));
    m_queue.clear();
    m_readyPosted = any;
    return any;
}

void ReceiveThread::roomMade()
{
    std::lock_guard lock(m_mutex);
    if (m_waitingForRoom && m_held.load() <= m_heldLimit / 2) {
        m_waitingForRoom = false;
        wake();
    }
}

bool ReceiveThread::mayTake() const
{
    return m_held.load() < m_heldLimit && !m_stop.load();
}

void ReceiveThread::flush(std::vector<TakenDatagram> &batch)
{
    if (batch.empty())
        return;
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto &datagram : batch)
            m_queue.push_back(std::move(datagram));
        post = !m_readyPosted;
        m_readyPosted = true;
    }
    batch.clear();
    if (post && m_ready)
        m_ready();
}

void ReceiveThread::run()
{
    bool raised = setRaised(true);
    const bool mayRaise = raised;
    std::vector<PollFd> fds(m_descriptors.size() + 1);
    for (size_t i = 0; i < m_descriptors.size(); ++i)
        fds[i].fd = native(m_descriptors[i]);
    fds.back().fd = native(m_wake);
    // The wake socket is watched always; without one the last entry is left out.
    const bool woken = m_wake != kNoDescriptor;
    QByteArray buffer(64 * 1024, Qt::Uninitialized); // more than UDP carries
    std::vector<TakenDatagram> batch;

    while (!m_stop.load()) {
        // Raised only while the window's thread keeps up. Once half of what the thread may
        // hold waits for it (a flood faster than the views take it), going first would only
        // take more for the window's thread to fall further behind, and keep the window
        // stalled while the flood lasts; back beside it, the two share the cores until it
        // has caught up to a quarter.
        if (mayRaise) {
            const qsizetype held = m_held.load();
            const bool behind = held >= (raised ? m_heldLimit / 2 : m_heldLimit / 4);
            if (behind == raised && setRaised(!behind))
                raised = !behind;
        }
        bool forRoom = false;
        if (!mayTake()) {
            std::lock_guard lock(m_mutex);
            if (m_stop.load())
                break;
            if (!mayTake()) {
                m_waitingForRoom = true;
                forRoom = true;
            }
        }
        for (auto &fd : fds) {
            fd.events = kReadable;
            fd.revents = 0;
        }
        int ready = 0;
        if (forRoom) {
            // Waiting for room, only the wake-up counts: the sockets may well hold datagrams.
            if (woken)
                ready = pollFds(&fds.back(), 1, kWaitMs);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMsUnwoken));
        } else {
            ready = pollFds(fds.data(), woken ? fds.size() : fds.size() - 1, woken ? kWaitMs : kWaitMsUnwoken);
        }
        if (ready < 0 && !interrupted())
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMsUnwoken)); // never a busy loop
        if (woken && fds.back().revents != 0)
            drainWake(m_wake);
        if (forRoom || ready <= 0)
            continue;

        for (size_t i = 0; i < m_descriptors.size() && !m_stop.load(); ++i) {
            if (fds[i].revents == 0)
                continue;
            for (int n = 0; n < m_round && mayTake(); ++n) {
                sockaddr_storage from{};
                const qint64 got = receiveOne(m_descriptors[i], buffer.data(), buffer.size(), from);
                if (got < 0)
                    break; // none waits, or the system failed this socket for now
                if (got > m_maxDatagram)
                    continue; // dropped whole, never shown cut short
                TakenDatagram datagram;
                datagram.data = QByteArray(buffer.constData(), got);
                datagram.socket = static_cast<int>(i);
                senderOf(from, datagram.peerAddress, datagram.peerPort);
                // Counted before it is answered: whoever has the answer may count on the
                // datagram being on its way to the views.
                m_held.fetch_add(costOf(datagram));
                try {
                    if (m_reply)
                        sendOne(m_descriptors[i], m_reply(datagram.data), from);
                } catch (...) {
                    // A reply that cannot be built is dropped, as a failed send is.
                }
                batch.push_back(std::move(datagram));
            }
            flush(batch);
        }
    }
    flush(batch);
}
