// What a TCP peer sends reaches the traffic log whatever the user does meanwhile: random
// sequences of the peer's writes, pauses, close or reset, and the user's sends, disconnects,
// connects, clears and tab switches, in fixed and named mode, checked against a model.
//
// The rule (README, "Received data"): Memo2, line breaks taken out (and in named mode the
// address in front of each read), holds the bytes each connection's peer sent, in order:
// all of them when the peer closed or reset before the user's "Отключиться", else a prefix
// of them (what the connection had read). "Очистить окно" empties what arrived before it.
// The status line ends at the disconnect text.
//
// make test runs a fixed seed list; TCP_MODEL_SEEDS=N runs seeds 1..N, TCP_MODEL_SEED=S one.
// A failing sequence prints its seed and its actions.
#include "FakePeer.h"
#include "LogBudget.h"
#include "LogEscape.h"
#include "NetTest.h"
#include "ReceivedViews.h"
#include "WindowFixture.h"

#include <QDeadlineTimer>
#include <QtTest>
#include <array>
#include <cstring>
#include <random>

namespace {

const QString kDisconnected = QStringLiteral("Отключен \u0422\u0421\u0420");
const QString kAddress = QStringLiteral("127.0.0.1");
// Each connection of a sequence writes from an alphabet of its own, so the log splits into
// connections by character alone. No '.', so the address in front of a named client's read
// never occurs inside a payload.
const char *const kAlphabets[] = {"ABCDEFGHIJKLMNOP", "QRSTUVWXYZabcdef", "ghijklmnopqrstuv", "wxyz0123456789!#"};
constexpr int kMaxConnections = 4;
// Before sends stopped going through QTcpSocket::write, seeds 1 (fixed mode) and 6 (named)
// lost received bytes on every run, 12 (named, a reset) on some; 3 adds a cheap fixed-mode
// sequence. Of seeds 1-40, 1, 6, 17, 23 and 27 failed in one run, 12 in another.
const QList<int> kSeeds = {1, 3, 6, 12};

int alphabetOf(QChar c)
{
    for (int k = 0; k < kMaxConnections; ++k) {
        if (c.unicode() < 128 && std::strchr(kAlphabets[k], c.toLatin1()))
            return k;
    }
    return -1;
}

QByteArray withoutBreaks(QByteArray bytes)
{
    bytes.replace('\r', QByteArray()).replace('\n', QByteArray());
    return bytes;
}

struct Connection {
    QByteArray sent;           // what the peer was told to write, line breaks included
    bool peerEnded = false;    // the peer closed or reset it once everything was handed over
    bool userEnded = false;    // "Отключиться" came while the client still had it open
    bool clearedWhileOpen = false;
    bool clearedAfterEnd = false;
};

} // namespace

class TcpModelTest : public QObject
{
    Q_OBJECT
    WindowFixture w;
    std::mt19937 rng;
    bool named = false;
    QList<Connection> connections;
    QStringList actions;
    QStringList expectedMessages;
    std::unique_ptr<FakePeer> peer;
    int peerCommands = 0;

    void tellPeer(const QByteArray &command)
    {
        ++peerCommands;
        peer->command(command);
    }

    int random(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }
    bool chance(int percent) { return random(1, 100) <= percent; }
    QString status() const { return w.ui().StatusPanel0->text(); }
    QString disconnectedText() const { return named ? kAddress + " - " + kDisconnected : kDisconnected; }
    TcpClientSocket *client() const
    {
        return named ? w.form->findNamedClient(QStringLiteral("Client127_0_0_1")) : w.form->Client1;
    }
    // The client holds the newest connection open: connected, or still handing over what the
    // peer sent before its close.
    bool open() const { return !connections.isEmpty() && client() && client()->connected(); }
    bool peerMayWrite() const
    {
        return open() && !connections.last().peerEnded && !connections.last().userEnded;
    }

    // Waits, with the window's events going, until the peer has carried out every command;
    // returns as soon as it has.
    bool peerDone()
    {
        QDeadlineTimer deadline(60000);
        while (peer->count("done ") != peerCommands && !deadline.hasExpired())
            peer->poll();
        return peer->count("done ") == peerCommands;
    }

    void note(const QString &action) { actions << action; }

