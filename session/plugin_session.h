// The plug-in loaded into a stand-in host for the length of one run: global
// set-up when opened, global set-down on every way out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "composition/control_values.h"
#include "host/host.h"

namespace vshot {

// $VOXTERA_PLUGIN when set; else the plug-in beside the running executable
// (Voxtera.so, or Voxtera.aex on Windows), or where an install puts it relative
// to the executable (../lib/voxtera/Voxtera.so) when none is beside it.
std::string defaultPluginPath();

// "PF_Err_INTERNAL_STRUCT_DAMAGED (512)", or the number alone for codes without a name.
std::string errorName(PF_Err err);

class PluginSession {
public:
    // ShotInputError when the library is missing or cannot be loaded; ShotError
    // when global set-up fails.
    explicit PluginSession(const std::string& pluginPath);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    vhost::Host& host() { return *host_; }

    // Parameter set-up; ShotError on a plug-in error.
    void setUpParameters();
    // The controls as the host received them, indexed by host index (0 is the input layer).
    std::vector<RegisteredControl> registeredControls() const;

private:
    std::unique_ptr<vhost::Host> host_;
    bool setUp_ = false;
};

// ShotError "<what> failed: <error name>" unless err is PF_Err_NONE.
void checkPluginResult(PF_Err err, const std::string& what);

}  // namespace vshot
