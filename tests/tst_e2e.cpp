// One configuration cycle against the fake device at the program's default addresses:
// the window on the "pc" side (192.168.1.2), the device on the "dev" side (192.168.1.1:4000).
#include "ConfigCycle.h"
#include "NetTest.h"

#include <QtTest>

class EndToEndTest : public QObject
{
    Q_OBJECT
    WindowFixture w;
    QTemporaryDir dir;
    QProcess device;
    QString log;

private slots:
    void initTestCase()
    {
        REQUIRE_ISOLATED_NAMESPACE();
        log = dir.filePath("device.log");
        QVERIFY2(startDevice(device, "192.168.1.1:4000", log), "the fake device did not start listening");
    }
    void cleanupTestCase()
    {
        device.kill();
        device.waitForFinished();
    }

    void getCopyWrite()
    {
        runConfigCycle(w, log);
        w.destroy();
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_e2e.moc"
