#include "transport/TcpClientSocket.h"

#include "transport/SocketError.h"
#include "transport/SystemSocketError.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <sys/socket.h>
#endif

namespace {

// One send on the socket's non-blocking descriptor: the bytes the system took, 0 when it has
// no room now, -1 when it refused them (the reason left for socketerror::lastSystemError).
//
// Sends bypass QTcpSocket::write on purpose. Qt answers a write the system refuses by
// closing the descriptor at once (QNativeSocketEngine::nativeWrite on EPIPE or ECONNRESET,
// WSAECONNRESET or WSAECONNABORTED) and then aborting the socket
// (QAbstractSocketPrivate::writeToSocket), whose close drops Qt's read buffer: everything
// the peer sent before its close that was not read yet would be gone. A send that fails here
// leaves the descriptor open, so the reads go on to the end of what the peer sent.
qint64 sendOnDescriptor(qintptr descriptor, const char *data, qint64 size)
{
#ifdef Q_OS_WIN
    const int length = static_cast<int>(std::min<qint64>(size, 1 << 20));
    const int sent = ::send(static_cast<SOCKET>(descriptor), data, length, 0);
    if (sent == SOCKET_ERROR)
        return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    return sent;
#else
    for (;;) {
        const ssize_t sent = ::send(static_cast<int>(descriptor), data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno != EINTR)
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
#endif
}

} // namespace

TcpClientSocket::TcpClientSocket(QObject *parent) : QObject(parent)
{
    m_readTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this, &TcpClientSocket::fireRead);
}

TcpClientSocket::~TcpClientSocket()
{
    detach();
    resetSocket();
}

void TcpClientSocket::detach()
{
    OnConnect = nullptr;
    OnDisconnect = nullptr;
    OnRead = nullptr;
    OnError = nullptr;
    reportError = nullptr;
    readDone = nullptr;
    mayRead = nullptr;
}

void TcpClientSocket::resetSocket()
{
    if (!m_socket)
        return;
    // No signal of the old socket may reach a handler once it is being discarded.
    m_socket->disconnect(this);
    dropUnsent();
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_readTimer.stop();
    m_closedByPeer = false;
    m_waitingForRoom = false;
}

void TcpClientSocket::fireError(ErrorEvent event, socketerror::Code code)
{
    int errorCode = code.number;
    QPointer<TcpClientSocket> self(this);
    if (OnError)
        OnError(this, event, errorCode);
    if (!self || errorCode == 0)
        return;
    const QString text = QStringLiteral("Socket error %1 (%2) on %3 to %4")
                             .arg(errorCode)
                             .arg(QLatin1String(code.description))
                             .arg(event == eeLookup ? QStringLiteral("lookup")
                                  : event == eeSend ? QStringLiteral("send")
                                                    : QStringLiteral("connect"))
                             .arg(QString::fromLatin1(Host.isEmpty() ? Address : Host));
    if (reportError)
        reportError(text);
}

void TcpClientSocket::fireDisconnect()
{
    // The address stays readable during the event; the connection counts as closed after it.
    QPointer<TcpClientSocket> self(this);
    if (OnDisconnect)
        OnDisconnect(this);
    if (self)
        m_connected = false;
}

void TcpClientSocket::setActive(bool active)
{
    if (!active) {
        const bool wasConnected = m_connected;
        m_active = false;
        if (wasConnected) {
            QPointer<TcpClientSocket> self(this);
            handOverHeld();
            if (!self)
                return;
        }
        resetSocket();
        if (wasConnected)
            fireDisconnect();
        return;
    }
    if (m_active && m_connected)
        return;
    // Opening again while an attempt is pending starts a fresh attempt.
    resetSocket();
    m_connected = false;
    m_active = true;
    const QByteArray target = !Host.isEmpty() ? Host : Address;
    if (target.isEmpty()) {
        // Neither host nor address: the attempt fails at once, with an error and then a
        // disconnect event, inside the call.
        m_active = false;
        QPointer<TcpClientSocket> self(this);
        fireError(eeLookup, socketerror::kHostNotFound);
        if (self && OnDisconnect)
            OnDisconnect(this);
        return;
    }

    m_socket = new QTcpSocket(this);
    QTcpSocket *socket = m_socket;
    socket->setReadBufferSize(kReadAheadBytes);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket != m_socket)
            return;
        m_connected = true;
        m_remoteAddress = socket->peerAddress().toString().toLatin1();
        if (OnConnect)
            OnConnect(this);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // While a read event is queued, that one takes the new bytes too.
        if (socket == m_socket && !m_readTimer.isActive())
            fireRead();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket != m_socket)
            return;
        dropUnsent();
        if (!m_connected)
            return;
        // Everything the peer sent before it closed is read before the disconnect event,
        // which the last read event brings (at once when nothing is left).
        m_closedByPeer = true;
        if (!m_readTimer.isActive())
            fireRead();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (socket != m_socket)
            return;
        // Qt has closed the descriptor already: nothing more can be sent on it.
        if (socket->socketDescriptor() == -1)
            dropUnsent();
        // A peer's close is a disconnect, not an error.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        const bool wasConnected = m_connected;
        const ErrorEvent event = error == QAbstractSocket::HostNotFoundError ? eeLookup
                                 : wasConnected                               ? eeReceive
                                                                              : eeConnect;
        QPointer<TcpClientSocket> self(this);
        fireError(event, socketerror::forSocketError(error));
        if (!self || socket != m_socket)
            return;
        if (!wasConnected) {
            m_active = false;
            // A failed lookup is followed by a disconnect event, as a missing host is.
            if (error == QAbstractSocket::HostNotFoundError && OnDisconnect)
                OnDisconnect(this);
        }
    });
    // IPv4 only, like everything in this system: a name whose lookup lists an IPv6 address
    // first must still connect over IPv4.
    socket->connectToHost(QString::fromLatin1(target), static_cast<quint16>(Port & 0xFFFF), QIODevice::ReadWrite,
                          QAbstractSocket::IPv4Protocol);
}

