// The listener's receive thread. It waits on the open bindings' sockets at once, takes each
// datagram, answers it at once from the socket that received it, and keeps it for the
// window's thread, which takes over whatever waits (takeOver) when it is told (ready), and
// says when it has handed datagrams on to the views (handedOn). The window's thread never
// makes it wait: a stall there (a layout, a repaint, a message box) delays nobody's answer.
//
// What it keeps is bounded: it takes from the system only while less than heldLimit bytes
// wait for the window's thread, which hands them on as the views have room; otherwise the
// datagrams wait in the sockets, as they would for any receiver, until the window's thread
// has handed on half of what was kept.
//
// Where the system allows it, the thread runs before the window's thread while that one
// keeps up (see setRaised in the source), so that an answer does not wait out the window's
// time slice.
#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TakenDatagram {
    QByteArray data;
    int socket = 0; // which of the descriptors the thread was started with received it
    QHostAddress peerAddress;
    quint16 peerPort = 0;
};

class ReceiveThread
{
public:
    // Builds the answer to a datagram; runs on the receive thread.
    using Reply = std::function<QByteArray(const QByteArray &data)>;
    // Runs on the receive thread when datagrams wait for the window's thread and none did
    // before; it may only post something to the window's thread.
    using Ready = std::function<void()>;

    // Datagrams longer than maxDatagram are dropped whole; round datagrams at most are taken
    // from one socket before the thread turns to the others. Starts at once.
    ReceiveThread(std::vector<qintptr> descriptors, qint64 maxDatagram, int round, qsizetype heldLimit, Reply reply,
                  Ready ready);
    // Stops it, as stop() does.
    ~ReceiveThread();
    ReceiveThread(const ReceiveThread &) = delete;
    ReceiveThread &operator=(const ReceiveThread &) = delete;

    // Returns once the thread has ended: nothing is taken or answered after it. What it took
    // is still there for takeOver.
    void stop();

    // The window's thread: appends everything taken since the last call, oldest first, and
    // says whether there was any. While there was, the thread does not tell it (ready) of
    // what it takes next: the window's thread comes back for it on its own, once a frame,
    // so that a steady stream never wakes it from here. Once there was none, the next
    // datagram taken is told again.
    bool takeOver(std::deque<TakenDatagram> &into);
    // The window's thread has handed this datagram on; its bytes no longer count.
    void handedOn(const TakenDatagram &datagram) { m_held.fetch_sub(costOf(datagram)); }
    // After handing on: wakes the thread if it waits for room and half of it is free.
    void roomMade();
    // Nothing taken is still waiting for the window's thread to hand it on.
    bool nothingHeld() const { return m_held.load() == 0; }

    // What one kept datagram counts against heldLimit: its bytes and a share for its keeping,
    // so that a flood of empty datagrams is bounded too.
    static qsizetype costOf(const TakenDatagram &datagram) { return datagram.data.size() + 64; }

private:
    void run();
    bool mayTake() const;
    void flush(std::vector<TakenDatagram> &batch);

    std::vector<qintptr> m_descriptors;
    qint64 m_maxDatagram;
    int m_round;
    qsizetype m_heldLimit;
    Reply m_reply;
    Ready m_ready;

    // The thread's wake-up: a datagram to a loopback socket of its own that its wait
    // watches too, the one wake a wait on sockets can have on every system. Without one (the
    // system refused it) the thread looks for stop and room every few milliseconds.
    qintptr m_wake = -1;
    QByteArray m_wakeAddress; // the wake socket's own address, as the system stores it
    void wake();

    std::atomic<bool> m_stop{false};
    std::atomic<qsizetype> m_held{0};

    std::mutex m_mutex; // guards what follows
    std::deque<TakenDatagram> m_queue;
    bool m_readyPosted = false;
    bool m_waitingForRoom = false;

    std::thread m_thread;
};
