// The window as the user drives it: start-up, programming mode, the decoder as the user
// and the diagnostics drive it, the hex mirrors, the copy command, the write command's
// checks, and the transport mode's rules for the configuration commands. The tests that
// bind or send run only inside the test runner's isolated namespace, against a peer
// socket on loopback or the fake device on the other side of the wire.
#include "DeviceLog.h"
#include "NetTest.h"
#include "WindowFixture.h"

#include "transport/UdpClient.h"
#include "transport/UdpListener.h"

#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTextBlock>
#include <QUdpSocket>
#include <QtTest>

#include <iterator>
#include <tuple>

namespace {
const QColor clWindow(0xFF, 0xFF, 0xFF);
const QColor cl3DLight(0xE3, 0xE3, 0xE3);
const QString kSample = QStringLiteral("<1788#1789#C0.A8.77.1#C0.A8.77.8D#C0.A8.77.F0#FF.FF.FF.0#00-AC-6E-24-18-02>");

QColor colourOf(QLineEdit *edit) { return edit->palette().color(QPalette::Active, QPalette::Base); }

// What the write command sends with the write fields prepareWriteCommand fills and the
// fake's clock (a Friday).
const QByteArray kConfigRecord = "<1788#1789#C0.A8.77.01#C0.A8.77.8D#C0.A8.77.F0#FF.FF.FF.00#MAC>";
const QByteArray kTimeRecord = "USTTIME<24*03*15*05*14*07*09>";

QString arrival(const QByteArray &payload, int processed, int pauses, int beeps)
{
    return QStringLiteral("%1 after %2 processing, %3 pause, %4 beep")
        .arg(QString::fromLatin1(payload))
        .arg(processed)
        .arg(pauses)
        .arg(beeps);
}

// A peer on loopback. Every datagram is read as soon as the event loop runs, and noted
// with how far the command had got by then: how often the window had processed its
// pending messages, how many pauses and beeps had passed.
struct Peer {
    QUdpSocket socket;
    const FakePlatform &platform;
    QStringList seen;
    QList<int> sourcePorts;

    explicit Peer(const FakePlatform &fake, const char *address = "127.0.0.1") : platform(fake)
    {
        QVERIFY(socket.bind(QHostAddress(QString::fromLatin1(address)), 0));
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] { read(); });
    }
    QString port() const { return QString::number(socket.localPort()); }
    void read()
    {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            seen << arrival(datagram.data(), platform.processed, int(platform.pauses.size()), platform.beeps);
            sourcePorts << datagram.senderPort();
        }
    }
    // Loopback delivers during the send, so whatever was sent is here after a short wait.
    QStringList settle()
    {
        QTest::qWait(100);
        read();
        return seen;
    }
};
} // namespace

class WindowTest : public QObject
{
    Q_OBJECT
    WindowFixture w;

    QList<QLineEdit *> programmingFields() const
    {
        auto &u = w.ui();
        return {u.Edit4, u.Edit11, u.Edit8, u.Edit7, u.Edit6, u.Edit12, u.Edit9,
                u.Edit10, u.Edit18, u.Edit19, u.Edit20, u.Edit23, u.Edit26, u.Edit27};
    }
    QStringList readBack() const
    {
        auto &u = w.ui();
        return {u.Edit4->text(), u.Edit11->text(), u.Edit18->text(), u.Edit8->text(),
                u.Edit19->text(), u.Edit26->text(), u.Edit7->text()};
    }

