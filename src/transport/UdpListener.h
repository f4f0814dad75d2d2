// The UDP listener: an ordered list of bindings (local address and port), opened together
// by activation. While it is active a receive thread of its own takes every datagram and
// answers it at once (ReceiveThread); the window's thread gets what was taken in batches, at
// most once per display frame, and hands each datagram to one handler, in order.
#pragma once

#include "transport/ReceiveThread.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QUdpSocket;

class UdpBinding
{
public:
    QByteArray IP;           // dotted decimal; empty means all local addresses
    qint32 Port = 0;

    QHostAddress peerAddress; // sender of the datagram being handled
    quint16 peerPort = 0;

    bool isOpen() const { return socket != nullptr; }
    quint16 localPort() const;

private:
    friend class UdpListener;
    std::unique_ptr<QUdpSocket> socket;
};

class UdpListener : public QObject
{
    Q_OBJECT
public:
    explicit UdpListener(QObject *parent = nullptr);
    ~UdpListener() override;

    static constexpr qint32 kDefaultPort = 8090;
    static constexpr qint64 kBufferSize = 8192;
    // Datagrams the receive thread takes from one binding before it turns to the others.
    static constexpr int kReadBatch = 256;
    static constexpr int kSocketBufferBytes = 4 * 1024 * 1024;
    // What the receive thread keeps for the window's thread at most (ReceiveThread::costOf):
    // at 50,000 small datagrams a second, a stall of the window's thread of over 100 ms.
    static constexpr qsizetype kHeldLimitBytes = 1024 * 1024;
    // The window's thread takes what was received at most this often: once a display frame.
    static constexpr int kHandOverMs = 16;

    // The datagram event, on the window's thread. The answer has gone out already.
    using Handler = std::function<void(const QByteArray &data, UdpBinding &binding)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Runs after each batch of datagrams handed over in one turn of the event loop, so that
    // views can take the whole batch in one update; tells whether more datagrams wait.
    void setBatchDone(std::function<void(bool moreWaiting)> batchDone) { m_batchDone = std::move(batchDone); }
    // Asked before each datagram is handed over: no keeps it, and those after it, until
    // takeWaiting is called. Meanwhile the receive thread takes on until it holds
    // kHeldLimitBytes; then datagrams wait in the sockets' buffers (where a flood overflows,
    // as for any UDP receiver).
    void setMayTake(std::function<bool()> mayTake) { m_mayTake = std::move(mayTake); }
    // The views have room again: hands over what waits.
    void takeWaiting();
    // Builds the answer to each datagram. It runs on the receive thread, so it may use only
    // what it holds itself. Taken at activation.
    void setReply(ReceiveThread::Reply reply) { m_reply = std::move(reply); }
    // Nothing received is still on its way to the handler.
    bool idle() const { return m_waiting.empty() && (!m_thread || m_thread->nothingHeld()); }

    // Appends a binding, unless one with the same address and port is listed already:
    // then that one is returned and nothing is added.
    UdpBinding &addBinding(const QByteArray &ip, qint32 port = kDefaultPort);
    const std::vector<std::unique_ptr<UdpBinding>> &bindings() const { return m_bindings; }

    bool isActive() const { return m_active; }
    // Activation opens every binding in list order; a failure closes what this attempt
    // opened, drops the binding that failed and throws AppError. An active listener is
    // left alone. Deactivation stops the receive thread, closes every socket and keeps the
    // list; it returns once nothing more is answered, and hands over what was taken.
    void setActive(bool active);

signals:
    // The receive thread has taken datagrams: emitted on that thread, handled (queued) on
    // the window's.
    void taken();

private:
    struct Waiting {
        TakenDatagram datagram;
        UdpBinding *binding = nullptr; // none: the binding was dropped since
        bool held = false;             // counted by the running receive thread
    };

    void open(UdpBinding &binding);
    void startReceiving();
    void stopReceiving();
    void closeAll();
    void takeOver();
    void handOver();

    std::vector<std::unique_ptr<UdpBinding>> m_bindings;
    Handler m_handler;
    std::function<void(bool moreWaiting)> m_batchDone;
    std::function<bool()> m_mayTake;
    ReceiveThread::Reply m_reply;
    bool m_active = false;
    // The bindings the receive thread watches, in the order of its descriptors.
    std::vector<UdpBinding *> m_receiving;
    std::unique_ptr<ReceiveThread> m_thread;
    std::deque<Waiting> m_waiting;
    QTimer m_frameTimer;
    QElapsedTimer m_sinceHandOver;
};
