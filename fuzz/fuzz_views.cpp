// The received-data views under the fuzzer's bytes: each input is a script of receives,
// clears, tab switches, the user's keys and clicks and turns of the event loop, run on the
// one window (ViewsModel.h, which starts each run from what the window holds); a window
// that differs from the model aborts the run.
#include "FakePlatform.h"
#include "ViewsModel.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Window {
    FakePlatform platform;
    QTemporaryDir dir;
    TForm1 form{platform, dir.filePath(QStringLiteral("iphist.dat"))};
};
Window *window = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_views";
    static char *argv[] = {name, nullptr};
    // Neither is ever destroyed: the process ends with the fuzzer, and Qt's own globals
    // may already be gone by the time static objects are.
    new QApplication(argc, argv);
    window = new Window;
    window->form.show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ViewsModelRun run(window->form, window->platform,
                      QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const QString failure = run.run();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "property failed: %s\nafter: %s\n", qPrintable(failure), qPrintable(run.trace()));
        std::abort();
    }
    return 0;
}
