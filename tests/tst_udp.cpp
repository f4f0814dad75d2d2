// The UDP client and the listener on the wire, inside the isolated namespace: the client's
// destination and its errors, the listener's bindings, its echo and what it shows.
#include "DeviceLog.h"
#include "NetTest.h"
#include "WindowFixture.h"

#include "ReceivedViews.h"
#include "platform/AppError.h"
#include "transport/UdpClient.h"
#include "transport/UdpListener.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// A peer on this side of the wire, bound to one of the window's own addresses.
// The window the peers talk to. Its answers go out before it shows what it answered: a peer
// that has its answers waits until the window has shown those datagrams too.
const WindowFixture *g_window = nullptr;

struct Peer {
    QUdpSocket socket;
    explicit Peer(const char *address = "127.0.0.1", quint16 port = 0)
    {
        QVERIFY(socket.bind(QHostAddress(QString::fromLatin1(address)), port));
        // Room for the echoes of a whole burst, which come back before the test reads any.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    }
    QList<QNetworkDatagram> received;
    bool waitFor(int count, int ms = 3000)
    {
        QDeadlineTimer deadline(ms);
        auto settled = [] { return !g_window || !g_window->form || g_window->listenerSettled(); };
        while ((received.size() < count || !settled()) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (socket.hasPendingDatagrams())
                received << socket.receiveDatagram();
        }
        return received.size() >= count && settled();
    }
    // Drains for a while: nothing more must arrive.
    int settle(int ms = 300)
    {
        waitFor(1 << 30, ms);
        return received.size();
    }
};

// A peer flooding the listener from a thread of its own with numbered datagrams ("seq N"),
// reading the answers as they come, until it is told to stop.
struct Flood {
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0}; // numbers handed to the system so far (a send may fail)
    QList<int> answered; // the numbers answered, as they came; read after finish()
    std::thread thread;

    explicit Flood(quint16 port)
    {
        thread = std::thread([this, port] {
            QUdpSocket socket;
            if (!socket.bind(QHostAddress::LocalHost, 0))
                return;
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
            auto drain = [&] {
                while (socket.hasPendingDatagrams()) {
                    const QByteArray answer = socket.receiveDatagram().data();
                    const qsizetype at = answer.indexOf("\"seq ");
                    answered << (at < 0 ? -1 : answer.mid(at + 5).chopped(1).toInt());
                }
            };
            while (!stop.load()) {
                // Counted before it goes: whoever reads the count knows every number sent so far.
                socket.writeDatagram("seq " + QByteArray::number(sent++), QHostAddress::LocalHost, port);
                drain();
            }
            // Answers still on their way.
            QDeadlineTimer quiet(200);
            while (!quiet.hasExpired()) {
                drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void finish()
    {
        stop.store(true);
        thread.join();
    }
};

QString lastLine(QPlainTextEdit *memo) { return memo->document()->lastBlock().text(); }

} // namespace

class UdpTest : public QObject
{
    Q_OBJECT
    WindowFixture w;
    QTemporaryDir logs;

    void startWindow()
    {
        w.platform = FakePlatform();
        w.platform.hostName = "pc";
        w.platform.addresses = {"192.168.1.2", "127.0.0.1"};
        w.create();
        g_window = &w;
    }
    void receptionOn()
    {
        w.ui().CheckBox1->click();
        QVERIFY(w.ui().CheckBox1->isChecked());
        QCOMPARE(w.platform.errors, QStringList());
        QVERIFY(w.form->UDPServer->isActive());
    }

private slots:
    void initTestCase() { REQUIRE_ISOLATED_NAMESPACE(); }
    void init() { startWindow(); }
    void cleanup() { w.destroy(); }

    void receptionOpensBothBindingsAndEchoesFromTheReceivingPort()
    {
        receptionOn();
        const auto &bindings = w.form->UDPServer->bindings();
        QCOMPARE(bindings.size(), size_t(2));
        QCOMPARE(bindings[0]->IP, QByteArray("192.168.1.2"));
        QCOMPARE(bindings[0]->Port, 8090);
        QCOMPARE(bindings[1]->IP, QByteArray());
        QCOMPARE(bindings[1]->Port, 6022);

        Peer peer("192.168.1.2");
        for (quint16 port : {quint16(8090), quint16(6022)}) {
            peer.received.clear();
            peer.socket.writeDatagram("abc", QHostAddress("192.168.1.2"), port);
            QVERIFY(peer.waitFor(1));
            QCOMPARE(peer.received[0].data(), QByteArray("Replied from pc to \"abc\""));
            QCOMPARE(peer.received[0].senderPort(), int(port));
            QCOMPARE(w.ui().Memo1->toPlainText(), QString("abc"));
            QCOMPARE(lastLine(w.ui().Memo2), QString("abc"));
        }
    }

    void payloadsShownAndAnswered_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("memo1");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("CR LF inside") << QByteArray("one\r\ntwo") << QString("one\ntwo");
        // The views stop at a zero byte; the reply carries every byte.
        QTest::newRow("zero byte") << QByteArray("ab\0cd", 5) << QString("ab");
        QTest::newRow("cp1251 letters") << QByteArray("\xC4\xE0", 2) << QString("Да");
        QTest::newRow("8192 bytes") << QByteArray(8192, 'x') << QString(8192, 'x');
    }
    void payloadsShownAndAnswered()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, memo1);
        receptionOn();
        Peer peer;
        peer.socket.writeDatagram(payload, QHostAddress("127.0.0.1"), 6022);
        QVERIFY(peer.waitFor(1));
        QCOMPARE(peer.received[0].data(), "Replied from pc to \"" + payload + "\"");
        QCOMPARE(w.ui().Memo1->toPlainText(), memo1);
        QVERIFY(w.ui().Memo2->toPlainText().endsWith("\n" + memo1));
    }

