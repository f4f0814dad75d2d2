// Stands in for Windows' netsh.exe in the installer check under Wine, whose own netsh does
// nothing: appends its command line, as the installer or the uninstaller wrote it, in UTF-8
// as one line to netsh.log beside itself, and succeeds. scripts/check-windows-install.sh
// puts it into the Wine prefix's system32 and reads what was asked of the firewall.
#include <windows.h>

#include <string>

int main()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length < 4 || length >= MAX_PATH)
        return 1;
    std::wstring logPath(path, length - 3); // "...\netsh." without "exe"
    logPath += L"log";

    const wchar_t *commandLine = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
    std::string line(size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, line.data(), size, nullptr, nullptr);
    line.back() = '\n'; // in place of the terminating zero

    // Appended in one write, so that lines from programs run one after another stay whole.
    const HANDLE file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size() ? 0 : 1;
}
