// How received data reaches the views: the same lines whatever the timing, the user's edit
// after what has arrived, a bounded backlog under a flood, and the log's memory budget.
#include "NetTest.h"
#include "ViewsModel.h"
#include "WindowFixture.h"

#include "ReceivedViews.h"
#include "TextCodec.h"
#include "exchange/ConfigDecoder.h"
#include "platform/AppError.h"
#include "transport/UdpListener.h"

#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <random>

namespace {

// The lines a log holds after these receives: one per receive, and one more per line break
// inside it (CR LF, a lone CR and a lone LF are each one break).
QStringList expectedLines(const QStringList &receives)
{
    QStringList lines;
    for (const QString &text : receives)
        lines += text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    return lines;
}

// What a plain-text view holds, line by line. An empty view reads as one empty line; the
// tests that use this always have at least one line.
QStringList linesOf(const QPlainTextEdit *view)
{
    return view->toPlainText().split(QLatin1Char('\n'));
}

bool settled(const ReceivedViews &views)
{
    return views.pendingChars() == 0;
}

} // namespace

class ReceivedTest : public QObject
{
    Q_OBJECT
    WindowFixture w;

private slots:
    void cleanup() { w.destroy(); }

    // The log's lines depend on the receives alone: applied one per turn, all in one batch,
    // in the pieces of a hidden log, or by the frames of a log on screen. The received-data
    // view holds the last receive's lines.
    void theLinesAreTheSameWhateverTheTiming_data()
    {
        QTest::addColumn<QStringList>("receives");
        QTest::newRow("empty first after clearing") << QStringList{"", "b"};
        QTest::newRow("a lone CR at the end") << QStringList{"a\r", "b"};
        QTest::newRow("CR LF inside") << QStringList{"x\r\ny"};
        QTest::newRow("CR and LF in two reads") << QStringList{"x\r", "\ny"};
        QTest::newRow("all of them") << QStringList{"", "a\r", "b", "x\r\ny", "x\r", "\ny", "\r", "\n", ""};
        QTest::newRow("one empty receive") << QStringList{""};
    }
    void theLinesAreTheSameWhateverTheTiming()
    {
        QFETCH(QStringList, receives);
        QTabWidget tabs;
        auto *received = new QPlainTextEdit;
        auto *log = new QPlainTextEdit;
        auto *other = new QWidget;
        tabs.addTab(received, "received");
        tabs.addTab(log, "log");
        tabs.addTab(other, "other");
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        ReceivedViews views(received, log, &tabs);

        // Repeated past a hidden log's piece, so that piece boundaries fall everywhere in it.
        QStringList all;
        while (all.size() <= 2 * ReceivedViews::kLogPieceLines)
            all += receives;
        const QStringList expected = expectedLines(all);
        const QStringList expectedReceived = expectedLines({all.last()});

        enum Way { OnePerTurn, OneBatch, HiddenPieces, OnScreen };
        for (const Way way : {OnePerTurn, OneBatch, HiddenPieces, OnScreen}) {
            tabs.setCurrentWidget(way == OnScreen ? static_cast<QWidget *>(log) : other);
            views.clear(received);
            views.clear(log);
            for (qsizetype i = 0; i < all.size(); ++i) {
                views.replaceReceived(all[i]);
                views.appendToLog(all[i]);
                const bool last = i + 1 == all.size();
                if (way == OnePerTurn) {
                    views.receiveDone(false);
                    QTRY_VERIFY(settled(views));
                } else if (way != OneBatch) {
                    views.receiveDone(!last);
                }
            }
            if (way == OneBatch)
                views.receiveDone(false);
            QTRY_VERIFY(settled(views));
            QCOMPARE(linesOf(log), expected);
            tabs.setCurrentWidget(received);
            QCOMPARE(linesOf(received), expectedReceived);
        }
    }

