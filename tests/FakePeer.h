// Drives the scriptable TCP peer (tools/fakepeer): started in the dev namespace for the
// program's default destination, or here on loopback.
#pragma once

#include "NetTest.h"

#include <QDeadlineTimer>
#include <QProcess>

struct FakePeer {
    QProcess process;
    QByteArrayList lines;

    bool start(const QString &listen, bool inDev)
    {
        startPeer(process, qEnvironmentVariable("FAKEPEER"), {"--listen", listen}, inDev);
        // Its start takes as long as the machine's load makes it (under Wine through
        // peerexec.exe and the runner's relay): a limit far above any start seen.
        return process.waitForStarted() && waitFor("listening", 60000);
    }
    ~FakePeer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    void poll()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForReadyRead(10);
        while (process.canReadLine())
            lines << process.readLine().trimmed();
    }
    // Waits until a line starting with the prefix has come; keeps the window's events going.
    bool waitFor(const QByteArray &prefix, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            const bool ended = process.state() == QProcess::NotRunning;
            poll();
            for (const QByteArray &line : lines)
                if (line.startsWith(prefix))
                    return true;
            if (ended) // and everything it wrote has been read
                return false;
        }
        return false;
    }
    QByteArray received()
    {
        QByteArray all;
        for (const QByteArray &line : lines)
            if (line.startsWith("data "))
                all += line.mid(5);
        return all;
    }
    int count(const QByteArray &prefix) const
    {
        int n = 0;
        for (const QByteArray &line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    void command(const QByteArray &text) { process.write(text + '\n'); }
};