    QByteArray payload(int size)
    {
        const char *alphabet = kAlphabets[connections.size() - 1];
        // Long lines, short lines, and breaks of every kind, also split across writes; few
        // lines in a large write, which the log's memory would otherwise feel.
        const int breakEvery = size > 1000000 ? std::array<int, 2>{0, 2000}[random(0, 1)]
                                              : std::array<int, 4>{0, 8, 64, 2000}[random(0, 3)];
        QByteArray bytes;
        bytes.reserve(size);
        while (bytes.size() < size) {
            if (breakEvery > 0 && random(1, breakEvery) == 1)
                bytes += std::array<const char *, 3>{"\r", "\n", "\r\n"}[random(0, 2)];
            else
                bytes += alphabet[random(0, 15)];
        }
        return bytes.left(size);
    }

    void connectNow()
    {
        if (!named) {
            if (open() || connections.size() == kMaxConnections) {
                note("connect (nothing to do)");
                if (open())
                    w.ui().Button2->click();
                return;
            }
        } else if (client() || connections.size() == kMaxConnections) {
            note("connect (the name is registered or the sequence has its connections)");
            if (client()) {
                w.ui().Button2->click();
                expectedMessages << QStringLiteral("   Такой Socked - уже имеется.");
            }
            return;
        }
        note("connect");
        // The peer writes to every connection it holds: what it was told for the earlier one
        // must be carried out before the next one exists.
        QVERIFY(peerDone());
        w.ui().RadioButtonTCP->click();
        w.ui().Button2->click();
        connections.append(Connection());
        const int accepted = connections.size();
        QTRY_VERIFY_WITH_TIMEOUT(open(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT((peer->poll(), peer->count("accepted") == accepted), 5000);
    }

    // "Передать Серверу", now and then twice in a row.
    void userSends()
    {
        note("send");
        w.ui().Button1->click();
        if (chance(50)) {
            const int ms = random(0, 150);
            note(QStringLiteral("send again %1 ms later").arg(ms));
            QTest::qWait(ms);
            w.ui().Button1->click();
        }
    }

    void step()
    {
        const int roll = random(1, 100);
        if (roll <= 30 && peerMayWrite()) {
            const int size = chance(50) ? random(1, 2000) : chance(60) ? random(2000, 65536) : random(65536, 1000000);
            const QByteArray bytes = payload(size);
            connections.last().sent += bytes;
            note(QStringLiteral("peer writes %1").arg(size));
            tellPeer("send " + escapeForLog(bytes));
        } else if (roll <= 38 && peerMayWrite()) {
            Connection &c = connections.last();
            // Often a burst first: more than the views, the client's read-ahead and the
            // systems' buffers hold together, so that the close finds bytes still unread.
            if (chance(50)) {
                const int size = random(8000000, 13000000);
                const QByteArray bytes = payload(size);
                c.sent += bytes;
                note(QStringLiteral("peer writes %1").arg(size));
                tellPeer("send " + escapeForLog(bytes));
            }
            c.peerEnded = true;
            // Under Wine a reset is now and then lost (README): there the peer closes instead.
            const bool reset = chance(40) && !underWine();
            tellPeer(reset ? "resetflushed" : "closeflushed");
            // Often the user acts only once the peer has closed, while the client is still
            // handing over what it sent: the more it still holds, the better.
            if (chance(70)) {
                note(reset ? "peer resets, and the test waits for it" : "peer closes, and the test waits for it");
                QVERIFY(peerDone());
                if (chance(70))
                    userSends();
            } else {
                note(reset ? "peer resets" : "peer closes");
            }
        } else if (roll <= 55) {
            const int ms = chance(50) ? random(0, 5) : random(5, 60);
            note(QStringLiteral("pause %1 ms").arg(ms));
            QTest::qWait(ms);
        } else if (roll <= 72) {
            userSends();
        } else if (roll <= 76 && open()) {
            // Only while a connection is open: a clear after the last one's end would leave
            // nothing to check.
            note("clear");
            for (int k = 0; k < connections.size(); ++k)
                (k == connections.size() - 1 ? connections[k].clearedWhileOpen : connections[k].clearedAfterEnd) = true;
            w.ui().Button8->click();
        } else if (roll <= 86) {
            const bool log = chance(50);
            note(log ? "tab Stream Work Socket +" : "tab Work Socket");
            w.ui().PageControl1->setCurrentWidget(w.form->findChild<QWidget *>(log ? "TabSheet3" : "TabSheet1"));
        } else if (roll <= 93) {
            note("disconnect");
            if (open())
                connections.last().userEnded = true;
            w.ui().Button3->click();
        } else {
            connectNow();
        }
    }

    // Memo2 against the model, connection by connection.
    QString mismatch() const
    {
        QString log = w.ui().Memo2->toPlainText();
        if (named)
            log.remove(kAddress);
        log.remove(QLatin1Char('\n'));
        QList<QByteArray> shown(connections.size());
        int last = 0;
        for (const QChar c : std::as_const(log)) {
            const int k = alphabetOf(c);
            if (k < 0 || k >= connections.size())
                return QStringLiteral("a character no connection sent: U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            if (k < last)
                return QStringLiteral("connection %1's bytes after connection %2's").arg(k).arg(last);
            last = k;
            shown[k] += c.toLatin1();
        }
        for (int k = 0; k < connections.size(); ++k) {
            const Connection &c = connections[k];
            const QByteArray sent = withoutBreaks(c.sent);
            const QByteArray &got = shown[k];
            const bool whole = c.peerEnded && !c.userEnded;
            const QString what = QStringLiteral("connection %1 (%2 bytes sent, %3 shown): ").arg(k).arg(sent.size()).arg(got.size());
            if (c.clearedAfterEnd) {
                if (!got.isEmpty())
                    return what + "a clear after its end left bytes in the log";
            } else if (c.clearedWhileOpen) {
                if (!got.isEmpty() && (whole ? !sent.endsWith(got) : !sent.contains(got)))
                    return what + (whole ? "what follows the clear is not the end of what was sent"
                                         : "what follows the clear is not a piece of what was sent");
            } else if (whole ? got != sent : !sent.startsWith(got)) {
                qsizetype same = 0;
                while (same < got.size() && same < sent.size() && got[same] == sent[same])
                    ++same;
                return what + (whole ? "not all of what was sent" : "not a prefix of what was sent")
                       + QStringLiteral(", the first %1 bytes agree").arg(same);
            }
        }
        return QString();
    }

private slots:
    void initTestCase() { REQUIRE_ISOLATED_NAMESPACE(); }
    void init()
    {
        w.platform = FakePlatform();
        w.create();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo().noquote() << "the failing sequence:" << actions.join(", ");
        peer.reset();
        w.destroy();
    }

    void randomSequences_data()
    {
        QTest::addColumn<int>("seed");
        QList<int> seeds = kSeeds;
        if (const int count = qEnvironmentVariableIntValue("TCP_MODEL_SEEDS"); count > 0) {
            seeds.clear();
            for (int seed = 1; seed <= count; ++seed)
                seeds << seed;
        }
        if (qEnvironmentVariableIsSet("TCP_MODEL_SEED"))
            seeds = {qEnvironmentVariableIntValue("TCP_MODEL_SEED")};
        for (int seed : std::as_const(seeds))
            QTest::addRow("seed %d", seed) << seed;
    }
    void randomSequences()
    {
        QFETCH(int, seed);
        rng.seed(static_cast<unsigned>(seed));
        named = seed % 2 == 0;
        connections.clear();
        actions = QStringList{named ? "named mode" : "fixed mode"};
        expectedMessages.clear();
        peerCommands = 0;
        peer = std::make_unique<FakePeer>();
        QVERIFY(peer->start("127.0.0.1:6022", false));

        // The log keeps everything: its budget has rules of its own, checked elsewhere.
        w.form->receivedViews()->logBudget().setBytes(qint64(4) << 30);
        w.ui().RadioButtonTCP->click();
        if (named)
            w.ui().CheckBox6->click();
        w.ui().Edit2->setText(kAddress);
        w.ui().Button8->click();
        connectNow();
        for (int i = 0; i < 40 && !QTest::currentTestFailed(); ++i)
            step();
        if (QTest::currentTestFailed())
            return;

        // The peer ends what is still open; the client hands everything over.
        if (peerMayWrite()) {
            note("peer closes (end of the sequence)");
            connections.last().peerEnded = true;
            tellPeer("closeflushed");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!open(), 60000);
        // What is on its way to the log goes in.
        QTRY_COMPARE_WITH_TIMEOUT(w.form->receivedViews()->pendingChars(), qsizetype(0), 30000);

        const QString wrong = mismatch();
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(wrong)));
        QCOMPARE(status(), disconnectedText());
        QCOMPARE(w.platform.errors, QStringList());
        QCOMPARE(w.platform.messages, expectedMessages);
    }
};

QTEST_MAIN(TcpModelTest)
#include "tst_tcpmodel.moc"
