// A virtual cable for trying the whole cycle on one Linux machine: the fake device runs in
// a network namespace of its own at the device's default address, joined by a veth pair to
// this host at the PC's default address. Needs root; nothing of it outlives the device.
#pragma once

#include <QString>
#include <QStringList>

namespace virtualcable {

inline constexpr char kSubnet[] = "192.168.1.0/24";
inline constexpr char kDeviceAddress[] = "192.168.1.1";
inline constexpr char kHostAddress[] = "192.168.1.2";
inline constexpr int kPrefixLength = 24;
inline constexpr char kHostEnd[] = "fakedev0"; // this host's end of the cable
inline constexpr char kDeviceEnd[] = "eth0";   // the device's end, inside its namespace

// Why the cable may not be laid here (not Linux, not root, the subnet already in use on
// this host, the cable already there), or an empty text when it may.
QString refusal();

// Lays the cable, runs the program with the arguments inside the device's namespace until
// it exits, then removes the cable. SIGINT, SIGTERM and SIGHUP are passed on to the device.
// Reports progress and failures on standard error. Returns the device's exit status, or 2
// when the cable cannot be laid.
int run(const QString &program, const QStringList &arguments);

} // namespace virtualcable
