#include "transport/UdpClient.h"

#include "platform/AppError.h"
#include "transport/Ipv4Text.h"
#include "transport/SocketError.h"
#include "transport/SystemSocketError.h"

#include <QHostInfo>
#include <QUdpSocket>

UdpClient::UdpClient(QObject *parent) : QObject(parent) {}

UdpClient::~UdpClient() = default;

void UdpClient::setActive(bool active)
{
    if (active == isActive())
        return;
    if (!active) {
        m_socket.reset();
        return;
    }
    auto socket = std::make_unique<QUdpSocket>();
    // Not bound to a chosen address or port: the system picks an ephemeral port.
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        throw AppError(QString::fromLatin1(socketerror::kCannotAllocate));
    socketerror::disableBroadcast(socket->socketDescriptor());
    m_socket = std::move(socket);
}

quint16 UdpClient::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

QHostAddress UdpClient::resolve() const
{
    if (const auto address = parseDottedDecimal(m_host))
        return QHostAddress(*address);
    const QHostInfo info = QHostInfo::fromName(QString::fromLatin1(m_host));
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress &address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                return address;
        }
    }
    throw AppError(socketerror::text(socketerror::kHostNotFound));
}

void UdpClient::send(const QByteArray &text)
{
    const QHostAddress destination = resolve();
    setActive(true);
    if (text.size() > 65507)
        throw AppError(QString::fromLatin1(socketerror::kPackageTooBig));
    // Port 0 names no receiver. Windows refuses it as an address it cannot use; Qt elsewhere
    // sends with no destination at all, and Linux's own answer would be "invalid argument".
    const auto port = static_cast<quint16>(m_port & 0xFFFF);
    if (port == 0)
        throw AppError(socketerror::text(socketerror::kAddressNotAvailable));
    socketerror::clearSystemError();
    const qint64 sent = m_socket->writeDatagram(text, destination, port);
    const auto systemError = socketerror::lastSystemError();
    if (sent == text.size())
        return;
    if (sent >= 0)
        throw AppError(QString::fromLatin1(socketerror::kNotAllBytesSent));
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::DatagramTooLargeError)
        throw AppError(QString::fromLatin1(socketerror::kPackageTooBig));
    // Qt reports most failed sends only as a generic network error. A broadcast is refused
    // here, whatever the system found first (with no route at all, "unreachable"); for the
    // rest the system says which.
    if (error == QAbstractSocket::NetworkError && socketerror::isBroadcastDestination(destination))
        throw AppError(socketerror::text(socketerror::kAccessDenied));
    if (error == QAbstractSocket::NetworkError && systemError)
        throw AppError(socketerror::text(*systemError));
    throw AppError(socketerror::text(error));
}