// The user closes: nothing more is taken from the system, and what was taken goes to the
// read events now, in kReadChunk pieces (at most kReadAheadBytes in all).
void TcpClientSocket::handOverHeld()
{
    m_readTimer.stop();
    m_waitingForRoom = false;
    QPointer<TcpClientSocket> self(this);
    QTcpSocket *socket = m_socket;
    while (self && socket && socket == m_socket && moreToRead()) {
        const qint64 before = socket->bytesAvailable();
        if (OnRead)
            OnRead(this);
        if (!self || socket != m_socket || socket->bytesAvailable() >= before)
            break;
    }
    if (self && readDone)
        readDone(false);
}

void TcpClientSocket::resumeReading()
{
    if (m_waitingForRoom && m_socket && !m_readTimer.isActive()) {
        m_waitingForRoom = false;
        m_readTimer.start(0);
    }
}

void TcpClientSocket::fireRead()
{
    // A read event always carries something.
    if (!moreToRead()) {
        if (m_closedByPeer)
            peerClosed();
        return;
    }
    // The views are full: the bytes wait here, then in the system, then at the peer.
    if (mayRead && !mayRead()) {
        m_waitingForRoom = true;
        return;
    }
    QPointer<TcpClientSocket> self(this);
    QTcpSocket *socket = m_socket;
    const qint64 before = socket->bytesAvailable();
    if (OnRead)
        OnRead(this);
    if (!self || socket != m_socket)
        return;
    const bool more = moreToRead();
    if (readDone)
        readDone(more);
    if (!self || socket != m_socket)
        return;
    // The next piece comes after the event loop has had a turn, from a timer rather than a
    // posted event: a timer takes its turn with every other timer, so a peer streaming at
    // full speed starves none of them. A handler that took nothing is not called again
    // until new bytes arrive.
    if (more && socket->bytesAvailable() < before)
        m_readTimer.start(0);
    else if (m_closedByPeer)
        peerClosed();
}

void TcpClientSocket::peerClosed()
{
    m_closedByPeer = false;
    m_active = false;
    fireDisconnect();
}

qint64 TcpClientSocket::sendText(const QByteArray &text)
{
    // After the peer's close has been read, Qt has closed the descriptor: nothing goes out.
    if (!m_connected || !m_socket || m_socket->socketDescriptor() == -1)
        return 0;
    const bool idle = m_unsent.isEmpty();
    m_unsent += text;
    if (idle && !sendUnsent())
        return -1;
    return text.size();
}

bool TcpClientSocket::sendUnsent()
{
    const qintptr descriptor = m_socket ? m_socket->socketDescriptor() : -1;
    while (!m_unsent.isEmpty() && descriptor != -1) {
        socketerror::clearSystemError();
        const qint64 sent = sendOnDescriptor(descriptor, m_unsent.constData(), m_unsent.size());
        if (sent < 0) {
            // Usually the peer has closed or reset: an error event, and the reads go on.
            const socketerror::Code code = socketerror::lastSystemError().value_or(
                socketerror::forSocketError(QAbstractSocket::RemoteHostClosedError));
            dropUnsent();
            fireError(eeSend, code);
            return false;
        }
        if (sent == 0) {
            if (!m_writeNotifier) {
                m_writeNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
                connect(m_writeNotifier, &QSocketNotifier::activated, this, &TcpClientSocket::sendUnsent);
            }
            m_writeNotifier->setEnabled(true);
            return true;
        }
        m_unsent.remove(0, sent);
    }
    dropUnsent();
    return true;
}

void TcpClientSocket::dropUnsent()
{
    m_unsent.clear();
    if (m_writeNotifier) {
        // It may be the notifier whose signal is running now.
        m_writeNotifier->setEnabled(false);
        m_writeNotifier->deleteLater();
        m_writeNotifier = nullptr;
    }
}

QByteArray TcpClientSocket::receiveText()
{
    return m_socket ? m_socket->read(kReadChunk) : QByteArray();
}

bool TcpClientSocket::moreToRead() const
{
    return m_socket && m_socket->bytesAvailable() > 0;
}
