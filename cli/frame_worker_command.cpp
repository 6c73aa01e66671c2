// `voxtera frame-worker`: not for users (hidden from --help). The studio starts
// it by exec to render frames ahead in a process of its own, with its own
// plug-in and Mesa; it talks over the two descriptors it is given.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cli/subcommand.h"
#include "shot/frame_service.h"

namespace vcli {

namespace {

constexpr int kBelowThePreview = 10;

struct FrameWorkerOptions {
    int in = -1, out = -1;
    int rasterThreads = -1;
};

}  // namespace

Subcommand addFrameWorkerCommand(CLI::App& app, CommandContext& context) {
    auto options = std::make_shared<FrameWorkerOptions>();
    CLI::App* command = app.add_subcommand("frame-worker", "Render frames handed over by the studio (started by it)");
    command->group("");
    command->add_option("--in-fd", options->in, "The descriptor orders arrive on")->required();
    command->add_option("--out-fd", options->out, "The descriptor answers go to")->required();
    command->add_option("--raster-threads", options->rasterThreads,
                        "llvmpipe's rasterising threads (0: the drawing thread itself), unless LP_NUM_THREADS sets them");
    return {command, [options, &context] {
                // Before the plug-in loads Mesa, which reads it once.
                if (options->rasterThreads >= 0 && !std::getenv("LP_NUM_THREADS"))
                    ::setenv("LP_NUM_THREADS", std::to_string(options->rasterThreads).c_str(), 1);
                // Its frames wait for nobody yet: the preview's frame and a shot go first.
                if (::nice(kBelowThePreview) == -1) {
                }
                return vshot::serveFrames(context.pluginPath, options->in, options->out);
            }};
}

}  // namespace vcli
