// TCP client connections: the fixed client and the named per-address clients, their
// state texts, what they send and receive, and clients freed while events are queued.
#include "FakePeer.h"
#include "NetTest.h"
#include "ReceivedViews.h"
#include "StreamPattern.h"
#include "WindowFixture.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QtTest>

namespace {
const QString kDisconnected = QStringLiteral("Отключен \u0422\u0421\u0420");
QString lastLine(QPlainTextEdit *memo) { return memo->document()->lastBlock().text(); }
} // namespace

class TcpTest : public QObject
{
    Q_OBJECT
    WindowFixture w;

    QString status() const { return w.ui().StatusPanel0->text(); }
    bool radiosEnabled() const
    {
        return w.ui().RadioButton_UDP->isEnabled() && w.ui().RadioButtonTCP->isEnabled()
               && w.ui().RadioButton_IndyTCP->isEnabled();
    }
    bool radiosDisabled() const
    {
        return !w.ui().RadioButton_UDP->isEnabled() && !w.ui().RadioButtonTCP->isEnabled()
               && !w.ui().RadioButton_IndyTCP->isEnabled();
    }
    void tcpMode(bool named)
    {
        w.ui().RadioButtonTCP->click();
        if (w.ui().CheckBox6->isChecked() != named)
            w.ui().CheckBox6->click();
    }
    // Connects to the peer on the loopback in fixed or named mode, the log emptied first.
    void connectOnLoopback(bool named)
    {
        const QString prefix = named ? QStringLiteral("127.0.0.1") : QString();
        tcpMode(named);
        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Button8->click();
        w.ui().Button2->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), prefix + (named ? " - Подключен" : "Подключен"), 5000);
    }

    QStringList registry() const
    {
        QStringList names;
        for (int i = 0; i < w.ui().ListBox1->count(); ++i)
            names << w.ui().ListBox1->item(i)->text();
        return names;
    }

