// --set arguments, one a line, checked against the controls as the plug-in
// registers them through the host, then applied to the host.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/control_fields.h"
#include "cli/set_values.h"
#include "fuzz_input.h"
#include "shot/plugin_session.h"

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
        std::vector<vcli::SetArgument> args;
        for (std::string line; std::getline(lines, line) && args.size() < 16;)
            args.push_back(vcli::parseSetArgument(line, vcli::controlFieldNames()));
        vcli::applySetValues(session.plugin.host(), vcli::checkSetValues(args, session.controls));
    } catch (const vcli::BadInput&) {
    }
    return 0;
}
