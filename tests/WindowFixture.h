// A window under test: the real TForm1 on fake platform services, its history file in a
// temporary folder, and short ways to reach its controls by their design names.
#pragma once

#include "FakePlatform.h"
#include "ReceivedViews.h"
#include "Unit1.h"
#include "transport/UdpListener.h"
#include "ui_Unit1.h"

#include <QTemporaryDir>
#include <memory>

// iphist.dat is read by people only, never by a peer: it ends its lines as the platform's
// text files do, CR LF on Windows (as Notepad and the tool's earlier versions there expect)
// and LF elsewhere.
#ifdef Q_OS_WIN
inline const QByteArray kHistoryLineEnd = QByteArrayLiteral("\r\n");
#else
inline const QByteArray kHistoryLineEnd = QByteArrayLiteral("\n");
#endif

struct WindowFixture {
    FakePlatform platform;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    void create(bool show = true)
    {
        form = std::make_unique<TForm1>(platform, dir.filePath(QStringLiteral("iphist.dat")));
        if (show)
            form->show();
    }
    void destroy() { form.reset(); }
    Ui::TForm1 &ui() const { return *form->ui(); }
    // Everything the listener took is in the views and fields. Its answers go out before
    // that, from its own thread: a peer that has its answer waits for this before it looks.
    bool listenerSettled() const { return form->UDPServer->idle() && form->receivedViews()->idle(); }
    void programmingMode(bool on)
    {
        if (ui().CheckBox3->isChecked() != on)
            ui().CheckBox3->click();
    }
};
