// Starts the fake device in the dev namespace and reads its datagram log: one line per
// datagram, "<ip>:<port> <escaped>".
#pragma once

#include "LogEscape.h"
#include "NetTest.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QtTest>

struct LoggedDatagram {
    QByteArray sender;  // "ip:port"
    QByteArray payload; // unescaped
};

inline QList<LoggedDatagram> readDeviceLog(const QString &path)
{
    QList<LoggedDatagram> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype space = line.indexOf(' ');
        result.append({line.left(space), unescapeFromLog(line.mid(space + 1))});
    }
    return result;
}

// Starts the fake device listening at HOST:PORT in the dev namespace, logging into a new file,
// and waits until it listens: it creates the file once its socket is bound. A datagram sent
// before that is lost, and the start takes as long as the machine's load makes it (under Wine
// through peerexec.exe and the runner's relay), so the wait is for the file, up to a limit
// far above any start seen. False if the device ended or never listened.
inline bool startDevice(QProcess &device, const QString &listen, const QString &log)
{
    QFile::remove(log);
    startInDev(device, qEnvironmentVariable("FAKEDEVICE"), {"--listen", listen, "--log", log});
    if (!device.waitForStarted())
        return false;
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(log)) {
        if (device.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}
