#include "host/plugin_library.h"

#include <utility>

namespace vhost {

// Opening, closing and the PiPL are the system's: plugin_library_posix.cpp
// (dlopen, ELF section) or plugin_library_win32.cpp (LoadLibrary, resource).

PluginLibrary::~PluginLibrary() { close(); }

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)) {}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, nullptr);
        entry_ = std::exchange(other.entry_, nullptr);
    }
    return *this;
}

}  // namespace vhost
