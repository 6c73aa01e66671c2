/*
 * Turns the last Windows error into one line for a message, with the numeric code always appended
 * so that it survives when the system has no text for it.
 */
#include "host/win32_error.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vhost {

std::string lastErrorText() {
    // Read before anything else, since later system calls can overwrite it.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : std::string();
    // The system allocated this buffer, so it is freed here, after the copy.
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return (out.empty() ? std::string("system error") : out) + " (" + std::to_string(code) + ")";
}

}  // namespace vhost
