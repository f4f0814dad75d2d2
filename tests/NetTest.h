// For tests that put packets on the wire: they run only inside the test runner's isolated
// network namespace, and start peers in its second namespace ("dev").
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Under Wine, Windows' sockets are Linux's underneath, and a few of their answers differ
// from a real Windows': a test that meets one says which and skips it there only.
inline bool underWine()
{
#ifdef Q_OS_WIN
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

inline bool inIsolatedNamespace()
{
    if (qEnvironmentVariable("TEST_NETNS") != QLatin1String("1"))
        return false;
#ifdef Q_OS_WIN
    // Under Wine a Windows program cannot see Linux's namespace files. The runner that
    // starts Wine (scripts/wine-tests.sh) checks its own namespace, refuses to start outside
    // an isolated one, and says so here; it also runs the relay that starts the peers.
    return qEnvironmentVariable("TEST_NETNS_CHECKED_BY_RUNNER") == QLatin1String("1")
           && !qEnvironmentVariable("TEST_DEV_NETNS").isEmpty()
           && !qEnvironmentVariable("TEST_PEER_RELAY_PORT").isEmpty();
#else
    // Not the namespace the runner was started in (nor the first process's, where readable),
    // and the runner's dev namespace is there to talk to.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net"));
    const QString init = QFile::symLinkTarget(QStringLiteral("/proc/1/ns/net"));
    const QString host = qEnvironmentVariable("TEST_HOST_NETNS");
    return !self.isEmpty() && !host.isEmpty() && !self.endsWith(host) && self != init
           && !qEnvironmentVariable("TEST_DEV_NETNS").isEmpty();
#endif
}

#define REQUIRE_ISOLATED_NAMESPACE()                                                          \
    do {                                                                                     \
        if (!inIsolatedNamespace())                                                          \
            QFAIL("this test sends packets: run it through scripts/run-tests.sh (make test)"); \
    } while (0)

// Starts a peer program (a Linux one: the fake device, the fake TCP peer) inside the dev
// namespace, where the device's and peers' addresses live, or on this side of the wire.
inline void startPeer(QProcess &process, const QString &program, const QStringList &arguments, bool inDev)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_WIN
    // Wine starts no Linux program with pipes of its own: the launcher beside the tests
    // has the runner's relay start it, and carries its standard input and output.
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/peerexec.exe"),
                  QStringList{inDev ? QStringLiteral("dev") : QStringLiteral("here"), program} + arguments);
#else
    if (inDev)
        process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                        qEnvironmentVariable("TEST_DEV_NETNS"), program} + arguments);
    else
        process.start(program, arguments);
#endif
}

inline void startInDev(QProcess &process, const QString &program, const QStringList &arguments)
{
    startPeer(process, program, arguments, true);
}
