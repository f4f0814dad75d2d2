#include "transport/SystemSocketError.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <winsock2.h>
#define SYSTEM_ERROR(winsock, posix) winsock
#else
#include <cerrno>
#define SYSTEM_ERROR(winsock, posix) posix
#endif

namespace socketerror {

namespace {

struct Known {
    int system; // this system's number for it
    Code code;
};

// Only what a socket call of this program can meet. Where Linux has a number of its own
// for a failure, it reads as Windows says the same failure.
constexpr Known kKnown[] = {
    {SYSTEM_ERROR(WSAEACCES, EACCES), kAccessDenied},
    // A firewall rule that drops the datagram on its way out.
    {SYSTEM_ERROR(WSAEACCES, EPERM), kAccessDenied},
    {SYSTEM_ERROR(WSAEWOULDBLOCK, EAGAIN), {10035, "Resource temporarily unavailable."}},
    {SYSTEM_ERROR(WSAEMSGSIZE, EMSGSIZE), {10040, "Message too long."}},
    {SYSTEM_ERROR(WSAEADDRINUSE, EADDRINUSE), {10048, "Address already in use."}},
    {SYSTEM_ERROR(WSAEADDRNOTAVAIL, EADDRNOTAVAIL), kAddressNotAvailable},
    // A send to port 0: Linux calls it an invalid argument, Windows an unavailable address.
    {SYSTEM_ERROR(WSAEADDRNOTAVAIL, EINVAL), kAddressNotAvailable},
    {SYSTEM_ERROR(WSAEDESTADDRREQ, EDESTADDRREQ), {10039, "Destination address required."}},
    {SYSTEM_ERROR(WSAENETDOWN, ENETDOWN), {10050, "Network is down."}},
    {SYSTEM_ERROR(WSAENETUNREACH, ENETUNREACH), {10051, "Network is unreachable."}},
    {SYSTEM_ERROR(WSAENETRESET, ENETRESET), {10052, "Net dropped connection or reset."}},
    {SYSTEM_ERROR(WSAECONNRESET, ECONNRESET), {10054, "Connection reset by peer."}},
    {SYSTEM_ERROR(WSAENOBUFS, ENOBUFS), {10055, "No buffer space available."}},
    {SYSTEM_ERROR(WSAENOBUFS, ENOMEM), {10055, "No buffer space available."}},
    {SYSTEM_ERROR(WSAETIMEDOUT, ETIMEDOUT), {10060, "Connection timed out."}},
    {SYSTEM_ERROR(WSAECONNREFUSED, ECONNREFUSED), {10061, "Connection refused."}},
    {SYSTEM_ERROR(WSAEHOSTDOWN, EHOSTDOWN), {10064, "Host is down."}},
    {SYSTEM_ERROR(WSAEHOSTUNREACH, EHOSTUNREACH), {10065, "No route to host."}},
};

} // namespace

void clearSystemError()
{
#ifdef Q_OS_WIN
    ::WSASetLastError(0);
#else
    errno = 0;
#endif
}

std::optional<Code> lastSystemError()
{
#ifdef Q_OS_WIN
    const int error = ::WSAGetLastError();
#else
    const int error = errno;
#endif
    for (const Known &known : kKnown) {
        if (error != 0 && known.system == error)
            return known.code;
    }
    return std::nullopt;
}

} // namespace socketerror