    // Text on its way to a view goes in before the user's edit reaches it: the edit lands on
    // the newest text, and the read-back fields show what the decoder made of it.
    void theUsersEditLandsOnWhatHasArrived_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("received"); // Memo1 afterwards, lines joined by \n
        QTest::addColumn<QString>("address");  // Edit8 afterwards
        QTest::addColumn<QString>("lastLogLine");
        const QString record = "<10#20#1.2.3.4#5.6.7.8#9.A.B.C#D.E.F.10#MAC>";
        QTest::newRow("received-data view") << "Memo1" << record + "\ntailx" << "5.6.7.8" << "tail";
        QTest::newRow("read-back field") << "Edit8" << record + "\ntail" << "5.6.7.8x" << "tail";
        QTest::newRow("log") << "Memo2" << record + "\ntail" << "5.6.7.8" << "tailx";
    }
    void theUsersEditLandsOnWhatHasArrived()
    {
        QFETCH(QString, target);
        QFETCH(QString, received);
        QFETCH(QString, address);
        QFETCH(QString, lastLogLine);
        w.create();
        w.programmingMode(true);
        QWidget *widget = w.form->findChild<QWidget *>(target);
        w.ui().PageControl1->setCurrentWidget(target == "Memo2" ? w.ui().TabSheet3 : w.ui().TabSheet1);
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        ReceivedViews *views = w.form->receivedViews();
        // A datagram as the listener hands it over; the echo has no socket to go out of.
        auto receive = [&](const QString &text, bool moreWaiting) {
            UdpBinding binding;
            try {
                w.form->UDPServerUDPRead(w.form->UDPServer, bytesOf(text), binding);
            } catch (const AppError &) {
            }
            views->receiveDone(moreWaiting);
        };

        receive(textOf(std::string_view(exchange::kSampleRecord)) + "\r\nfirst", false);
        QTRY_VERIFY(settled(*views));
        QCOMPARE(w.ui().Edit8->text(), QString("192.168.119.141"));
        // The next record is on its way (a view on screen waits for its frame) as the key comes.
        receive("<10#20#1.2.3.4#5.6.7.8#9.A.B.C#D.E.F.10#MAC>\r\ntail", true);
        QVERIFY(!settled(*views));
        if (auto *view = qobject_cast<QPlainTextEdit *>(widget))
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        else
            QTest::keyClick(widget, Qt::Key_End);
        QTest::keyClick(widget, Qt::Key_X);

        QTRY_VERIFY(settled(*views));
        QTest::qWait(3 * ReceivedViews::kFrameMs);
        QCOMPARE(w.ui().Memo1->toPlainText(), received);
        QCOMPARE(w.ui().Edit8->text(), address);
        QCOMPARE(w.ui().Memo2->document()->lastBlock().text(), lastLogLine);
    }

    // A sender on another thread floods the listener with the largest datagrams taken: the
    // text on its way to the views stays under its bound, and every datagram the window took
    // (each one decoded, so each one beeps) is a line of the log.
    void aFloodKeepsThePendingTextBounded_data()
    {
        QTest::addColumn<bool>("logOnScreen");
        QTest::newRow("log hidden") << false;
        QTest::newRow("log on screen") << true;
    }
    void aFloodKeepsThePendingTextBounded()
    {
        REQUIRE_ISOLATED_NAMESPACE();
        QFETCH(bool, logOnScreen);
        w.platform.addresses = {"127.0.0.1"};
        w.create();
        w.programmingMode(true);
        w.ui().PageControl1->setCurrentWidget(logOnScreen ? w.ui().TabSheet3 : w.ui().TabSheet2);
        w.ui().CheckBox1->click();
        QVERIFY(w.form->UDPServer->isActive());
        w.ui().Button8->click();
        w.platform.beeps = 0;
        ReceivedViews *views = w.form->receivedViews();
        views->resetPeakPendingChars();

        constexpr int kDatagrams = 4000;
        std::atomic<int> sent{0};
        std::unique_ptr<QThread> sender(QThread::create([&sent] {
            QUdpSocket socket;
            const QByteArray payload(UdpListener::kBufferSize, 'x');
            for (int i = 0; i < kDatagrams; ++i) {
                if (socket.writeDatagram(payload, QHostAddress::LocalHost, 6022) == payload.size())
                    ++sent;
            }
        }));
        sender->start();
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 60000);
        // Settled: nothing on its way, and nothing more taken since the last look.
        int beeps = -1;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const bool still = settled(*views) && beeps == w.platform.beeps;
                                     beeps = w.platform.beeps;
                                     return still;
                                 }()),
                                 60000);

        QVERIFY2(views->peakPendingChars() <= ReceivedViews::kPendingLimitChars,
                 qPrintable(QString::number(views->peakPendingChars())));
        QVERIFY(w.platform.beeps > 0);
        QCOMPARE(w.ui().Memo2->document()->blockCount(), w.platform.beeps);
        QCOMPARE(w.ui().Memo2->document()->lastBlock().text(), QString(UdpListener::kBufferSize, 'x'));
        QCOMPARE(w.platform.errors, QStringList());
        qInfo("%d sent, %d taken, peak pending %lld characters", sent.load(), w.platform.beeps,
              static_cast<long long>(views->peakPendingChars()));
    }

    // Random sequences of receives, clears, tab switches, the user's keys, clicks and wheel
    // turns, and turns of the event loop of random length: the views and the read-back
    // fields end as the model of the README's rules says. VIEWS_MODEL_SEEDS=N runs N seeds
    // more after the fixed ones (longer runs: fuzz_views).
    void theViewsFollowTheirRulesWhateverHappens_data()
    {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u})
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
        const int more = qEnvironmentVariableIntValue("VIEWS_MODEL_SEEDS");
        for (int i = 0; i < more; ++i)
            QTest::newRow(qPrintable(QString("seed %1").arg(1000 + i))) << quint32(1000 + i);
    }
    void theViewsFollowTheirRulesWhateverHappens()
    {
        QFETCH(quint32, seed);
        w.create();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        std::mt19937 random(seed);
        QByteArray script(400, Qt::Uninitialized);
        for (char &byte : script)
            byte = static_cast<char>(random());
        ViewsModelRun run(*w.form, w.platform, script);
        const QString failure = run.run();
        QVERIFY2(failure.isEmpty(), qPrintable(failure + "after: " + run.trace()));
    }

    // Past its budget the log drops its oldest lines in a large piece and says how many at
    // its top; below the budget, after a drop, and after clearing, it keeps every line.
    void theLogKeepsToItsBudget()
    {
        QTabWidget tabs;
        auto *received = new QPlainTextEdit;
        auto *log = new QPlainTextEdit;
        tabs.addTab(received, "received");
        tabs.addTab(log, "log");
        ReceivedViews views(received, log, &tabs);
        auto add = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                views.appendToLog(QString("line %1").arg(i));
                views.receiveDone(true);
            }
            views.receiveDone(false);
            QTRY_VERIFY(settled(views));
        };
        constexpr int kLines = 5000;
        // Room for a tenth of them.
        const qint64 budget = kLines / 10 * (LogBudget::kLineOverheadBytes + 2 * 10);
        views.logBudget().setBytes(budget);

        views.clear(log);
        add(0, kLines / 20);
        QCOMPARE(log->document()->blockCount(), kLines / 20);
        QCOMPARE(log->document()->firstBlock().text(), QString("line 0"));

        for (int round = 0; round < 2; ++round) {
            views.clear(log);
            add(0, kLines);
            const QStringList lines = linesOf(log);
            const QRegularExpressionMatch marker =
                QRegularExpression(QStringLiteral("^\u2026 удалено строк: (\\d+)$")).match(lines.first());
            QVERIFY2(marker.hasMatch(), qPrintable(lines.first()));
            const int dropped = marker.captured(1).toInt();
            // Most went; what is left are the newest, in order, under the budget.
            QVERIFY(dropped > kLines / 2);
            QCOMPARE(lines.size() - 1, kLines - dropped);
            for (int i = 1; i < lines.size(); ++i)
                QCOMPARE(lines[i], QString("line %1").arg(dropped + i - 1));
            QVERIFY(LogBudget::estimate(log->document()) <= budget);
            // The drop is over: the next lines stay, until the budget is passed again.
            add(kLines, kLines + 10);
            const QStringList more = linesOf(log);
            QCOMPARE(more.first(), lines.first());
            QCOMPARE(more.size(), lines.size() + 10);
        }
    }
};

QTEST_MAIN(ReceivedTest)
#include "tst_received.moc"