private slots:
    void initTestCase() { REQUIRE_ISOLATED_NAMESPACE(); }
    void init()
    {
        w.platform = FakePlatform();
        w.create();
    }
    void cleanup() { w.destroy(); }

    void fixedClientAtTheDefaultDestination()
    {
        FakePeer peer;
        QVERIFY(peer.start("192.168.119.141:6022", true));
        tcpMode(false);
        QVERIFY(w.ui().Button2->isEnabled());
        w.ui().Button2->click();
        QCOMPARE(status(), QString("Ждём"));
        QVERIFY(radiosDisabled());
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Подключен"), 5000);

        // A second connect while connected changes nothing.
        w.ui().Button2->click();
        QCOMPARE(status(), QString("Подключен"));

        w.ui().Button1->click();
        QVERIFY(peer.waitFor("data TEST"));
        QCOMPARE(peer.received(), QByteArray("TEST"));

        peer.command("send hello\\x0d\\x0aworld");
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().Memo1->toPlainText(), QString("192.168.119.141hello\nworld"), 5000);
        QCOMPARE(lastLine(w.ui().Memo2), QString("world"));
        QVERIFY(w.ui().Memo2->toPlainText().endsWith("\nhello\nworld"));
        // A read shows up to its first zero byte, in both views.
        peer.command("send ab\\x00cd");
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().Memo1->toPlainText(), QString("192.168.119.141ab"), 5000);
        QCOMPARE(lastLine(w.ui().Memo2), QString("ab"));

        peer.command("close");
        QTRY_COMPARE_WITH_TIMEOUT(status(), kDisconnected, 5000);
        QVERIFY(radiosDisabled());
        w.ui().Button3->click();
        QVERIFY(radiosEnabled());
        QCOMPARE(w.platform.errors, QStringList());
    }

    void fixedClientErrors()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress("127.0.0.1")));
        const quint16 port = closed.serverPort();
        closed.close(); // nothing listens there now: the attempt is refused
        tcpMode(false);
        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Edit3->setText(QString::number(port));
        w.ui().Button2->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Ошибка подключения"), 5000);
        QCOMPARE(w.platform.errors, QStringList());

        // A port that is no integer: its error, and the status stays as it was.
        w.ui().Button3->click();
        w.ui().Edit3->setText("60x");
        w.platform.errors.clear();
        w.ui().Button2->click();
        QCOMPARE(w.platform.errors, QStringList{"'60x' is not a valid integer value."});
        QCOMPARE(status(), QString("Ошибка подключения"));
        QVERIFY(radiosEnabled());

        // No address at all fails inside the command: error, then disconnect.
        w.ui().Edit3->setText("6022");
        w.ui().Edit2->setText("");
        w.ui().Button2->click();
        QCOMPARE(status(), kDisconnected);
        QVERIFY(radiosDisabled());
    }

    void namedClientsCarryTheirOwnAddress()
    {
        FakePeer first, second;
        QVERIFY(first.start("127.0.0.1:6022", false));
        QVERIFY(second.start("192.168.119.141:6022", true));
        tcpMode(true);

        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Button2->click();
        QCOMPARE(status(), QString("127.0.0.1 - Ждём"));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("127.0.0.1 - Подключен"), 5000);

        w.ui().Edit2->setText("192.168.119.141");
        w.ui().Button2->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("192.168.119.141 - Подключен"), 5000);
        QCOMPARE(registry(), (QStringList{"Client127_0_0_1", "Client192_168_119_141"}));
        QVERIFY(radiosDisabled());

        // The older client's events still name its own address.
        first.command("send ping");
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().Memo1->toPlainText(), QString("127.0.0.1ping"), 5000);
        QCOMPARE(lastLine(w.ui().Memo2), QString("127.0.0.1ping"));
        first.command("close");
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("127.0.0.1 - ") + kDisconnected, 5000);

        // Sending goes to the client of the address in Edit2.
        w.ui().Edit1->setText("to-second");
        w.ui().Button1->click();
        QVERIFY(second.waitFor("data to-second"));
        QCOMPARE(first.received(), QByteArray());

        // A second connect to a registered address only says so.
        w.ui().Button2->click();
        QCOMPARE(w.platform.messages, QStringList{"   Такой Socked - уже имеется."});
        QCOMPARE(w.form->namedClients().size(), 2);

        w.ui().Button3->click();
        QCOMPARE(status(), QString("192.168.119.141 - ") + kDisconnected);
        QCOMPARE(registry(), QStringList{"Client127_0_0_1"});
        QCOMPARE(w.form->namedClients().size(), 1);
        QVERIFY(radiosEnabled());
        // The newest client was freed: the guarded reference lets go of it.
        QTRY_VERIFY(TCPSocketClient.isNull());

        // The peer closed the first one: disconnecting frees it all the same, and the
        // address can be connected again.
        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Button3->click();
        QVERIFY(registry().isEmpty());
        QVERIFY(w.form->namedClients().isEmpty());
        w.ui().RadioButtonTCP->click();
        w.ui().Button2->click();
        QCOMPARE(registry(), QStringList{"Client127_0_0_1"});
        QCOMPARE(w.platform.errors, QStringList());
    }

    void namedSetupFailuresKeepNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("hyphen") << "192-168-1-1" << "6022" << "''Client192-168-1-1'' is not a valid component name.";
        QTest::newRow("Cyrillic") << "адрес" << "6022" << "''Clientадрес'' is not a valid component name.";
        QTest::newRow("the fixed client's name") << "1" << "6022" << "A component named Client1 already exists.";
        QTest::newRow("port no integer") << "127.0.0.1" << "x" << "'x' is not a valid integer value.";
    }
    void namedSetupFailuresKeepNothing()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, error);
        tcpMode(true);
        w.ui().Edit2->setText(address);
        w.ui().Edit3->setText(port);
        w.platform.errors.clear();
        w.ui().Button2->click();
        QCOMPARE(w.platform.errors, QStringList{error});
        QVERIFY(registry().isEmpty());
        QVERIFY(w.form->namedClients().isEmpty());
        QVERIFY(w.ui().RadioButtonTCP->isEnabled());
        // Once the field is fixed, the same address connects.
        if (port == "x") {
            w.ui().Edit3->setText("6022");
            w.platform.errors.clear();
            w.ui().Button2->click();
            QCOMPARE(w.platform.errors, QStringList());
            QCOMPARE(registry(), QStringList{"Client127_0_0_1"});
        }
    }

    void namesCompareWithoutCaseButTheRegistryWithCase()
    {
        tcpMode(true);
        w.ui().Edit2->setText("abc");
        w.ui().Button2->click();
        w.ui().Edit2->setText("ABC");
        w.ui().Button2->click();
        QCOMPARE(w.platform.messages, QStringList());
        QCOMPARE(w.platform.errors.last(), QString("A component named ClientABC already exists."));
        QCOMPARE(registry(), QStringList{"Clientabc"});
    }

    void emptyAddressFailsInsideTheCommand()
    {
        tcpMode(true);
        w.ui().Edit2->setText("");
        w.ui().Button2->click();
        QCOMPARE(registry(), QStringList{"Client"});
        QCOMPARE(status(), QString(" - ") + kDisconnected);
        QVERIFY(radiosDisabled());
    }

    void sendsThatSendNothing()
    {
        FakePeer peer;
        QVERIFY(peer.start("127.0.0.1:6022", false));
        tcpMode(false);
        w.ui().Edit2->setText("127.0.0.1");
        // Not connected: nothing sent, nothing shown.
        w.ui().Button1->click();
        w.ui().Button2->click();
        QVERIFY(peer.waitFor("accepted"));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Подключен"), 5000);
        // Indy TCP mode has no transport behind it.
        w.ui().Button3->click();
        w.ui().Button2->click(); // still connected: nothing to do
        w.ui().RadioButton_IndyTCP->click();
        w.ui().Button1->click();
        // Named mode with no client of that name.
        w.ui().RadioButtonTCP->click();
        w.ui().CheckBox6->click();
        w.ui().Button1->click();
        QTest::qWait(200);
        peer.poll();
        QCOMPARE(peer.received(), QByteArray());
        QCOMPARE(w.platform.errors, QStringList());
    }

    void disconnectWhileTheAttemptIsPending()
    {
        tcpMode(true);
        // Nobody answers for this address on the wire: the attempt stays pending.
        w.ui().Edit2->setText("192.168.119.200");
        for (int i = 0; i < 20; ++i) {
            w.ui().RadioButtonTCP->click();
            w.ui().Button2->click();
            QCOMPARE(registry(), QStringList{"Client192_168_119_200"});
            w.ui().Button3->click();
            QVERIFY(registry().isEmpty());
            QCOMPARE(w.platform.messages, QStringList());
        }
        QTest::qWait(50);
        QVERIFY(w.form->namedClients().isEmpty());
        QCOMPARE(w.platform.errors, QStringList());
    }

    void markupInAPayloadShowsLiterally()
    {
        FakePeer peer;
        QVERIFY(peer.start("127.0.0.1:6022", false));
        tcpMode(true);
        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Button2->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("127.0.0.1 - Подключен"), 5000);
        peer.command("send <b>x</b><img src=x>");
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().Memo1->toPlainText(), QString("127.0.0.1<b>x</b><img src=x>"), 5000);
        QCOMPARE(lastLine(w.ui().Memo2), QString("127.0.0.1<b>x</b><img src=x>"));
        QCOMPARE(w.ui().StatusPanel0->textFormat(), Qt::PlainText);
    }

    // A peer streaming a large block: every byte reaches the log in order, each read a line
    // of its own no longer than one read hands over; line breaks in the stream start lines.
    // A peer that closes at once loses nothing of what it sent.
    void aLongStreamReachesTheLogWhole_data()
    {
        QTest::addColumn<int>("every"); // CR LF after every that many bytes; 0: none
        QTest::addColumn<QString>("tab"); // the tab in front
        QTest::addColumn<bool>("close"); // the peer closes right after sending
        QTest::newRow("no line break, views hidden, then closed") << 0 << "TabSheet2" << true;
        QTest::newRow("no line break, log on screen") << 0 << "TabSheet3" << false;
        QTest::newRow("CR LF inside, received view on screen") << 1000 << "TabSheet1" << false;
    }
    void aLongStreamReachesTheLogWhole()
    {
        QFETCH(int, every);
        QFETCH(QString, tab);
        QFETCH(bool, close);
        constexpr qint64 kBytes = 3 << 20;
        FakePeer peer;
        QVERIFY(peer.start("127.0.0.1:6022", false));
        w.ui().PageControl1->setCurrentWidget(w.form->findChild<QWidget *>(tab));
        tcpMode(false);
        w.ui().Edit2->setText("127.0.0.1");
        w.ui().Button8->click();
        w.ui().Button2->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Подключен"), 5000);
        peer.command("sendpattern " + QByteArray::number(kBytes) + ' ' + QByteArray::number(every));
        if (close)
            peer.command("close");

        const QTextDocument *log = w.ui().Memo2->document();
        QTRY_VERIFY_WITH_TIMEOUT(log->characterCount() - log->blockCount() >= kBytes, 60000);
        const QString text = w.ui().Memo2->toPlainText();
        QVERIFY(!text.contains(QLatin1Char('\r')));
        QString joined = text;
        joined.remove(QLatin1Char('\n'));
        QCOMPARE(joined.size(), kBytes);
        QVERIFY(joined == QString::fromLatin1(patternBytes(0, kBytes)));
        for (QTextBlock line = log->firstBlock(); line.isValid(); line = line.next()) {
            QVERIFY(line.length() - 1 <= TcpClientSocket::kReadChunk);
            // Without line breaks in the stream, no read comes empty.
            QVERIFY(every > 0 || line.length() > 1);
        }
        if (every > 0)
            QVERIFY(log->blockCount() > kBytes / every);

        // Memo1 shows the host and the last read (a view on screen takes it at its frame).
        auto showsTheLastRead = [&] {
            const QString shown = w.ui().Memo1->toPlainText();
            return shown.size() > 9 && shown.startsWith("127.0.0.1") && text.endsWith(shown.mid(9));
        };
        QTRY_VERIFY(showsTheLastRead());
        const QString shown = w.ui().Memo1->toPlainText();
        if (every == 0)
            QCOMPARE(shown, "127.0.0.1" + log->lastBlock().text());
        if (close)
            QTRY_COMPARE(status(), kDisconnected);
        QCOMPARE(w.platform.errors, QStringList());
    }

    // The peer sends 1 MiB and closes; the user clicks "Отключиться" at the worst moment,
    // just as the window has read the close with the most bytes still held. Every byte
    // reaches the log, in order, before the disconnect text. A fixed-mode connect at that
    // moment is refused: the client counts as connected until the last byte is shown.
    void aDisconnectClickLosesNothingReadBefore_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("fixed") << false;
        QTest::newRow("named") << true;
    }
    void aDisconnectClickLosesNothingReadBefore()
    {
        QFETCH(bool, named);
        constexpr qint64 kBytes = 1 << 20;
        const QString prefix = named ? QStringLiteral("127.0.0.1") : QString();
        FakePeer peer;
        QVERIFY(peer.start("127.0.0.1:6022", false));
        connectOnLoopback(named);
        if (QTest::currentTestFailed())
            return;
        TcpClientSocket *client = named ? w.form->findNamedClient("Client127_0_0_1") : w.form->Client1;
        QVERIFY(client);
        auto *socket = client->findChild<QTcpSocket *>();
        QVERIFY(socket);
        qint64 heldAtClose = -1;
        QString statusAfterConnect;
        connect(socket, &QTcpSocket::disconnected, this, [&] {
            heldAtClose = socket->bytesAvailable();
            if (!named) {
                w.ui().Button2->click();
                statusAfterConnect = status();
            }
            w.ui().Button3->click();
        });
        peer.command("sendpattern " + QByteArray::number(kBytes));
        peer.command("close");
        QTRY_VERIFY_WITH_TIMEOUT(heldAtClose >= 0, 20000);
        QVERIFY2(heldAtClose > 0, "the close came with nothing held: not the moment this test is about");
        if (!named)
            QCOMPARE(statusAfterConnect, QString("Подключен"));
        QCOMPARE(status(), prefix + (named ? " - " : "") + kDisconnected);

        const QTextDocument *log = w.ui().Memo2->document();
        QTRY_VERIFY_WITH_TIMEOUT(log->characterCount() - log->blockCount() * (1 + prefix.size()) >= kBytes, 20000);
        QString joined;
        for (QTextBlock line = log->firstBlock(); line.isValid(); line = line.next()) {
            QVERIFY(line.text().startsWith(prefix));
            joined += line.text().mid(prefix.size());
        }
        QCOMPARE(joined.size(), kBytes);
        QVERIFY(joined == QString::fromLatin1(patternBytes(0, kBytes)));
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(w.platform.messages, QStringList());
    }

    // The peer sends 12.6 M characters in lines of 63 and closes once its system has handed
    // them all over; the user then sends twice, 150 ms apart. The first send reaches a closed connection and
    // makes the peer's system answer with a reset, so the second fails: every byte the peer
    // sent still reaches the log, in order, before the disconnect text.
    void sendsAfterThePeersCloseLoseNothing_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("fixed") << false;
        QTest::newRow("named") << true;
    }
    void sendsAfterThePeersCloseLoseNothing()
    {
        // Under Wine the connection's end after the failed send is lost with the reset, as in
        // peerResetsAndFloods, and with it part of what the peer sent: after 60 s the log
        // held less than all of it, and the status stayed at the send's error.
        if (underWine())
            QSKIP("Wine loses the end of a connection reset after a failed send (README)");
        QFETCH(bool, named);
        constexpr qint64 kBytes = 12'600'000;
        const QString prefix = named ? QStringLiteral("127.0.0.1") : QString();
        FakePeer peer;
        QVERIFY(peer.start("127.0.0.1:6022", false));
        connectOnLoopback(named);
        if (QTest::currentTestFailed())
            return;
        peer.command("sendpattern " + QByteArray::number(kBytes) + " 63");
        peer.command("closeflushed");
        QVERIFY(peer.waitFor("done closeflushed", 30000));
        TcpClientSocket *client = named ? w.form->findNamedClient("Client127_0_0_1") : w.form->Client1;
        QVERIFY(client);
        // The window is busy for the 150 ms between the clicks (one turn of the event loop lets
        // the first send out), so that most of what the peer sent is still to be shown.
        w.ui().Button1->click();
        QCoreApplication::processEvents();
        QThread::msleep(150);
        const bool stillShowing = client->connected();
        w.ui().Button1->click();
        const QString statusAfterSends = status();
        QTRY_COMPARE_WITH_TIMEOUT(status(), prefix + (named ? " - " : "") + kDisconnected, 30000);
        QTRY_VERIFY(w.form->receivedViews()->idle());

        // Each read starts a line with the address in front; the pattern never holds it.
        QString joined = w.ui().Memo2->toPlainText();
        if (named)
            joined.remove(prefix);
        joined.remove(QLatin1Char('\n'));
        QCOMPARE(joined.size(), kBytes);
        QVERIFY(joined == QString::fromLatin1(patternBytes(0, kBytes)));
        // A send that fails while the client is still showing what the peer sent is an error
        // event; the disconnect text comes once all is shown.
        if (stillShowing)
            QCOMPARE(statusAfterSends, prefix + (named ? " - " : "") + QStringLiteral("Ошибка подключения"));
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(w.platform.messages, QStringList());
    }

    // A name whose lookup lists ::1 first connects over IPv4 all the same: the state text and
    // the received lines carry the dotted address.
    void aNameListingIpv6FirstConnectsOverIpv4()
    {
        // The test runner's hosts file lists this name at ::1 first, then at 127.0.0.1.
        const QList<QHostAddress> addresses = QHostInfo::fromName("dualstack.test").addresses();
        QVERIFY2(addresses.size() == 2 && addresses.first() == QHostAddress(QHostAddress::LocalHostIPv6),
                 "run through scripts/run-tests.sh, whose hosts file lists dualstack.test at ::1 first");
        FakePeer overIpv4, overIpv6;
        QVERIFY(overIpv4.start("127.0.0.1:6022", false));
        QVERIFY(overIpv6.start("::1:6022", false));
        tcpMode(true);
        w.ui().Edit2->setText("dualstack.test");
        w.ui().Button2->click();
        QCOMPARE(status(), QString("dualstack.test - Ждём"));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("127.0.0.1 - Подключен"), 5000);
        QVERIFY(overIpv4.waitFor("accepted 127.0.0.1"));
        overIpv4.command("send hi");
        QTRY_COMPARE_WITH_TIMEOUT(w.ui().Memo1->toPlainText(), QString("127.0.0.1hi"), 5000);
        QCOMPARE(lastLine(w.ui().Memo2), QString("127.0.0.1hi"));
        overIpv6.poll();
        QCOMPARE(overIpv6.count("accepted"), 0);
    }

    // The disconnect command ends a pending attempt of the fixed client as it closes a
    // connection, and nothing of the attempt comes back later.
    void fixedDisconnectEndsAPendingAttempt_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("waitMs"); // long enough for the attempt's own outcome
        QTest::newRow("nobody answers") << "192.168.119.200" << 4000;
        QTest::newRow("the peer would accept") << "192.168.119.141" << 300;
    }
    void fixedDisconnectEndsAPendingAttempt()
    {
        QFETCH(QString, address);
        QFETCH(int, waitMs);
        FakePeer peer;
        QVERIFY(peer.start("192.168.119.141:6022", true));
        tcpMode(false);
        w.ui().Edit2->setText(address);
        w.ui().Button2->click();
        QCOMPARE(status(), QString("Ждём"));
        QVERIFY(radiosDisabled());
        w.ui().Button3->click();
        QCOMPARE(status(), kDisconnected);
        QVERIFY(radiosEnabled());
        QTest::qWait(waitMs);
        QCOMPARE(status(), kDisconnected);
        QVERIFY(!w.form->Client1->connected());
        QCOMPARE(w.platform.errors, QStringList());
        // A new connect works as before.
        w.ui().Edit2->setText("192.168.119.141");
        w.ui().Button2->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString("Подключен"), 5000);
    }

    void peerResetsAndFloods()
    {
        // Under Wine a peer's reset is now and then never reported to any QTcpSocket: a bare
        // one (no read limit, read at once) against a peer that writes one byte and resets
        // stayed connected, with no error and nothing to read, in 9 connections of 500; the
        // Linux build in 0 of 500. Qt's Windows dispatcher drops the socket's async select on
        // each notification and selects again later; Wine's select, as its server source
        // reads, forgets what was recorded in between, and a reset socket is not polled again.
        // This test would measure Wine, not the client.
        if (underWine())
            QSKIP("Wine loses a peer's reset now and then: a bare QTcpSocket missed 9 in 500 under Wine, "
                  "0 in 500 on Linux (README)");
        FakePeer peer;
        QVERIFY(peer.start("192.168.119.141:6022", true));
        tcpMode(true);
        for (int cycle = 0; cycle < 200; ++cycle) {
            w.ui().RadioButtonTCP->click();
            w.ui().Button2->click();
            QTRY_COMPARE_WITH_TIMEOUT(status(), QString("192.168.119.141 - Подключен"), 5000);
            // A reset right after a small write, a megabyte at once, a close in the middle of one.
            const bool bulk = cycle % 20 == 1 || cycle % 20 == 2;
            const bool orderly = cycle % 20 == 2;
            peer.command(bulk ? "sendbulk 1000000" : "send x");
            peer.command(orderly ? "close" : "reset");
            QVERIFY(peer.waitFor(orderly ? "done close" : "done reset"));
            peer.lines.clear();
            QTRY_COMPARE_WITH_TIMEOUT(status(), QString("192.168.119.141 - ") + kDisconnected, 5000);
            w.ui().Button3->click();
            QVERIFY(registry().isEmpty());
        }
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(w.platform.messages, QStringList());
    }
};

QTEST_MAIN(TcpTest)
#include "tst_tcp.moc"
