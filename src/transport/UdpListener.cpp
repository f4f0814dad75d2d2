#include "transport/UdpListener.h"

#include "platform/AppError.h"
#include "transport/Ipv4Text.h"
#include "transport/SocketError.h"

#include <QThread>
#include <QUdpSocket>
#include <QVariant>

quint16 UdpBinding::localPort() const
{
    return socket ? socket->localPort() : 0;
}

UdpListener::UdpListener(QObject *parent) : QObject(parent)
{
    m_frameTimer.setSingleShot(true);
    // The frame timer is only ever set for the next frame: when it fires, that frame has come.
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        m_sinceHandOver.invalidate();
        handOver();
    });
    connect(this, &UdpListener::taken, this, &UdpListener::handOver, Qt::QueuedConnection);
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
        // What the thread took before it stopped is shown and logged.
        handOver();
        return;
    }
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it) {
        try {
            open(**it);
        } catch (const AppError &) {
            // Nothing of a failed attempt stays open, and the binding that cannot be opened
            // is dropped so that the next attempt, after the user fixed the field, can work.
            closeAll();
            for (Waiting &waiting : m_waiting) {
                if (waiting.binding == it->get())
                    waiting.binding = nullptr;
            }
            m_bindings.erase(it);
            throw;
        }
    }
    startReceiving();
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
    binding.socket = std::move(socket);
}

void UdpListener::startReceiving()
{
    std::vector<qintptr> descriptors;
    m_receiving.clear();
    for (auto &binding : m_bindings) {
        // The receive thread reads the socket from now on. A socket in no thread has no
        // notifier that could wake the window's thread for a datagram.
        binding->socket->moveToThread(nullptr);
        descriptors.push_back(binding->socket->socketDescriptor());
        m_receiving.push_back(binding.get());
    }
    m_thread = std::make_unique<ReceiveThread>(std::move(descriptors), kBufferSize, kReadBatch, kHeldLimitBytes,
                                               m_reply, [this] { emit taken(); });
}

void UdpListener::stopReceiving()
{
    if (!m_thread)
        return;
    m_thread->stop();
    takeOver();
    for (Waiting &waiting : m_waiting)
        waiting.held = false;
    m_thread.reset();
}

void UdpListener::takeOver()
{
    if (!m_thread)
        return;
    std::deque<TakenDatagram> taken;
    if (!m_thread->takeOver(taken))
        return;
    for (TakenDatagram &datagram : taken) {
        UdpBinding *binding = m_receiving.at(static_cast<size_t>(datagram.socket));
        m_waiting.push_back({std::move(datagram), binding, true});
    }
    // More may follow, and the thread does not say so now: come back in a frame for it.
    if (!m_frameTimer.isActive())
        m_frameTimer.start(kHandOverMs);
}

void UdpListener::takeWaiting()
{
    takeOver();
    m_sinceHandOver.invalidate();
    handOver();
}

void UdpListener::handOver()
{
    // Once a frame at most: the views take a frame's datagrams in one update.
    if (m_thread && m_sinceHandOver.isValid() && m_sinceHandOver.elapsed() < kHandOverMs) {
        if (!m_frameTimer.isActive())
            m_frameTimer.start(int(kHandOverMs - m_sinceHandOver.elapsed()));
        return;
    }
    m_frameTimer.stop();
    takeOver();
    if (m_waiting.empty())
        return;
    m_sinceHandOver.start();
    while (!m_waiting.empty()) {
        // The rest waits for room in the views (takeWaiting); the thread keeps taking
        // until it holds its limit.
        if (m_mayTake && !m_mayTake())
            break;
        Waiting waiting = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (waiting.held && m_thread)
            m_thread->handedOn(waiting.datagram);
        UdpBinding dropped;
        UdpBinding &binding = waiting.binding ? *waiting.binding : dropped;
        binding.peerAddress = waiting.datagram.peerAddress;
        binding.peerPort = waiting.datagram.peerPort;
        if (!m_handler)
            continue;
        try {
            m_handler(waiting.datagram.data, binding);
        } catch (...) {
            // Whatever handling one datagram raises is dropped; the next one is handled.
        }
    }
    if (m_thread)
        m_thread->roomMade();
    if (m_batchDone)
        m_batchDone(!idle());
}

void UdpListener::closeAll()
{
    stopReceiving();
    for (auto &binding : m_bindings) {
        // A socket the receive thread read is in no thread; the window's thread takes it
        // back to close it.
        if (binding->socket && !binding->socket->thread())
            binding->socket->moveToThread(QThread::currentThread());
        binding->socket.reset();
    }
}
