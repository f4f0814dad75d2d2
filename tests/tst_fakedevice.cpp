// The fake device as a command-line tool: its help, its one-line errors with status 2, the
// address and port it really listens on, a log that shows each datagram at once wherever
// it goes, and a clean stop on Ctrl+C and SIGTERM. Everything on the loopback.
#include "LogEscape.h"
#include "NetTest.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <signal.h>

namespace {

const QByteArray kRecord = "<1788#1789#C0.A8.77.1#C0.A8.77.8D#C0.A8.77.F0#FF.FF.FF.0#00-AC-6E-24-18-02>";

QByteArrayList lines(const QByteArray &text)
{
    QByteArrayList result = text.split('\n');
    if (!result.isEmpty() && result.constLast().isEmpty())
        result.removeLast();
    return result;
}

// A port on the loopback nobody holds right now.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

class FakeDeviceTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QByteArray m_stderr; // what the device under test said on standard error

    // Starts the device and waits until it says where it listens.
    void start(QProcess &device, const QStringList &arguments)
    {
        m_stderr.clear();
        connect(&device, &QProcess::readyReadStandardError, this,
                [this, &device] { m_stderr += device.readAllStandardError(); });
        device.start(qEnvironmentVariable("FAKEDEVICE"), arguments);
        QVERIFY(device.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(device.state() != QProcess::Running || m_stderr.contains("listening on"), 10000);
        QVERIFY2(device.state() == QProcess::Running, m_stderr.constData());
    }

private slots:
    void initTestCase() { REQUIRE_ISOLATED_NAMESPACE(); }

    void helpListsEveryOptionWithItsDefault_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("defaultValue");
        QTest::newRow("listen") << "--listen" << "0.0.0.0:4000";
        QTest::newRow("reply-port") << "--reply-port" << "8090";
        QTest::newRow("record") << "--record" << QString::fromLatin1(kRecord);
        QTest::newRow("log") << "--log" << "standard output";
        QTest::newRow("virtual-cable") << "--virtual-cable" << "off";
    }
    void helpListsEveryOptionWithItsDefault()
    {
        QFETCH(QString, option);
        QFETCH(QString, defaultValue);
        QProcess device;
        device.start(qEnvironmentVariable("FAKEDEVICE"), {"--help"});
        QVERIFY(device.waitForFinished());
        QCOMPARE(device.exitCode(), 0);
        const QString help = QString::fromLocal8Bit(device.readAllStandardOutput());

        // Every option the tool has, and no other, is described.
        QStringList listed;
        for (const QRegularExpressionMatch &m : QRegularExpression("^  (?:-\\w, )?(--[\\w-]+)", QRegularExpression::MultilineOption)
                                                    .globalMatch(help))
            listed << m.captured(1);
        QCOMPARE(listed, (QStringList{"--help", "--help-all", "--version", "--listen", "--reply-port", "--record", "--log",
                                      "--virtual-cable"}));

        // The option's own description, its wrapped lines joined, names its default.
        const qsizetype from = help.indexOf(QRegularExpression("^  " + QRegularExpression::escape(option) + "\\b",
                                                               QRegularExpression::MultilineOption));
        QVERIFY(from >= 0);
        qsizetype to = help.indexOf(QRegularExpression("^  -", QRegularExpression::MultilineOption), from + 1);
        QString description = help.mid(from, to < 0 ? -1 : to - from);
        description.remove(QRegularExpression("\\s"));
        QVERIFY2(description.contains("(default:" + QString(defaultValue).remove(' ') + ")"), qPrintable(description));
    }

