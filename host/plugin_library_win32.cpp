/*
 * Implements loading, unloading and property list access with the Win32 loader and resource calls.
 * The constructor either leaves both module and entry point set or throws after releasing the
 * module. The property list comes from the loaded module rather than from the file, so it needs a
 * live handle.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "host/host.h"
#include "host/plugin_library.h"
#include "host/win32_error.h"

namespace vhost {

namespace {

HMODULE moduleOf(void* handle) { return static_cast<HMODULE>(handle); }

// Where the host looks for the property list: type "PIPL", 16000, U.S. English.
constexpr WORD kPiplResourceId = 16000;
// Primary language 9 and sublanguage 1 combine to (1 << 10) | 9 = 1033, the number the error
// message below shows.
constexpr WORD kPiplLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    // No error dialogs from the system loader; failures come back as exceptions.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle_ = LoadLibraryA(path.c_str());
    // Taken before the error mode is restored, since a further system call may change the last
    // error. The mode is process-wide, so it is put back before anything can throw on a failed
    // load.
    const std::string why = handle_ ? std::string() : lastErrorText();
    SetErrorMode(previousMode);
    if (!handle_) throw HostError("cannot load effect library '" + path + "': " + why);
    FARPROC symbol = GetProcAddress(moduleOf(handle_), "main");
    if (!symbol) {
        // Read before close(), as FreeLibrary may overwrite the last error. The destructor will
        // not run after a throw here, hence the explicit close.
        const std::string missing = lastErrorText();
        close();
        throw HostError("effect library '" + path + "' has no entry point 'main': " + missing);
    }
    entry_ = reinterpret_cast<PF_EntryPoint>(reinterpret_cast<void*>(symbol));
}

// Clearing both members makes a second call do nothing and keeps entry() from returning an address
// in an unloaded module.
void PluginLibrary::close() {
    if (handle_) FreeLibrary(moduleOf(handle_));
    handle_ = nullptr;
    entry_ = nullptr;
}

std::vector<uint8_t> PluginLibrary::piplBytes() const {
    if (!handle_) throw HostError("no effect library is loaded");
    HRSRC found = FindResourceExA(moduleOf(handle_), "PIPL", MAKEINTRESOURCEA(kPiplResourceId), kPiplLanguage);
    if (!found) throw HostError("'" + path_ + "': no PIPL resource 16000 (language 1033): " + lastErrorText());
    const DWORD size = SizeofResource(moduleOf(handle_), found);
    HGLOBAL loaded = LoadResource(moduleOf(handle_), found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // An empty resource is treated as unreadable, so a caller never receives an empty list.
    if (!bytes || size == 0) throw HostError("'" + path_ + "': the PIPL resource cannot be read: " + lastErrorText());
    const auto* first = static_cast<const uint8_t*>(bytes);
    return std::vector<uint8_t>(first, first + size);  // resources are never freed while the module is loaded
}

}  // namespace vhost
