// --set arguments, one a line, checked against the catalog, then applied to the
// host with the plug-in's controls registered.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "composition/control_fields.h"
#include "composition/shot_error.h"
#include "fuzz_input.h"
#include "session/host_setup.h"
#include "session/plugin_session.h"
#include "session/set_values.h"

namespace {

// The constructor registers the controls, so no input can reach applyEffectValues before they
// exist.
struct Session {
    vshot::PluginSession plugin{VOXTERA_PLUGIN_FILE};
    Session() { plugin.setUpParameters(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and reused by later ones, so whatever an input leaves in the host
    // is there for the next.
    static Session session;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    try {
        std::vector<vshot::SetArgument> args;
        // getline runs before the count is tested, so a 17th line is read and dropped; empty lines
        // are parsed too.
        for (std::string line; std::getline(lines, line) && args.size() < 16;)
            args.push_back(vshot::parseSetArgument(line, vshot::controlFieldNames()));
        vshot::CompositionModel values;
        values.params = vshot::checkSetValues(args, vshot::paramCatalog());
        vshot::applyEffectValues(session.plugin.host(), values);
    } catch (const vshot::ShotInputError&) {
    }
    return 0;
}
