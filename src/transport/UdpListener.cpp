#include "transport/UdpListener.h"

#include "platform/AppError.h"
#include "transport/Ipv4Text.h"
#include "transport/SocketError.h"
#include "transport/SystemSocketError.h"

#include <QUdpSocket>
#include <QVariant>

quint16 UdpBinding::localPort() const
{
    return socket ? socket->localPort() : 0;
}

void UdpBinding::sendTo(const QByteArray &data, const QHostAddress &address, quint16 port)
{
    if (!socket)
        throw AppError(socketerror::text(QAbstractSocket::UnsupportedSocketOperationError));
    socketerror::clearSystemError();
    const qint64 sent = socket->writeDatagram(data, address, port);
    if (sent == data.size())
        return;
    const auto systemError = socketerror::lastSystemError();
    if (sent >= 0)
        throw AppError(QString::fromLatin1(socketerror::kNotAllBytesSent));
    if (socket->error() == QAbstractSocket::DatagramTooLargeError)
        throw AppError(QString::fromLatin1(socketerror::kPackageTooBig));
    // Qt calls most failed sends a network error; the system says which.
    if (socket->error() == QAbstractSocket::NetworkError && systemError)
        throw AppError(socketerror::text(*systemError));
    throw AppError(socketerror::text(socket->error()));
}

UdpListener::UdpListener(QObject *parent) : QObject(parent)
{
    m_buffer.resize(64 * 1024); // more than UDP carries
}

UdpListener::~UdpListener()
{
    closeAll();
}

UdpBinding &UdpListener::addBinding(const QByteArray &ip, qint32 port)
{
    for (const auto &binding : m_bindings) {
        if (binding->IP == ip && (binding->Port & 0xFFFF) == (port & 0xFFFF))
            return *binding;
    }
    m_bindings.push_back(std::make_unique<UdpBinding>());
    UdpBinding &binding = *m_bindings.back();
    binding.IP = ip;
    binding.Port = port;
    return binding;
}

void UdpListener::setActive(bool active)
{
    if (active == m_active)
        return;
    if (!active) {
        closeAll();
        m_active = false;
        return;
    }
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it) {
        try {
            open(**it);
        } catch (const AppError &) {
            // Nothing of a failed attempt stays open, and the binding that cannot be opened
            // is dropped so that the next attempt, after the user fixed the field, can work.
            closeAll();
            m_bindings.erase(it);
            throw;
        }
    }
    m_active = true;
}

void UdpListener::open(UdpBinding &binding)
{
    binding.socket.reset();
    QHostAddress address(QHostAddress::AnyIPv4);
    if (!binding.IP.isEmpty()) {
        const auto parsed = parseDottedDecimal(binding.IP);
        if (!parsed)
            throw AppError(QStringLiteral("'%1' is not a valid IP address").arg(QString::fromLatin1(binding.IP)));
        address = QHostAddress(*parsed);
    }
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(address, static_cast<quint16>(binding.Port & 0xFFFF), QAbstractSocket::DontShareAddress)) {
        switch (socket->error()) {
        case QAbstractSocket::AddressInUseError:
            throw AppError(QString::fromLatin1(socketerror::kAddressInUse));
        case QAbstractSocket::SocketResourceError:
            throw AppError(QString::fromLatin1(socketerror::kCannotAllocate));
        default:
            throw AppError(socketerror::text(socket->error()));
        }
    }
    socketerror::disableBroadcast(socket->socketDescriptor());
    socketerror::ignorePortUnreachable(socket->socketDescriptor());
    // Room for bursts while the window is busy; the system caps it at its own limit.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(int(kSocketBufferBytes)));
    UdpBinding *target = &binding;
    connect(socket.get(), &QUdpSocket::readyRead, this, [this, target] { readPending(target, true); });
    binding.socket = std::move(socket);
}

void UdpListener::takeWaiting()
{
    for (auto &binding : m_bindings) {
        if (binding->socket && binding->socket->hasPendingDatagrams())
            readPending(binding.get(), false);
    }
}

void UdpListener::readPending(UdpBinding *binding, bool notified)
{
    // A bounded batch per turn keeps the window painting and answering clicks during a
    // flood; the socket notifier fires again while datagrams are waiting, once one has
    // been read. A datagram left unread silences it until takeWaiting.
    bool moreWaiting = true;
    for (int n = 0; n < kReadBatch; ++n) {
        QUdpSocket *socket = binding->socket.get();
        // The notifier has just said a datagram waits: ask the socket only after the first.
        if (!socket || ((n > 0 || !notified) && !socket->hasPendingDatagrams())) {
            moreWaiting = false;
            break;
        }
        if (m_mayTake && !m_mayTake())
            break;
        QHostAddress peer;
        quint16 peerPort = 0;
        // Room for any datagram: one longer than the receive buffer is told by its own size
        // and dropped whole, never shown truncated, whatever a system says of a datagram cut
        // short (Wine reports it as 0 bytes). This spares a separate peek at every size.
        const qint64 got = socket->readDatagram(m_buffer.data(), m_buffer.size(), &peer, &peerPort);
        if (got < 0 || got > kBufferSize)
            continue;
        binding->peerAddress = peer;
        binding->peerPort = peerPort;
        if (!m_handler)
            continue;
        try {
            m_handler(QByteArray(m_buffer.constData(), got), *binding);
        } catch (...) {
            // Whatever handling one datagram raises is dropped; the next one is handled.
        }
    }
    if (m_batchDone)
        m_batchDone(moreWaiting);
}

void UdpListener::closeAll()
{
    for (auto &binding : m_bindings)
        binding->socket.reset();
}