    // Selects a transport mode as the user does. Indy TCP mode can be chosen only after the
    // disconnect command, in TCP mode, has enabled its radio button.
    bool selectMode(const QString &mode)
    {
        auto &u = w.ui();
        if (mode == "UDP")
            return u.RadioButton_UDP->isChecked(); // the mode at start
        u.RadioButtonTCP->click();
        if (mode == "TCP")
            return u.RadioButtonTCP->isChecked();
        u.Button3->click();
        u.RadioButton_IndyTCP->click();
        return u.RadioButton_IndyTCP->isChecked();
    }
    // The selected transport radio button, then every control of the mode row that is enabled.
    QStringList modeControls() const
    {
        auto &u = w.ui();
        QStringList state;
        for (QRadioButton *button : {u.RadioButton_UDP, u.RadioButtonTCP, u.RadioButton_IndyTCP})
            if (button->isChecked())
                state << "selected " + button->objectName();
        for (QWidget *control : std::initializer_list<QWidget *>{u.RadioButton_UDP, u.RadioButtonTCP, u.RadioButton_IndyTCP,
                                                                 u.Button2, u.Button3, u.CheckBox1})
            if (control->isEnabled())
                state << control->objectName();
        return state;
    }
    // Programming mode, write fields that give kConfigRecord, and the UDP client aimed at
    // the host in Edit2 and the port in Edit3.
    void prepareWriteCommand(const QString &host, const QString &port)
    {
        auto &u = w.ui();
        w.programmingMode(true);
        u.Edit2->setText(host);
        u.Edit3->setText(port);
        u.Edit6->setText("6024");
        u.Edit12->setText("6025");
        u.Edit9->setText("192.168.119.141");
        u.Edit20->setText("192.168.119.1");
        u.Edit23->setText("192.168.119.240");
        u.Edit27->setText("255.255.255.0");
        u.Edit10->setText("MAC");
        w.platform.errors.clear();
        w.platform.beeps = 0;
        w.platform.pauses.clear();
        w.platform.processed = 0;
    }

private slots:
    void init() { w.platform = FakePlatform(); }
    void cleanup() { w.destroy(); }

