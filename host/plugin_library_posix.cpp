/*
 * Implements loading, unloading and property list access with dlopen and the ELF reader. The
 * constructor either leaves both handle and entry point set or throws with nothing left open.
 */
#include <dlfcn.h>

#include "host/host.h"
#include "host/pipl_reader.h"
#include "host/plugin_library.h"

namespace vhost {

namespace {
std::string lastDlError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}
}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    // Clears any earlier error, so the text reported below belongs to this call.
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw HostError("cannot load effect library '" + path + "': " + lastDlError());
    dlerror();
    void* symbol = dlsym(handle_, "main");
    if (!symbol) {
        // Fetched before close(), because dlclose may replace the error text. The explicit close
        // is needed as the destructor does not run when a constructor throws.
        std::string why = lastDlError();
        close();
        throw HostError("effect library '" + path + "' has no entry point 'main': " + why);
    }
    entry_ = reinterpret_cast<PF_EntryPoint>(symbol);
}

void PluginLibrary::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    entry_ = nullptr;
}

// Reads the file at path_ again, not the loaded image, so the file must still be there.
std::vector<uint8_t> PluginLibrary::piplBytes() const { return readElfSection(path_, "pipl"); }

}  // namespace vhost
