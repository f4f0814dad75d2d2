// The Windows tests' way to start a Linux peer under Wine (see peerrelay.cpp): connects to
// the relay the runner started, asks it to start the program, and carries this process's
// standard input and output to and from it, so that a test drives it as any QProcess.
// Killing this process closes the connection, and the relay kills the program.
//
//   peerexec.exe dev|here PROGRAM [ARGUMENTS...]      (TEST_PEER_RELAY_PORT names the port)
#include <QCoreApplication>
#include <QDir>
#include <QTcpSocket>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <thread>
#include <windows.h>

namespace {

// A path the test made on its side ("C:/users/.../Temp/x/device.log") names a Linux file
// for the program: Wine tells which.
QString forLinux(const QString &argument)
{
    const bool windowsPath = argument.size() > 2 && argument[0].isLetter() && argument[1] == QLatin1Char(':')
                             && (argument[2] == QLatin1Char('/') || argument[2] == QLatin1Char('\\'));
    if (!windowsPath)
        return argument;
    using ToUnix = char *(CDECL *)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return argument;
    const std::wstring wide = QDir::toNativeSeparators(argument).toStdWString();
    char *unixPath = toUnix(wide.c_str());
    if (!unixPath)
        return argument;
    const QString result = QString::fromUtf8(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    _setmode(_fileno(stdout), _O_BINARY);
    QStringList args = app.arguments();
    args.removeFirst();
    const quint16 port = qEnvironmentVariableIntValue("TEST_PEER_RELAY_PORT");
    if (args.size() < 2 || port == 0) {
        std::fprintf(stderr, "usage: peerexec dev|here PROGRAM [ARGUMENTS...] with TEST_PEER_RELAY_PORT set\n");
        return 2;
    }
    QTcpSocket relay;
    relay.connectToHost(QHostAddress::LocalHost, port);
    if (!relay.waitForConnected(5000)) {
        std::fprintf(stderr, "peerexec: no relay at 127.0.0.1:%u\n", port);
        return 2;
    }
    QByteArray line;
    for (const QString &argument : std::as_const(args))
        line += forLinux(argument).toUtf8().toPercentEncoding() + ' ';
    line.back() = '\n';
    relay.write(line);

    QObject::connect(&relay, &QTcpSocket::readyRead, [&relay] {
        const QByteArray data = relay.readAll();
        std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
        std::fflush(stdout);
    });
    QObject::connect(&relay, &QTcpSocket::disconnected, &app, &QCoreApplication::quit);
    // Standard input blocks: a thread of its own reads it and hands each piece to the socket.
    std::thread([&relay] {
        char buffer[4096];
        DWORD got = 0;
        // One read returns what has come so far (fread would wait for a whole buffer).
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            const QByteArray data(buffer, qsizetype(got));
            QMetaObject::invokeMethod(&relay, [&relay, data] { relay.write(data); }, Qt::QueuedConnection);
        }
    }).detach();
    const int status = app.exec();
    std::fflush(stdout);
    // The reading thread may still wait on standard input.
    std::_Exit(status);
}