    void headerOnHosts_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("two addresses") << QStringList{"10.0.0.5", "10.0.0.6", "10.0.0.7"} << "10.0.0.5" << "10.0.0.6";
        QTest::newRow("one address") << QStringList{"10.0.0.5"} << "10.0.0.5" << "";
        QTest::newRow("none, or a name that does not resolve") << QStringList{} << "" << "";
    }
    void headerOnHosts()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, first);
        QFETCH(QString, second);
        w.platform.addresses = addresses;
        w.platform.hostName = "bench-pc";
        w.create();
        auto &u = w.ui();
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(u.HostNameLabel->text(), QString("bench-pc"));
        QCOMPARE(u.HostAddressLabel->text(), first);
        QCOMPARE(u.PortLabel->text(), QString("6104"));
        QCOMPARE(u.DestinationLabel->text(), second);
        QCOMPARE(u.BufferSizeLabel->text(), QString("8192"));
    }

    void stateAfterStart()
    {
        w.create();
        auto &u = w.ui();
        QCOMPARE(u.PageControl1->currentWidget(), u.TabSheet2);
        QVERIFY(!u.Button2->isEnabled());
        QVERIFY(!u.Button3->isEnabled());
        QVERIFY(u.CheckBox1->isEnabled());
        QVERIFY(w.form->UDPClient->isActive());
        QCOMPARE(u.Edit3->text(), QString("6022"));
        QCOMPARE(w.form->UDPClient->Port(), 6104);
        QCOMPARE(w.form->UDPClient->Host(), QByteArray("192.168.13.41"));
        QCOMPARE(u.Memo1->toPlainText(), QString("Данные от сервера:"));
        QCOMPARE(u.Memo2->toPlainText(), QString("Данные от сервера:"));
        QCOMPARE(u.StatusPanel0->text(), QString("Отключен TCP"));
        QCOMPARE(w.platform.beeps, 0);
        // Six write fields accept input although painted locked.
        for (QLineEdit *e : programmingFields())
            QCOMPARE(colourOf(e), cl3DLight);
        QList<QLineEdit *> enabled;
        for (QLineEdit *e : programmingFields())
            if (e->isEnabled())
                enabled << e;
        QCOMPARE(enabled, (QList<QLineEdit *>{u.Edit6, u.Edit9, u.Edit10, u.Edit20, u.Edit23, u.Edit27}));
    }

    void programmingModeLocksAndUnlocksTheFourteen()
    {
        w.create();
        w.ui().Edit9->setText("10.1.2.3");
        w.programmingMode(true);
        for (QLineEdit *e : programmingFields()) {
            QVERIFY2(e->isEnabled(), qPrintable(e->objectName()));
            QCOMPARE(colourOf(e), clWindow);
        }
        w.programmingMode(false);
        for (QLineEdit *e : programmingFields()) {
            QVERIFY2(!e->isEnabled(), qPrintable(e->objectName()));
            QCOMPARE(colourOf(e), cl3DLight);
        }
        QCOMPARE(w.ui().Edit9->text(), QString("10.1.2.3"));
        // Mirrors and the unused command port stay locked in every mode.
        QVERIFY(!w.ui().Edit14->isEnabled());
        QVERIFY(!w.ui().Edit17->isEnabled());
    }

    void unlockSwitches()
    {
        w.create();
        auto &u = w.ui();
        const std::pair<QCheckBox *, QLineEdit *> pairs[] = {{u.CheckBox2, u.Edit5}, {u.CheckBox4, u.Edit13}, {u.CheckBox5, u.Edit15}};
        for (auto [box, field] : pairs) {
            QVERIFY(!field->isEnabled());
            box->click();
            QVERIFY(field->isEnabled());
            QCOMPARE(colourOf(field), clWindow);
            box->click();
            QVERIFY(!field->isEnabled());
            QCOMPARE(colourOf(field), cl3DLight);
        }
        QVERIFY(!u.CheckBox3->isChecked());
    }

    void receivedRecordIsDecodedOnceWithOneBeep()
    {
        w.create();
        w.programmingMode(true);
        w.ui().Memo1->clear();
        w.platform.beeps = 0;
        w.ui().Memo1->appendPlainText(kSample + "\r\nsecond line <1#2>");
        QCOMPARE(w.platform.beeps, 1);
        QCOMPARE(readBack(), (QStringList{"6024", "6025", "192.168.119.1", "192.168.119.141", "192.168.119.240",
                                          "255.255.255.0", "00-AC-6E-24-18-02"}));
    }

    // Each received first line decodes to its own fields, also when lines repeat, alternate
    // or come empty first.
    void eachFirstLineDecodesToItsOwnFields()
    {
        w.create();
        w.programmingMode(true);
        const QString other = QStringLiteral("<10#20#1.2.3.4#5.6.7.8#9.A.B.C#D.E.F.10#MAC>");
        const std::tuple<QString, QString, QString> steps[] = {
            // first line, then Edit8 and Edit7 after it
            {"", "0.0.0.0", ""},
            {kSample, "192.168.119.141", "00-AC-6E-24-18-02"},
            {other, "5.6.7.8", "MAC"},
            {kSample, "192.168.119.141", "00-AC-6E-24-18-02"},
            {kSample, "192.168.119.141", "00-AC-6E-24-18-02"},
            {"", "192.168.119.141", ""},
        };
        for (const auto &[line, address, mac] : steps) {
            {
                // Emptied as a receive handler does it: no change, no decode.
                const QSignalBlocker quiet(w.ui().Memo1);
                w.ui().Memo1->clear();
            }
            w.ui().Memo1->appendPlainText(line + "\r\nsecond line");
            QCOMPARE(w.ui().Edit8->text(), address);
            QCOMPARE(w.ui().Edit7->text(), mac);
        }
        QCOMPARE(w.platform.beeps, int(std::size(steps)));
    }

    // A device that repeats its record must not disturb the user editing a read-back field.
    void aRepeatedRecordLeavesTheEditedFieldAlone()
    {
        w.create();
        w.programmingMode(true);
        auto receive = [&](const QString &record) {
            w.ui().Memo1->clear();
            w.ui().Memo1->appendPlainText(record);
        };
        QLineEdit *own = w.ui().Edit8;
        receive(kSample);
        own->setSelection(4, 3);
        receive(kSample);
        QCOMPARE(own->selectedText(), QString("168"));
        QCOMPARE(own->cursorPosition(), 7);
        // A record that does change the field still writes it.
        receive(QString(kSample).replace("77.8D", "77.8E"));
        QCOMPARE(own->text(), QString("192.168.119.142"));
    }

    void decoderIsSilentOutsideProgrammingMode()
    {
        w.create();
        const QStringList before = readBack();
        w.ui().Memo1->appendPlainText(kSample);
        QCOMPARE(w.platform.beeps, 0);
        QCOMPARE(readBack(), before);
    }

    void typingIntoMemo1DecodesEachKeystroke()
    {
        w.create();
        w.programmingMode(true);
        w.ui().PageControl1->setCurrentWidget(w.ui().TabSheet1);
        w.ui().Memo1->setFocus();
        w.ui().Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.ui().Memo1, "ab");
        QCOMPARE(w.platform.beeps, 2);
        // The design line has no separators: every field gets the whole first line.
        QCOMPARE(w.ui().Edit7->text(), QString("Данные от сервера:ab"));
        QCOMPARE(w.ui().Edit4->text(), QString("0"));
    }

    void diagnostics()
    {
        w.create();
        w.programmingMode(true);
        w.ui().Button7->click();
        QCOMPARE(w.ui().Memo1->toPlainText(), QString("192.168.1.1#<1788#1789#C0.A8.D.1#7F-DC-6E-24-18-0C>"));
        QCOMPARE(w.platform.beeps, 1);
        QCOMPARE(w.ui().Edit7->text(), QString("7F-DC-6E-24-18-0C"));
        QCOMPARE(w.ui().Edit4->text(), QString("0"));

        w.ui().Button10->click();
        QVERIFY(w.ui().CheckBox8->isChecked());
        QCOMPARE(w.ui().Edit8->text(), QString("192.168.119.141"));
        QCOMPARE(w.ui().Memo2->document()->lastBlock().text(),
                 QString("<6024#6025#192.168.119.1#192.168.119.141#192.168.119.240#255.255.255.0#00-AC-6E-24-18-02>"));
        // From now on every change decodes the sample, whatever Memo1 holds.
        w.ui().Edit8->setText("1.1.1.1");
        w.ui().Memo1->appendPlainText("garbage");
        QCOMPARE(w.ui().Edit8->text(), QString("192.168.119.141"));

        const int beeps = w.platform.beeps;
        w.ui().Button9->click();
        QCOMPARE(w.platform.beeps, beeps + 1);
        w.ui().Button8->click();
        QCOMPARE(w.ui().Memo2->toPlainText(), QString());
        w.ui().Button8->click();
        QCOMPARE(w.platform.errors, QStringList());
    }

    // Undo in a view takes back what the user typed, never what the program added.
    void undoKeepsWhatTheProgramAdded_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("added");
        QTest::newRow("received-data view") << "Memo1" << QString(kSample);
        QTest::newRow("log") << "Memo2"
                             << "<6024#6025#192.168.119.1#192.168.119.141#192.168.119.240#255.255.255.0#00-AC-6E-24-18-02>";
    }
    void undoKeepsWhatTheProgramAdded()
    {
        QFETCH(QString, view);
        QFETCH(QString, added);
        w.create();
        auto *memo = w.form->findChild<QPlainTextEdit *>(view);
        w.ui().PageControl1->setCurrentWidget(memo->parentWidget());
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, "typed");
        w.ui().Button10->click();
        const QString withLine = memo->toPlainText();
        QVERIFY(withLine.endsWith("typed\n" + added));
        memo->undo();
        QCOMPARE(memo->toPlainText(), withLine);
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, "!");
        QVERIFY(memo->document()->isUndoAvailable());
        memo->undo();
        QCOMPARE(memo->toPlainText(), withLine);
    }

    void mirrorsFollowTyping()
    {
        w.create();
        auto &u = w.ui();
        u.Edit9->clear();
        QStringList plain;
        for (const QChar c : QString("192.168.1.10")) {
            QTest::keyClicks(u.Edit9, QString(c));
            plain << u.Edit16->text();
        }
        QCOMPARE(plain, (QStringList{"1.1.1.1", "13.13.13.13", "C0.C0.C0.C0", "C0.C0.C0.C0", "C0.1.1.1", "C0.10.10.10",
                                     "C0.A8.A8.A8", "C0.A8.A8.A8", "C0.A8.1.1", "C0.A8.1.1", "C0.A8.1.1", "C0.A8.1.A"}));
        QCOMPARE(u.Edit14->text(), QString("C0.A8.01.0A"));
        QCOMPARE(w.platform.errors, QStringList());
        // A bad part reports its conversion error once and leaves both mirrors alone.
        QTest::keyClicks(u.Edit9, "x");
        QCOMPARE(w.platform.errors, QStringList{"'10x' is not a valid integer value."});
        QCOMPARE(u.Edit16->text(), QString("C0.A8.1.A"));
        QCOMPARE(u.Edit14->text(), QString("C0.A8.01.0A"));
    }

    void copyCommandReportsEachBadAddressAndCopiesAll()
    {
        w.create();
        auto &u = w.ui();
        u.Edit4->setText("6024");
        u.Edit8->setText("1.2.3.x");
        u.Edit7->setText("MAC");
        u.Edit11->setText("6025");
        u.Edit18->setText("10.0.0.1");
        u.Edit26->setText("y.0.0.0");
        u.Edit19->setText("z");
        u.Button6->click();
        QCOMPARE(w.platform.errors, (QStringList{"'x' is not a valid integer value.", "'y' is not a valid integer value.",
                                                 "'z' is not a valid integer value."}));
        QCOMPARE((QStringList{u.Edit6->text(), u.Edit9->text(), u.Edit10->text(), u.Edit12->text(), u.Edit20->text(),
                              u.Edit27->text(), u.Edit23->text()}),
                 (QStringList{"6024", "1.2.3.x", "MAC", "6025", "10.0.0.1", "y.0.0.0", "z"}));
        QCOMPARE(u.Edit22->text(), QString("0A.00.00.01"));
        QCOMPARE(u.Edit14->text(), QString("0.0.0.0"));
        // Copying again changes nothing and converts nothing.
        w.platform.errors.clear();
        u.Button6->click();
        QCOMPARE(w.platform.errors, QStringList());
    }

    void commandsDoNothingOutsideProgrammingMode()
    {
        w.create();
        w.ui().Button4->click();
        w.ui().Button5->click();
        QCOMPARE(w.form->UDPClient->Host(), QByteArray("192.168.13.41"));
        QCOMPARE(w.ui().Memo1->toPlainText(), QString("Данные от сервера:"));
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(w.platform.beeps, 0);
    }

    void writeCommandStopsAtABadPort()
    {
        w.create();
        w.programmingMode(true);
        w.ui().Edit12->setText("12a");
        w.ui().Button5->click();
        QCOMPARE(w.platform.errors, QStringList{"'12a' is not a valid integer value."});
        QCOMPARE(w.ui().Memo1->toPlainText(), QString());
        QCOMPARE(w.platform.pauses, QList<int>());
        QCOMPARE(w.platform.beeps, 0);
    }

    // Outside UDP mode no configuration goes out, but the date and time still do. Pending
    // messages are processed once, right after the configuration and before the pause.
    void writeCommandByModeAndTimeSync_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("timeSync");
        QTest::addColumn<QStringList>("arrivals");
        QTest::addColumn<int>("processed");
        const QString config = arrival(kConfigRecord, 1, 0, 0);
        const QString time = arrival(kTimeRecord, 0, 1, 1);
        QTest::newRow("UDP, date and time") << "UDP" << true << QStringList{config, arrival(kTimeRecord, 1, 1, 1)} << 1;
        QTest::newRow("UDP, no date and time") << "UDP" << false << QStringList{config} << 1;
        QTest::newRow("TCP, date and time") << "TCP" << true << QStringList{time} << 0;
        QTest::newRow("TCP, no date and time") << "TCP" << false << QStringList{} << 0;
        QTest::newRow("Indy TCP, date and time") << "Indy TCP" << true << QStringList{time} << 0;
        QTest::newRow("Indy TCP, no date and time") << "Indy TCP" << false << QStringList{} << 0;
    }
    void writeCommandByModeAndTimeSync()
    {
        REQUIRE_ISOLATED_NAMESPACE();
        QFETCH(QString, mode);
        QFETCH(bool, timeSync);
        QFETCH(QStringList, arrivals);
        QFETCH(int, processed);
        w.create();
        auto &u = w.ui();
        Peer peer(w.platform);
        QVERIFY(selectMode(mode));
        if (!timeSync)
            u.CheckBox7->click();
        QCOMPARE(u.CheckBox7->isChecked(), timeSync);
        prepareWriteCommand("127.0.0.1", peer.port());
        u.Button5->click();
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(peer.settle(), arrivals);
        QCOMPARE(w.platform.processed, processed);
        QCOMPARE(w.platform.pauses, timeSync ? QList<int>{500} : QList<int>());
        QCOMPARE(w.platform.beeps, timeSync ? 1 : 0);
        QCOMPARE(u.Memo1->toPlainText(), QString());
    }

    // Only in UDP mode does the get command aim the client at the device, add bindings
    // and send "GO"; in the other modes it leaves everything as it was.
    void getCommandByMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("aimed");
        QTest::newRow("UDP") << "UDP" << true;
        QTest::newRow("TCP") << "TCP" << false;
        QTest::newRow("Indy TCP") << "Indy TCP" << false;
    }
    void getCommandByMode()
    {
        REQUIRE_ISOLATED_NAMESPACE();
        QFETCH(QString, mode);
        QFETCH(bool, aimed);
        // The device at its default address and port, 192.168.1.1:4000, as Edit13 and Edit5 say.
        QTemporaryDir logs;
        const QString log = logs.filePath("device.log");
        QProcess device;
        const auto stop = qScopeGuard([&] {
            device.kill();
            device.waitForFinished();
        });
        QVERIFY2(startDevice(device, "192.168.1.1:4000", log), "the fake device did not start listening");

        w.create();
        auto &u = w.ui();
        Peer peer(w.platform);
        u.Edit2->setText("127.0.0.1");
        u.Edit3->setText(peer.port());
        w.programmingMode(true);
        QVERIFY(selectMode(mode));
        const bool clientOpen = w.form->UDPClient->isActive();
        u.Button4->click();
        QCOMPARE(w.platform.errors, QStringList());
        if (aimed)
            QTRY_VERIFY_WITH_TIMEOUT(!readDeviceLog(log).isEmpty(), 10000);
        QTest::qWait(200);
        QByteArrayList requests;
        for (const LoggedDatagram &d : readDeviceLog(log))
            if (!d.payload.startsWith("Replied from")) // the listener's echo of the device's answer
                requests << d.payload;
        QCOMPARE(requests, aimed ? QByteArrayList{"GO"} : QByteArrayList());
        QCOMPARE(peer.settle(), QStringList());
        QCOMPARE(w.form->UDPClient->Host(), QByteArray(aimed ? "192.168.1.1" : "127.0.0.1"));
        QCOMPARE(w.form->UDPClient->Port(), aimed ? 4000 : peer.port().toInt());
        QCOMPARE(w.form->UDPServer->bindings().size(), size_t(aimed ? 2 : 0));
        QCOMPARE(w.form->UDPServer->isActive(), aimed);
        QCOMPARE(w.form->UDPClient->isActive(), clientOpen); // a send would have opened it
    }

    // A configuration that cannot be sent ends the write command with the client's error:
    // no pause, no date and time, no beep.
    void failedConfigurationSendEndsTheWriteCommand_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("error");
        // The client refuses broadcast destinations before anything reaches the wire.
        QTest::newRow("subnet broadcast") << "192.168.1.255" << "Socket Error # 10013\r\nAccess denied.";
        QTest::newRow("limited broadcast") << "255.255.255.255" << "Socket Error # 10013\r\nAccess denied.";
        QTest::newRow("name that does not resolve") << "no-such-host.invalid" << "Socket Error # 11001\r\nHost not found.";
    }
    void failedConfigurationSendEndsTheWriteCommand()
    {
        REQUIRE_ISOLATED_NAMESPACE();
        QFETCH(QString, host);
        QFETCH(QString, error);
        w.create();
        Peer listener(w.platform, "0.0.0.0");
        QVERIFY(w.ui().CheckBox7->isChecked());
        prepareWriteCommand(host, listener.port());
        w.ui().Button5->click();
        QCOMPARE(w.platform.errors, QStringList{error});
        QCOMPARE(w.platform.pauses, QList<int>());
        QCOMPARE(w.platform.beeps, 0);
        QCOMPARE(w.platform.processed, 0);
        QCOMPARE(listener.settle(), QStringList());
        QCOMPARE(w.ui().Memo1->toPlainText(), QString());
    }

    // Indy TCP mode closes the client and disables the reception switch, and leaves the TCP
    // buttons as the previous mode left them. Like every mode handler it leaves the
    // reception switch's tick and the listener alone.
    void indyModeAfterEitherMode_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QStringList>("controls");
        const QStringList radios{"selected RadioButton_IndyTCP", "RadioButton_UDP", "RadioButtonTCP", "RadioButton_IndyTCP"};
        QTest::newRow("after TCP mode") << "TCP" << radios + QStringList{"Button2", "Button3"};
        QTest::newRow("after UDP mode") << "UDP" << radios;
    }
    void indyModeAfterEitherMode()
    {
        REQUIRE_ISOLATED_NAMESPACE(); // the reception switch binds ports
        QFETCH(QString, previous);
        QFETCH(QStringList, controls);
        w.create();
        auto &u = w.ui();
        u.CheckBox1->click();
        QVERIFY(w.form->UDPServer->isActive());
        u.RadioButtonTCP->click();
        u.Button3->click(); // the disconnect command enables the Indy TCP radio button
        if (previous == "UDP")
            u.RadioButton_UDP->click();
        QCOMPARE(w.form->UDPClient->isActive(), previous == "UDP");
        u.RadioButton_IndyTCP->click();
        QCOMPARE(modeControls(), controls);
        QVERIFY(!w.form->UDPClient->isActive());
        QVERIFY(u.CheckBox1->isChecked());
        QVERIFY(w.form->UDPServer->isActive());
        QCOMPARE(w.platform.errors, QStringList());
    }

    // The date and time go out in every mode: the send opens the client that TCP or Indy TCP
    // mode closed, and it stays open, while the mode and its controls stay as they are.
    void sendReopensTheClosedClient_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("TCP") << "TCP";
        QTest::newRow("Indy TCP") << "Indy TCP";
    }
    void sendReopensTheClosedClient()
    {
        REQUIRE_ISOLATED_NAMESPACE();
        QFETCH(QString, mode);
        w.create();
        auto &u = w.ui();
        Peer peer(w.platform);
        QVERIFY(selectMode(mode));
        QVERIFY(!w.form->UDPClient->isActive());
        const QStringList controls = modeControls();
        prepareWriteCommand("127.0.0.1", peer.port());
        u.Button5->click();
        QCOMPARE(peer.settle(), QStringList{arrival(kTimeRecord, 0, 1, 1)});
        QVERIFY(w.form->UDPClient->isActive());
        QCOMPARE(modeControls(), controls);
        u.Button5->click();
        QCOMPARE(peer.settle(), (QStringList{arrival(kTimeRecord, 0, 1, 1), arrival(kTimeRecord, 0, 2, 2)}));
        // Both from the one socket the first send opened.
        QCOMPARE(peer.sourcePorts, QList<int>(2, w.form->UDPClient->localPort()));
        QCOMPARE(modeControls(), controls);
        QCOMPARE(w.platform.errors, QStringList());
    }

    void historyFileIsWrittenAtExit()
    {
        w.platform.addresses = {"10.9.8.7"};
        w.create();
        const QString path = w.dir.filePath("iphist.dat");
        w.destroy();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "10.9.8.7" + kHistoryLineEnd);
    }
};

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