    void longerThanTheBufferIsDroppedWhole()
    {
        receptionOn();
        Peer peer;
        peer.socket.writeDatagram(QByteArray(8193, 'y'), QHostAddress("127.0.0.1"), 6022);
        peer.socket.writeDatagram("next", QHostAddress("127.0.0.1"), 6022);
        QVERIFY(peer.waitFor(1));
        QCOMPARE(peer.settle(), 1);
        QCOMPARE(peer.received[0].data(), QByteArray("Replied from pc to \"next\""));
        QVERIFY(!w.ui().Memo2->toPlainText().contains('y'));
    }

    void programmingModeDecodesEveryDatagram()
    {
        w.programmingMode(true);
        receptionOn();
        Peer peer;
        peer.socket.writeDatagram("<1788#1789#C0.A8.77.1#C0.A8.77.8D#C0.A8.77.F0#FF.FF.FF.0#00-AC-6E-24-18-02>",
                                  QHostAddress("127.0.0.1"), 6022);
        QVERIFY(peer.waitFor(1));
        QCOMPARE(w.ui().Edit8->text(), QString("192.168.119.141"));
        QCOMPARE(w.platform.beeps, 1);
    }

    void aBurstIsShownWholeAndDecodedDatagramByDatagram()
    {
        w.programmingMode(true);
        receptionOn();
        Peer peer;
        // One burst, sent while the window's thread is busy here: more than one read batch
        // waits in the socket, so the views take a full batch and then the rest.
        const int count = UdpListener::kReadBatch + 44;
        for (int i = 0; i < count; ++i) {
            const QByteArray payload = i == count - 2 ? QByteArray("<10#20#1.2.3.4#5.6.7.8#9.A.B.C#D.E.F.10#MAC-") + QByteArray::number(i) + ">"
                                                      : "line " + QByteArray::number(i) + "\r\nsecond";
            QCOMPARE(peer.socket.writeDatagram(payload, QHostAddress("127.0.0.1"), 6022), qint64(payload.size()));
        }
        QVERIFY(peer.waitFor(count, 5000));
        QCOMPARE(w.platform.beeps, count);
        // The record decoded on its own; the last datagram then changed only the MAC field.
        QCOMPARE(w.ui().Edit4->text(), QString("16"));
        QCOMPARE(w.ui().Edit26->text(), QString("13.14.15.16"));
        QCOMPARE(w.ui().Edit7->text(), QString("line %1").arg(count - 1));
        QCOMPARE(w.ui().Memo1->toPlainText(), QString("line %1\nsecond").arg(count - 1));
        const QStringList log = w.ui().Memo2->toPlainText().split('\n');
        QCOMPARE(log.size(), 1 + 2 * count - 1);
        QCOMPARE(log[1], QString("line 0"));
        QCOMPARE(log[2], QString("second"));
        QCOMPARE(log[2 * (count - 2) + 1], QString("<10#20#1.2.3.4#5.6.7.8#9.A.B.C#D.E.F.10#MAC-%1>").arg(count - 2));
        QCOMPARE(log.last(), QString("second"));
    }

