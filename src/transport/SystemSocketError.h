// The system's own reason for a failed socket call, where Qt's error enum is coarser (every
// failed send is a "network error" to Qt on Windows), in the Winsock numbering and wording
// of the other socket texts: WSAGetLastError() on Windows, errno elsewhere.
#pragma once

#include "transport/SocketError.h"

#include <optional>

namespace socketerror {

// Forgets this thread's last system error, before a socket call whose failure is read.
void clearSystemError();
// This thread's last system error, when it is one the socket texts have words for.
std::optional<Code> lastSystemError();

} // namespace socketerror
