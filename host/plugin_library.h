// The effect library, loaded by path, and its entry point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/effect_api.h"

namespace vhost {

class PluginLibrary {
public:
    PluginLibrary() = default;
    explicit PluginLibrary(const std::string& path);  // throws HostError
    ~PluginLibrary();
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }
    PF_EntryPoint entry() const { return entry_; }
    // The property list the library carries (ELF section "pipl", or resource
    // 16000 of type "PIPL" on Windows); throws HostError when it has none.
    std::vector<uint8_t> piplBytes() const;

private:
    void close();
    std::string path_;
    void* handle_ = nullptr;
    PF_EntryPoint entry_ = nullptr;
};

}  // namespace vhost