    void rejectsWithOneLineAndStatus2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // a pattern for the one line after "fakedevice: "
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'\\. See --help\\.";
        QTest::newRow("missing value") << QStringList{"--listen"} << "Missing value after '--listen'\\. See --help\\.";
        QTest::newRow("stray argument") << QStringList{"extra"} << "unexpected argument 'extra'\\. See --help\\.";
        const QString range = "--listen: the port must be a number from 1 to 65535, not '%1'";
        QTest::newRow("port 0") << QStringList{"--listen", "127.0.0.1:0"} << range.arg("0");
        QTest::newRow("port 65536") << QStringList{"--listen", "127.0.0.1:65536"} << range.arg("65536");
        QTest::newRow("port 99999") << QStringList{"--listen", "127.0.0.1:99999"} << range.arg("99999");
        QTest::newRow("port 4000000") << QStringList{"--listen", "127.0.0.1:4000000"} << range.arg("4000000");
        QTest::newRow("port -1") << QStringList{"--listen", "127.0.0.1:-1"} << range.arg("-1");
        QTest::newRow("port +80") << QStringList{"--listen", "127.0.0.1:+80"} << range.arg("\\+80");
        QTest::newRow("port name") << QStringList{"--listen", "127.0.0.1:http"} << range.arg("http");
        QTest::newRow("port empty") << QStringList{"--listen", "127.0.0.1:"} << range.arg("");
        QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << "--listen: expected HOST:PORT, not '127\\.0\\.0\\.1'";
        QTest::newRow("reply port 0") << QStringList{"--reply-port", "0"}
                                      << "--reply-port: the port must be a number from 1 to 65535, not '0'";
        QTest::newRow("reply port 70000") << QStringList{"--reply-port", "70000"}
                                          << "--reply-port: the port must be a number from 1 to 65535, not '70000'";
        QTest::newRow("unknown host") << QStringList{"--listen", "no-such-host.invalid:4000"}
                                      << "--listen: cannot resolve 'no-such-host\\.invalid': \\S.*";
        QTest::newRow("log folder missing") << QStringList{"--log", "/nonexistent-folder/device.log"}
                                            << "--log: cannot open '/nonexistent-folder/device\\.log': \\S.*";
        QTest::newRow("cable elsewhere") << QStringList{"--virtual-cable", "--listen", "10.1.1.1:4000"}
                                         << "--virtual-cable: the device listens at 192\\.168\\.1\\.1; .*";
    }
    void rejectsWithOneLineAndStatus2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess device;
        device.start(qEnvironmentVariable("FAKEDEVICE"), arguments);
        QVERIFY(device.waitForFinished(10000));
        QCOMPARE(device.exitStatus(), QProcess::NormalExit);
        QCOMPARE(device.exitCode(), 2);
        QCOMPARE(device.readAllStandardOutput(), QByteArray());
        const QString error = QString::fromLocal8Bit(device.readAllStandardError());
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern("fakedevice: " + message + "\n"))
                     .match(error)
                     .hasMatch(),
                 qPrintable(error));
    }

    void rejectsAPortInUse()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        const QString where = QString("127.0.0.1:%1").arg(holder.localPort());
        QProcess device;
        device.start(qEnvironmentVariable("FAKEDEVICE"), {"--listen", where});
        QVERIFY(device.waitForFinished());
        QCOMPARE(device.exitCode(), 2);
        const QString error = QString::fromLocal8Bit(device.readAllStandardError());
        QVERIFY2(error.startsWith("fakedevice: cannot listen on " + where + ": ") && error.contains("in use")
                     && error.count('\n') == 1 && error.endsWith('\n'),
                 qPrintable(error));
    }

    // The device answers GO from the address and port it was given, a name resolved first,
    // and keeps the last record written to it.
    void listensWhereAsked_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("shown");
        QTest::newRow("address") << "127.0.0.1" << "";
        QTest::newRow("host name") << "localhost" << " (localhost)";
    }
    void listensWhereAsked()
    {
        QFETCH(QString, host);
        QFETCH(QString, shown);
        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress::LocalHost, 0));
        const quint16 port = freePort();
        QProcess device;
        start(device, {"--listen", QString("%1:%2").arg(host).arg(port), "--reply-port", QString::number(pc.localPort())});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_stderr, QString("fakedevice: listening on 127.0.0.1:%1%2, replying to port %3\n")
                               .arg(port)
                               .arg(shown)
                               .arg(pc.localPort())
                               .toLocal8Bit());

        const auto ask = [&] {
            pc.writeDatagram("GO", QHostAddress::LocalHost, port);
            QTRY_VERIFY_WITH_TIMEOUT(pc.hasPendingDatagrams(), 5000);
        };
        ask();
        QNetworkDatagram reply = pc.receiveDatagram();
        QCOMPARE(reply.data(), kRecord);
        QCOMPARE(reply.senderAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(reply.senderPort(), port);

        const QByteArray written = "<1#2#C0.A8.1.1#C0.A8.1.2#C0.A8.1.3#FF.0.0.0#00-11-22-33-44-55>";
        pc.writeDatagram(written, QHostAddress::LocalHost, port);
        ask();
        QCOMPARE(pc.receiveDatagram().data(), written);
        device.terminate();
        QVERIFY(device.waitForFinished());
    }

    // Each datagram is in the log, as a whole line, while the device still runs.
    void logsEachDatagramAtOnce_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("pipe") << false;
        QTest::newRow("file") << true;
    }
    void logsEachDatagramAtOnce()
    {
        QFETCH(bool, toFile);
        const QString path = dir.filePath(QString("log-%1").arg(QTest::currentDataTag()));
        if (toFile) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier line\n");
        }
        QByteArray piped;
        const auto logged = [&] {
            if (!toFile)
                return piped;
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        QUdpSocket pc;
        QVERIFY(pc.bind(QHostAddress::LocalHost, 0));
        const quint16 port = freePort();
        QProcess device;
        connect(&device, &QProcess::readyReadStandardOutput, this, [&] { piped += device.readAllStandardOutput(); });
        QStringList arguments{"--listen", QString("127.0.0.1:%1").arg(port), "--reply-port", QString::number(freePort())};
        if (toFile)
            arguments << "--log" << path;
        start(device, arguments);
        if (QTest::currentTestFailed())
            return;

        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            everyByte += char(b);
        const QList<QPair<QByteArray, QByteArray>> sent = {
            {"GO", "GO"},
            {"a\\b\x01\xff", "a\\x5cb\\x01\\xff"},
            {"", ""},
            {"line\r\nbreak", "line\\x0d\\x0abreak"},
            {everyByte, {}},
        };
        const QByteArray sender = QString("127.0.0.1:%1 ").arg(pc.localPort()).toLatin1();
        const int before = toFile ? 1 : 0;
        for (int i = 0; i < sent.size(); ++i) {
            pc.writeDatagram(sent[i].first, QHostAddress::LocalHost, port);
            QTRY_COMPARE_WITH_TIMEOUT(lines(logged()).size(), before + i + 1, 5000);
            QVERIFY(logged().endsWith('\n'));
            const QByteArray line = lines(logged()).constLast();
            QVERIFY2(line.startsWith(sender), line.constData());
            const QByteArray escaped = line.mid(sender.size());
            if (!sent[i].second.isNull() || sent[i].first.isEmpty())
                QCOMPARE(escaped, sent[i].second);
            for (const char c : escaped)
                QVERIFY(c >= 0x20 && c < 0x7f);
            QCOMPARE(unescapeFromLog(escaped), sent[i].first);
        }
        QCOMPARE(device.state(), QProcess::Running);
        if (toFile)
            QVERIFY(logged().startsWith("earlier line\n"));
        device.terminate();
        QVERIFY(device.waitForFinished());
    }

    void stopsCleanlyOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("Ctrl+C") << int(SIGINT) << QByteArray("SIGINT");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("SIGTERM");
    }
    void stopsCleanlyOnSignal()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        QProcess device;
        start(device, {"--listen", QString("127.0.0.1:%1").arg(freePort())});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(::kill(pid_t(device.processId()), signal) == 0);
        QVERIFY(device.waitForFinished());
        m_stderr += device.readAllStandardError();
        QCOMPARE(device.exitStatus(), QProcess::NormalExit);
        QCOMPARE(device.exitCode(), 0);
        QVERIFY2(m_stderr.endsWith("fakedevice: stopped by " + name + "\n"), m_stderr.constData());
    }
};

QTEST_MAIN(FakeDeviceTest)
#include "tst_fakedevice.moc"
