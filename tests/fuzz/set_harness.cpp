// --set arguments, one a line, checked against the controls as the plug-in
// registers them through the host, then applied to the host.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "composition/control_fields.h"
#include "composition/shot_error.h"
#include "fuzz_input.h"
#include "session/plugin_session.h"
#include "session/set_values.h"

namespace {

struct Session {
    vshot::PluginSession plugin{VOXTERA_PLUGIN_FILE};
    std::vector<vshot::RegisteredControl> controls;
    Session() {
        plugin.setUpParameters();
        controls = plugin.registeredControls();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    try {
        std::vector<vshot::SetArgument> args;
        for (std::string line; std::getline(lines, line) && args.size() < 16;)
            args.push_back(vshot::parseSetArgument(line, vshot::controlFieldNames()));
        vshot::applySetValues(session.plugin.host(), vshot::checkSetValues(args, session.controls));
    } catch (const vshot::ShotInputError&) {
    }
    return 0;
}
