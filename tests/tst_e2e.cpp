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
        startInDev(device, qEnvironmentVariable("FAKEDEVICE"), {"--listen", "192.168.1.1:4000", "--log", log});
        QVERIFY(device.waitForStarted());
        QTest::qWait(300);
        QCOMPARE(device.state(), QProcess::Running);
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
