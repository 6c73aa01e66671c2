/*
 * Loads the plug-in into a host and pairs its global set-up with global set-down. Plug-in error
 * codes pass through checkPluginResult, which turns them into a ShotError, while load problems
 * become a ShotInputError. Parameter set-up is a separate step, and registeredControls reads the
 * definitions the host holds at the time of the call.
 */
#include "session/plugin_session.h"

#include <sys/stat.h>

#include "composition/shot_error.h"

namespace vshot {

std::string errorName(PF_Err err) {
    const char* name = nullptr;
    switch (err) {
        case PF_Err_NONE: name = "PF_Err_NONE"; break;
        case PF_Err_OUT_OF_MEMORY: name = "PF_Err_OUT_OF_MEMORY"; break;
        case PF_Err_INTERNAL_STRUCT_DAMAGED: name = "PF_Err_INTERNAL_STRUCT_DAMAGED"; break;
        case PF_Err_INVALID_INDEX: name = "PF_Err_INVALID_INDEX"; break;
        case PF_Err_BAD_CALLBACK_PARAM: name = "PF_Err_BAD_CALLBACK_PARAM"; break;
        case PF_Interrupt_CANCEL: name = "PF_Interrupt_CANCEL"; break;
    }
    return name ? std::string(name) + " (" + std::to_string(err) + ")" : "error " + std::to_string(err);
}

void checkPluginResult(PF_Err err, const std::string& what) {
    if (err != PF_Err_NONE) throw ShotError(what + " failed: " + errorName(err));
}

PluginSession::PluginSession(const std::string& pluginPath) {
    struct stat st {};
    // Checked ahead of loading, so a wrong path gets a message of its own with a hint.
    if (::stat(pluginPath.c_str(), &st) != 0)
        throw ShotInputError("plug-in not found: " + pluginPath + " (build the voxtera_plugin target, or give --plugin PATH)");
    try {
        host_ = std::make_unique<vhost::Host>(pluginPath);
    } catch (const vhost::HostError& e) {
        throw ShotInputError("cannot load plug-in " + pluginPath + ": " + e.what());
    }
    // Every frame of a shot or a studio session goes through this host.
    host_->recordCalls(false);
    checkPluginResult(host_->globalSetup(), "global set-up");
    // Reached only after a successful set-up. If the constructor throws earlier, the destructor
    // does not run, so global set-down is not called, but host_ is still released.
    setUp_ = true;
}

PluginSession::~PluginSession() {
    if (setUp_) host_->globalSetdown();
}

void PluginSession::setUpParameters() { checkPluginResult(host_->paramsSetup(), "parameter set-up"); }

std::vector<RegisteredControl> PluginSession::registeredControls() const {
    const std::vector<PF_ParamDef>& defs = host_->definitions();
    const std::vector<std::string>& choices = host_->choiceStrings();
    std::vector<RegisteredControl> out(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        out[i].def = defs[i];
        // Choice strings may be fewer than definitions; the rest stay empty.
        if (i < choices.size()) out[i].choices = choices[i];
    }
    return out;
}

}  // namespace vshot
