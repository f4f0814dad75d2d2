// The fake device's virtual cable: the whole cycle with every field of the window at its
// default, the cable gone after every way of stopping, and its refusals. CTest starts this
// program in a network namespace of its own (unshare --net) holding nothing but the
// loopback, so the cable's host end is laid here; refusals get fresh namespaces of theirs.
#include "ConfigCycle.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

QStringList interfaceNames()
{
    QStringList names;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
        names << iface.name();
    names.sort();
    return names;
}

// The addresses of one interface as "ip/prefix".
QStringList addressesOf(const QString &name)
{
    QStringList result;
    for (const QNetworkAddressEntry &entry : QNetworkInterface::interfaceFromName(name).addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            result << QString("%1/%2").arg(entry.ip().toString()).arg(entry.prefixLength());
    }
    return result;
}

// An address of another private network on this host does not stop the cable.
const char kOtherNetwork[] = "192.168.2.5/24";

} // namespace

class VirtualCableTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray m_stderr;

    void startCable(QProcess &cable, const QStringList &arguments)
    {
        m_stderr.clear();
        connect(&cable, &QProcess::readyReadStandardError, this, [this, &cable] { m_stderr += cable.readAllStandardError(); });
        cable.start(qEnvironmentVariable("FAKEDEVICE"), QStringList{"--virtual-cable"} + arguments);
        QVERIFY(cable.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(cable.state() != QProcess::Running || m_stderr.contains("listening on"), 15000);
        QVERIFY2(cable.state() == QProcess::Running, m_stderr.constData());
        QCOMPARE(addressesOf("fakedev0"), QStringList{"192.168.1.2/24"});
    }

    // Nothing of the cable is left: this namespace is as initTestCase left it.
    void verifyCableGone()
    {
        QTRY_COMPARE_WITH_TIMEOUT(interfaceNames(), QStringList{"lo"}, 10000);
        QCOMPARE(addressesOf("lo"), (QStringList{"127.0.0.1/8", kOtherNetwork}));
    }

private slots:
    void initTestCase()
    {
        // Only ever in a namespace made for this run: it lays interfaces and addresses.
        QVERIFY2(::geteuid() == 0, "the virtual cable needs root");
        QVERIFY2(interfaceNames() == QStringList{"lo"},
                 "this test lays a virtual cable: run it through CTest, which starts it in a namespace of its own");
        const QString self = QFile::symLinkTarget("/proc/self/ns/net");
        QVERIFY(!self.isEmpty() && self != QFile::symLinkTarget("/proc/1/ns/net"));
        QVERIFY(!qEnvironmentVariable("TEST_HOST_NETNS").isEmpty() && !self.endsWith(qEnvironmentVariable("TEST_HOST_NETNS")));
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up"}), 0);
        QCOMPARE(QProcess::execute("ip", {"addr", "add", kOtherNetwork, "dev", "lo"}), 0);
    }

    void wholeCycleWithDefaults()
    {
        const QString log = dir.filePath("cycle.log");
        QProcess cable;
        startCable(cable, {"--log", log});
        if (QTest::currentTestFailed())
            return;

        WindowFixture w;
        runConfigCycle(w, log);
        w.destroy();
        if (QTest::currentTestFailed())
            return;

        // The records as the window sent them, byte for byte, one line each.
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArrayList lines = file.readAll().split('\n');
        const QRegularExpression sender("^192\\.168\\.1\\.2:\\d+ ");
        QByteArrayList payloads;
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            const QRegularExpressionMatch m = sender.match(QString::fromLatin1(line));
            QVERIFY2(m.hasMatch(), line.constData());
            payloads << line.mid(m.capturedLength());
        }
        QCOMPARE(payloads.constFirst(), QByteArray("GO"));
        QCOMPARE(payloads.mid(payloads.size() - 2),
                 (QByteArrayList{"<1788#1789#C0.A8.77.01#C0.A8.77.8D#C0.A8.77.F0#FF.FF.FF.00#00-AC-6E-24-18-02>",
                                 "USTTIME<26*12*11*05*09*08*07>"}));

        QVERIFY(::kill(pid_t(cable.processId()), SIGINT) == 0);
        QVERIFY(cable.waitForFinished());
        QCOMPARE(cable.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cable.exitCode(), 0);
        verifyCableGone();
    }

    void removedHoweverStopped_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("clean"); // the device stops itself with status 0
        QTest::newRow("Ctrl+C") << int(SIGINT) << true;
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("hang-up") << int(SIGHUP) << false;
        QTest::newRow("killed") << int(SIGKILL) << false; // the kernel takes the device and its namespace down
    }
    void removedHoweverStopped()
    {
        QFETCH(int, signal);
        QFETCH(bool, clean);
        QProcess cable;
        startCable(cable, {});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(::kill(pid_t(cable.processId()), signal) == 0);
        QVERIFY(cable.waitForFinished());
        if (clean) {
            QCOMPARE(cable.exitStatus(), QProcess::NormalExit);
            QCOMPARE(cable.exitCode(), 0);
            QVERIFY2(m_stderr.endsWith("fakedevice: virtual cable removed\n"), m_stderr.constData());
        }
        verifyCableGone();
    }

    // Each refusal in a fresh namespace of its own, set up as the row says; the namespace
    // is the same afterwards.
    void refuses_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("prefix"); // what the device is started under
        QTest::addColumn<QString>("reason");
        QTest::newRow("address in the subnet") << "ip addr add 192.168.1.77/24 dev lo" << ""
                                               << "this host already has 192.168.1.77/24 on lo, overlapping 192.168.1.0/24";
        QTest::newRow("the PC's address alone") << "ip addr add 192.168.1.2/32 dev lo" << ""
                                                << "this host already has 192.168.1.2/32 on lo, overlapping 192.168.1.0/24";
        QTest::newRow("wider network") << "ip addr add 192.168.0.9/16 dev lo" << ""
                                       << "this host already has 192.168.0.9/16 on lo, overlapping 192.168.1.0/24";
        QTest::newRow("route into the subnet")
            << "ip link set lo up && ip route add 192.168.1.128/25 dev lo" << ""
            << "this host already has a route to 192.168.1.128/25 on lo, overlapping 192.168.1.0/24";
        QTest::newRow("route over the subnet")
            << "ip link set lo up && ip route add 192.168.0.0/16 dev lo" << ""
            << "this host already has a route to 192.168.0.0/16 on lo, overlapping 192.168.1.0/24";
        QTest::newRow("cable already laid") << "ip link add fakedev0 type veth peer name other0" << ""
                                            << "the interface fakedev0 already exists \\(another virtual cable\\?\\)";
        QTest::newRow("not root") << "true" << "setpriv --reuid=65534 --regid=65534 --clear-groups"
                                  << "it needs root, to make a network namespace and a veth pair";
    }
    void refuses()
    {
        QFETCH(QString, setup);
        QFETCH(QString, prefix);
        QFETCH(QString, reason);
        const QString script = QString("state() { ip -o link show | cut -d' ' -f2; ip -o -4 addr show; ip -4 route show; }; "
                                       "%1 || exit 99; before=$(state); %2 \"$0\" --virtual-cable; status=$?; "
                                       "[ \"$before\" = \"$(state)\" ] || echo changed; exit $status")
                                   .arg(setup, prefix);
        QProcess shell;
        shell.start("unshare", {"--net", "--", "sh", "-c", script, qEnvironmentVariable("FAKEDEVICE")});
        QVERIFY(shell.waitForFinished(30000));
        const QString error = QString::fromLocal8Bit(shell.readAllStandardError());
        QCOMPARE(shell.readAllStandardOutput(), QByteArray());
        QCOMPARE(shell.exitCode(), 2);
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern("fakedevice: refusing the virtual cable: " + reason + "\n"))
                     .match(error)
                     .hasMatch(),
                 qPrintable(error));
    }
};

QTEST_MAIN(VirtualCableTest)
#include "tst_virtualcable.moc"
