// The program body: the application, its one window, and the message loop.
#include "DesignFonts.h"
#include "Unit1.h"
#include "platform/QtPlatform.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Project1"));
    // The installed menu entry and icon: the desktop matches the window to its entry, and the
    // window shows the icon where the theme has it.
    QGuiApplication::setDesktopFileName(QStringLiteral("device-commissioner"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("device-commissioner")));
    mapDesignFonts();
    QtPlatform platform;
    TForm1 Form1(platform);
    Form1.show();
    return QApplication::exec();
}
