// The edit command's system calls on Windows.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "edit_platform.h"

namespace tarnwick::inspect {

namespace {

// With the length given as -1 the count includes the closing NUL: "abc" gives 4, and the last
// resize leaves 3. A failed conversion gives 0, so the text starts as one NUL and ends empty.
std::wstring Wide(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    }
    wide.resize(wide.size() - 1);
    return wide;
}

}  // namespace

bool OpenInBrowser(const char* url) {
    std::wstring address = Wide(url);
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute's old convention: a value above 32 is success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::string CurrentFolderName() {
    wchar_t name[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, name);
    // On success the length leaves out the NUL; when the buffer is too small it is the size
    // needed, which is above MAX_PATH.
    if (length == 0 || length > MAX_PATH) {
        return ".";
    }
    // The length is passed explicitly, so no NUL is counted and nothing has to be cut off
    // afterwards.
    int size = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), nullptr, 0, nullptr,
                                   nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), text.data(), size, nullptr,
                        nullptr);
    return text;
}

}  // namespace tarnwick::inspect
