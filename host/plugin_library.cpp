#include "host/plugin_library.h"

#include <dlfcn.h>

#include <utility>

#include "host/host.h"

namespace vhost {

namespace {
std::string lastDlError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}
}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw HostError("cannot load effect library '" + path + "': " + lastDlError());
    dlerror();
    void* symbol = dlsym(handle_, "main");
    if (!symbol) {
        std::string why = lastDlError();
        close();
        throw HostError("effect library '" + path + "' has no entry point 'main': " + why);
    }
    entry_ = reinterpret_cast<PF_EntryPoint>(symbol);
}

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

void PluginLibrary::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    entry_ = nullptr;
}

}  // namespace vhost
