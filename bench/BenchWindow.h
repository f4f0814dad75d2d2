// The real window on fake platform services, set up for a measurement as a user leaves it:
// programming mode on, and under a real X server the "Work Socket" tab in front.
#pragma once

#include "BenchSupport.h"

#include "FakePlatform.h"
#include "Unit1.h"
#include "transport/UdpListener.h"
#include "ui_Unit1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <memory>

struct BenchWindow {
    FakePlatform platform;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    Ui::TForm1 &ui() const { return *form->ui(); }

    void open()
    {
        if (!dir.isValid())
            fail(QStringLiteral("no temporary folder for the history file"));
        platform.addresses = {QStringLiteral("127.0.0.1")};
        form = std::make_unique<TForm1>(platform, dir.filePath(QStringLiteral("iphist.dat")));
        form->show();
        if (realWindow() && !QTest::qWaitForWindowExposed(form.get()))
            fail(QStringLiteral("the window was not shown on the X server"));
        QCoreApplication::processEvents();
        if (!ui().CheckBox3->isChecked())
            ui().CheckBox3->click();
        if (realWindow())
            showTab(ui().TabSheet1);
    }
    // Reception on at the port, every run starting from an empty log.
    void openListening(quint16 port)
    {
        open();
        ui().Edit3->setText(QString::number(port));
        if (!ui().CheckBox1->isChecked())
            ui().CheckBox1->click();
        clearLog();
        if (!ui().CheckBox3->isChecked() || !form->UDPServer->isActive())
            fail(QStringLiteral("the window did not start listening: %1").arg(platform.errors.join(QStringLiteral("; "))));
    }
    void showTab(QWidget *tab)
    {
        ui().PageControl1->setCurrentWidget(tab);
        QCoreApplication::processEvents();
    }
    long long logLines() const
    {
        const QTextDocument *log = ui().Memo2->document();
        return log->isEmpty() ? 0 : log->blockCount();
    }
    void clearLog()
    {
        QCoreApplication::processEvents();
        ui().Button8->click();
        QCoreApplication::processEvents();
    }
};
