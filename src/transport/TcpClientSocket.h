// A non-blocking TCP client component: settings, open and close through Active, the
// socket's send and receive, and four events (connect, disconnect, read, error) that a
// window handler answers. An error handler that sets ErrorCode to 0 has dealt with the
// error; otherwise the component reports it as an exception through its error reporter.
// A read event hands over at most kReadChunk bytes and the event loop gets a turn before
// the next one, so a peer streaming at full speed never starves the window. Bytes taken from
// the system are never thrown away: after the peer's close, and at the user's, the read
// events hand over all of them before the disconnect event. A send that fails (the peer has
// closed or reset) is an error event and costs no received byte: the read events still hand
// over everything the system holds, then the disconnect event follows.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QSocketNotifier;
class QTcpSocket;
namespace socketerror {
struct Code;
}

class TcpClientSocket : public QObject
{
    Q_OBJECT
public:
    enum ClientType { ctNonBlocking, ctBlocking };
    enum ErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };

    using NotifyEvent = std::function<void(TcpClientSocket *sender)>;
    using ErrorHandler = std::function<void(TcpClientSocket *sender, ErrorEvent event, int &errorCode)>;

    // Bytes one read event hands over at most, and bytes taken from the system ahead of the
    // read events (beyond that, the peer waits: TCP's own flow control). What is read ahead
    // is what the user's close hands over at once.
    static constexpr qint64 kReadChunk = 8192;
    static constexpr qint64 kReadAheadBytes = 256 * 1024;

    explicit TcpClientSocket(QObject *parent = nullptr);
    ~TcpClientSocket() override; // closes an open connection without a disconnect event

    QString Name;
    QByteArray Host;
    QByteArray Address;
    qint32 Port = 0;
    ClientType clientType = ctNonBlocking;
    int Tag = 0;
    QByteArray Service;

    NotifyEvent OnConnect;
    NotifyEvent OnDisconnect;
    NotifyEvent OnRead;
    ErrorHandler OnError;
    // Where an error no handler dealt with goes (the window's default error display).
    std::function<void(const QString &text)> reportError;
    // Runs after each read event; tells whether more received bytes are waiting.
    std::function<void(bool moreWaiting)> readDone;
    // Asked before each read event: no holds the bytes (and with them the peer, by flow
    // control) until resumeReading.
    std::function<bool()> mayRead;
    void resumeReading();

    bool Active() const { return m_active; }
    // true opens (Host, else Address, at the low 16 bits of Port, over IPv4); false closes
    // whatever the state, aborting a pending attempt; closing a connection runs read events
    // for the bytes already taken from the system, then the disconnect event.
    void setActive(bool active);

    bool connected() const { return m_connected; }
    // Opened, and the attempt has not yet connected or failed.
    bool connecting() const { return m_active && !m_connected; }
    // Sends the bytes as they are; nothing when not connected. Returns what the socket took
    // (what the system has no room for yet goes after it, in order), -1 when the send failed.
    qint64 sendText(const QByteArray &text);
    // The bytes waiting, in order, as one text: at most kReadChunk of them.
    QByteArray receiveText();
    bool moreToRead() const;
    // Dotted decimal while connected (also during its own disconnect event), else empty.
    QByteArray remoteAddress() const { return m_connected ? m_remoteAddress : QByteArray(); }

    // Drops every event handler: a component being freed reports nothing more.
    void detach();

private:
    void fireError(ErrorEvent event, socketerror::Code code);
    void fireDisconnect();
    void fireRead();
    void handOverHeld();
    void peerClosed();
    void resetSocket();
    bool sendUnsent(); // false: the send failed, and its error event has run
    void dropUnsent();

    QTcpSocket *m_socket = nullptr;
    bool m_active = false;
    bool m_connected = false;
    QTimer m_readTimer;
    // The peer has closed, and bytes it sent before are still to be read.
    bool m_closedByPeer = false;
    // A read event was held back for want of room in the views.
    bool m_waitingForRoom = false;
    QByteArray m_remoteAddress;
    // Bytes of the user's sends the system had no room for yet, and what tells when it has.
    QByteArray m_unsent;
    QSocketNotifier *m_writeNotifier = nullptr;
};