    // The log keeps its newest line in view, also for lines that came while its tab was
    // hidden, until the user scrolls up to read; then it stays where the user put it.
    void theLogShowsTheNewestLineUnlessTheUserScrolledUp()
    {
        receptionOn();
        Peer peer;
        QPlainTextEdit *log = w.ui().Memo2;
        QScrollBar *bar = log->verticalScrollBar();
        auto send = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                peer.socket.writeDatagram("line " + QByteArray::number(i), QHostAddress("127.0.0.1"), 6022);
            QVERIFY(peer.waitFor(to));
            QTRY_COMPARE(lastLine(log), QString("line %1").arg(to - 1));
        };
        auto newestInView = [&] {
            return bar->value() == bar->maximum()
                   && log->cursorForPosition(QPoint(4, log->viewport()->height() - 6)).block() == log->document()->lastBlock();
        };

        send(0, 300);
        w.ui().PageControl1->setCurrentWidget(w.ui().TabSheet3);
        QTRY_VERIFY(newestInView());
        send(300, 400);
        QTRY_VERIFY(newestInView());

        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        send(400, 500);
        QTest::qWait(3 * ReceivedViews::kFrameMs);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(log->cursorForPosition(QPoint(4, 6)).block().blockNumber(), 0);

        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        send(500, 600);
        QTRY_VERIFY(newestInView());
    }

    // While input keeps coming, a hidden received-data view waits (it is laid out on every
    // change, and a long read costs milliseconds). It holds the newest text as soon as it is
    // shown, and once input stops, also input that stopped while more was said to be waiting.
    void aHiddenReceivedViewIsCurrentWhenShownAndOnceInputStops()
    {
        QTabWidget tabs;
        auto *received = new QPlainTextEdit;
        auto *log = new QPlainTextEdit;
        tabs.addTab(received, "received");
        tabs.addTab(log, "log");
        tabs.setCurrentWidget(log);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        ReceivedViews views(received, log, &tabs);
        auto receive = [&](const QString &text) {
            views.replaceReceived(text);
            views.appendToLog(text);
            views.receiveDone(true);
        };

        for (int i = 0; i < 5; ++i)
            receive(QString("read %1").arg(i));
        tabs.setCurrentWidget(received);
        QCOMPARE(received->toPlainText(), QString("read 4"));

        tabs.setCurrentWidget(log);
        receive("a read, and then the connection is gone");
        QTRY_COMPARE(received->toPlainText(), QString("a read, and then the connection is gone"));
        QCOMPARE(log->toPlainText().split('\n').size(), 6);
    }

    // A datagram sent to a closed port comes back as "port unreachable", which Windows turns
    // into a failed receive on the sending socket. Neither the listener, whose echo met the
    // closed port, nor the client, which sent to one, may stop working for it.
    void aClosedPortStopsNeitherTheListenerNorTheClient()
    {
        receptionOn();
        quint16 closedPort = 0;
        {
            Peer gone;
            closedPort = gone.socket.localPort();
            gone.socket.writeDatagram("from a port about to close", QHostAddress("127.0.0.1"), 6022);
        } // closed before the listener answers
        QTRY_COMPARE(w.ui().Memo1->toPlainText(), QString("from a port about to close"));
        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Edit3->setText(QString::number(closedPort));
        w.ui().Button1->click();
        QTest::qWait(100); // room for the "port unreachable" answers to come back

        Peer peer;
        peer.socket.writeDatagram("still there?", QHostAddress("127.0.0.1"), 6022);
        QVERIFY(peer.waitFor(1));
        QCOMPARE(peer.received[0].data(), QByteArray("Replied from pc to \"still there?\""));
        QCOMPARE(w.ui().Memo1->toPlainText(), QString("still there?"));
        w.ui().Edit3->setText(QString::number(peer.socket.localPort()));
        w.ui().Button1->click();
        w.ui().Button1->click();
        QVERIFY(peer.waitFor(3));
        QCOMPARE(peer.received[1].data(), QByteArray("TEST"));
        QCOMPARE(peer.received[2].data(), QByteArray("TEST"));
        QCOMPARE(w.platform.errors, QStringList());
    }

    void listenerKeepsAnsweringInTcpMode()
    {
        receptionOn();
        w.ui().RadioButtonTCP->click();
        QVERIFY(!w.ui().CheckBox1->isEnabled());
        QVERIFY(w.ui().CheckBox1->isChecked());
        QVERIFY(!w.form->UDPClient->isActive());
        Peer peer;
        peer.socket.writeDatagram("t", QHostAddress("127.0.0.1"), 6022);
        QVERIFY(peer.waitFor(1));
        w.ui().RadioButton_UDP->click();
        QVERIFY(w.ui().CheckBox1->isEnabled());
        QVERIFY(w.form->UDPClient->isActive());
    }

    void receptionCanBeSwitchedOffAndOnAgain()
    {
        receptionOn();
        w.ui().CheckBox1->click();
        QVERIFY(!w.form->UDPServer->isActive());
        receptionOn();
        QCOMPARE(w.form->UDPServer->bindings().size(), size_t(2));
        Peer peer;
        peer.socket.writeDatagram("again", QHostAddress("127.0.0.1"), 6022);
        QVERIFY(peer.waitFor(1));
    }

    // Switched off while a flood arrives, the listener stops at once and answers nothing
    // more; every datagram it took before is shown and logged, in order.
    void switchedOffDuringAFlood_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("CheckBox1 unticked") << false;
        QTest::newRow("window closed") << true;
    }
    void switchedOffDuringAFlood()
    {
        QFETCH(bool, closeWindow);
        QRandomGenerator random(20261213);
        for (int round = 0; round < 16; ++round) {
            if (!w.form)
                startWindow();
            w.ui().Button8->click(); // an empty log
            receptionOn();
            Flood flood(6022);
            QTest::qWait(static_cast<int>(random.bounded(40)));
            QElapsedTimer took;
            took.start();
            if (closeWindow)
                w.destroy();
            else
                w.ui().CheckBox1->click();
            const qint64 ms = took.elapsed();
            const int sentBefore = flood.sent.load();
            QTest::qWait(20); // the flood goes on
            flood.finish();
            // The thread waits up to a second for a datagram; switching off wakes it.
            QVERIFY2(ms < 500, qPrintable(QString("switching off took %1 ms").arg(ms)));
            for (const int number : std::as_const(flood.answered))
                QVERIFY2(number >= 0 && number < sentBefore, qPrintable(QString("answered %1 of %2 sent before").arg(number).arg(sentBefore)));
            if (closeWindow)
                continue;
            QVERIFY(!w.form->UDPServer->isActive());
            QTRY_VERIFY(w.listenerSettled());
            QList<int> logged;
            const QString log = w.ui().Memo2->toPlainText();
            for (const QString &line : log.split('\n', Qt::SkipEmptyParts)) {
                QVERIFY2(line.startsWith("seq "), qPrintable(line));
                logged << line.mid(4).toInt();
                QVERIFY(logged.size() == 1 || logged.last() > logged[logged.size() - 2]);
            }
            for (const int number : std::as_const(flood.answered))
                QVERIFY2(std::binary_search(logged.begin(), logged.end(), number), qPrintable(QString::number(number)));
            if (!logged.isEmpty())
                QCOMPARE(w.ui().Memo1->toPlainText(), QString("seq %1").arg(logged.last()));
        }
    }

    void aFailedBindIsDroppedSoTheUserCanRetry()
    {
        QUdpSocket squatter;
        QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 6022));
        w.ui().CheckBox1->click();
        QCOMPARE(w.platform.errors, QStringList{"Could not bind socket. Address and port are already in use."});
        QVERIFY(!w.form->UDPServer->isActive());
        QCOMPARE(w.form->UDPServer->bindings().size(), size_t(1));
        // Nothing of the failed attempt stays bound: binding A's port is free again.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress("192.168.1.2"), 8090));
        probe.close();

        squatter.close();
        w.platform.errors.clear();
        w.ui().CheckBox1->click(); // off
        receptionOn();
        QCOMPARE(w.form->UDPServer->bindings().size(), size_t(2));
    }

    // Another program asking to share the address does not get the listener's ports: on
    // Windows SO_REUSEADDR alone would let it take them, so the listener binds exclusively.
    void anotherProgramCannotTakeTheListenersPorts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("binding A's address and port") << "192.168.1.2" << 8090;
        QTest::newRow("binding B's, all addresses") << "0.0.0.0" << 6022;
        QTest::newRow("one address on binding B's port") << "127.0.0.1" << 6022;
    }
    void anotherProgramCannotTakeTheListenersPorts()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        receptionOn();
        QUdpSocket other;
        QVERIFY(!other.bind(QHostAddress(address), quint16(port),
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        Peer peer("192.168.1.2");
        peer.socket.writeDatagram("mine", QHostAddress("192.168.1.2"), quint16(port));
        QVERIFY(peer.waitFor(1));
        QCOMPARE(peer.received[0].data(), QByteArray("Replied from pc to \"mine\""));
    }

    void bindingErrors_data()
    {
        QTest::addColumn<QString>("clientIp");
        QTest::addColumn<QString>("error");
        QTest::newRow("not this machine's") << "192.168.1.77" << "Socket Error # 10049\r\nCannot assign requested address.";
        QTest::newRow("no IP address") << "1" << "'1' is not a valid IP address";
    }
    void bindingErrors()
    {
        QFETCH(QString, clientIp);
        QFETCH(QString, error);
        if (underWine() && clientIp == QLatin1String("192.168.1.77"))
            QSKIP("Wine binds an address this machine does not have; Windows refuses it with WSAEADDRNOTAVAIL");
        w.programmingMode(true);
        w.ui().Edit15->setText(clientIp);
        w.ui().Edit13->setText("127.0.0.1");
        w.ui().Button4->click();
        QCOMPARE(w.platform.errors, QStringList{errorDisplayText(error)});
        QVERIFY(!w.form->UDPServer->isActive());
        // Fixing the field makes the next get command work.
        w.platform.errors.clear();
        w.ui().Edit15->setText("192.168.1.2");
        w.ui().Button4->click();
        QCOMPARE(w.platform.errors, QStringList());
        QVERIFY(w.form->UDPServer->isActive());
        QCOMPARE(w.form->UDPServer->bindings().size(), size_t(2));
    }

    void getCommandTwiceAddsNoDuplicates()
    {
        // The device lives on the other side of the wire, at the default 192.168.1.1:4000.
        const QString log = logs.filePath("device.log");
        QProcess device;
        QVERIFY2(startDevice(device, "192.168.1.1:4000", log), "the fake device did not start listening");
        w.programmingMode(true);
        w.ui().Button4->click();
        w.ui().Button4->click();
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(w.form->UDPServer->bindings().size(), size_t(2));
        QTRY_VERIFY_WITH_TIMEOUT(readDeviceLog(log).size() >= 4, 10000); // two GO, two echoes of its record
        QByteArrayList gos;
        for (const LoggedDatagram &d : readDeviceLog(log))
            if (d.payload == "GO")
                gos << d.sender;
        QCOMPARE(gos.size(), 2);
        device.kill();
        device.waitForFinished();
        // The get command activated the listener with CheckBox1 unticked: CheckBox6 switches it off.
        w.ui().CheckBox6->click();
        QVERIFY(!w.form->UDPServer->isActive());
    }

    void getCommandWithABadPortSendsNothing()
    {
        w.programmingMode(true);
        w.ui().Edit13->setText("127.0.0.1");
        w.ui().Edit5->setText("40x0");
        w.platform.errors.clear(); // Edit5's own change reads Edit3 and reports nothing
        w.ui().Button4->click();
        QCOMPARE(w.platform.errors, QStringList{"'40x0' is not a valid integer value."});
        QCOMPARE(w.form->UDPClient->Host(), QByteArray("127.0.0.1"));
        QVERIFY(w.form->UDPServer->bindings().empty());
    }

    void startDestinationIsTheClientsOwn()
    {
        const QString log = logs.filePath("host13.log");
        QProcess host;
        QVERIFY2(startDevice(host, "192.168.13.41:6104", log), "the fake device did not start listening");
        w.ui().Button1->click();
        w.ui().Edit1->setText("");
        w.ui().Button1->click();
        QTRY_COMPARE_WITH_TIMEOUT(readDeviceLog(log).size(), 2, 10000);
        QCOMPARE(readDeviceLog(log)[0].payload, QByteArray("TEST"));
        QCOMPARE(readDeviceLog(log)[1].payload, QByteArray());
        QCOMPARE(w.platform.errors, QStringList());
        host.kill();
        host.waitForFinished();
    }

    void portFollowsEdit3()
    {
        auto &u = w.ui();
        u.Edit3->clear();
        QList<qint32> ports;
        QStringList labels;
        for (const char *c : {"7", "0", "0", "0"}) {
            QTest::keyClicks(u.Edit3, c);
            ports << w.form->UDPClient->Port();
            labels << u.PortLabel->text();
        }
        QCOMPARE(ports, (QList<qint32>{7, 70, 700, 7000}));
        QCOMPARE(labels, (QStringList{"7", "70", "700", "7000"}));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(u.Edit3, Qt::Key_Backspace);
        QCOMPARE(w.form->UDPClient->Port(), 7);
        QCOMPARE(u.PortLabel->text(), QString("7"));
        QCOMPARE(w.platform.errors, QStringList());

        u.Edit3->setText("60");
        QTest::keyClicks(u.Edit3, "a");
        QCOMPARE(w.platform.errors, QStringList{"'60a' is not a valid integer value."});
        QCOMPARE(u.PortLabel->text(), QString("60a"));
        QCOMPARE(w.form->UDPClient->Port(), 60);

        // Edit5 writes Edit3's port, whatever it holds itself.
        u.Edit3->setText("6022");
        w.form->UDPClient->setPort(4000);
        u.Edit5->setText("5555");
        QCOMPARE(w.form->UDPClient->Port(), 6022);
    }

    void portUsesItsLow16Bits()
    {
        Peer peer("127.0.0.1", 4464);
        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Edit3->setText("70000");
        w.ui().Button1->click();
        QVERIFY(peer.waitFor(1));
        QCOMPARE(peer.received[0].data(), QByteArray("TEST"));
    }

    void sendErrors_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown name") << "no-such-host.invalid" << "6104" << "Socket Error # 11001\r\nHost not found.";
        QTest::newRow("limited broadcast") << "255.255.255.255" << "6104" << "Socket Error # 10013\r\nAccess denied.";
        QTest::newRow("subnet broadcast") << "192.168.1.255" << "6104" << "Socket Error # 10013\r\nAccess denied.";
        // Qt says only "network error"; the number is the system's (no route leaves the namespace).
        QTest::newRow("unreachable network") << "10.1.2.3" << "6104" << "Socket Error # 10051\r\nNetwork is unreachable.";
        // Port 0, also as the low 16 bits of 65536: Windows refuses the address.
        QTest::newRow("port 0") << "127.0.0.1" << "0" << "Socket Error # 10049\r\nCannot assign requested address.";
        QTest::newRow("port 65536") << "127.0.0.1" << "65536" << "Socket Error # 10049\r\nCannot assign requested address.";
    }
    void sendErrors()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, error);
        Peer listener("0.0.0.0", 6104);
        w.ui().Edit3->setText(port);
        w.ui().Edit2->setText(host);
        w.ui().Button1->click();
        QCOMPARE(w.platform.errors, QStringList{error});
        QCOMPARE(listener.settle(200), 0);
    }

    void tooLargeForADatagram()
    {
        // Longer than any edit takes, so straight through the client.
        w.form->UDPClient->setHost("127.0.0.1");
        try {
            w.form->UDPClient->send(QByteArray(70000, 'z'));
            QFAIL("sent a datagram larger than UDP allows");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QString("Package Size Too Big."));
        }
    }
};

QTEST_MAIN(UdpTest)
#include "tst_udp.moc"
