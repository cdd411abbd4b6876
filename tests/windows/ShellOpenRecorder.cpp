// Stands in for the system browser under Wine: registered as the https handler, it is started by
// the shell with `"<recorder>" "<record file>" "<address>"` and writes its whole command line, as
// the UTF-16 Windows gave it, to the record file in UTF-8. Windows only.

#include <windows.h>

#include <string>

int main() {
    const wchar_t* line = GetCommandLineW();
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(line, &count);
    if (arguments == nullptr || count < 2) return 2;
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);
    // Written whole under another name, then renamed: a reader never sees half of it.
    const std::wstring file = arguments[1];
    const std::wstring partial = file + L".partial";
    const HANDLE out = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(out);
    LocalFree(arguments);
    return MoveFileExW(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
