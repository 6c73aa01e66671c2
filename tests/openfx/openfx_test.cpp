// The bundle in a host built on the SDK's host support library, as a user of an
// OpenFX host meets it: what the host lists, and the frames it renders against
// `voxtera render` of the same picture and values.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "params/controls.h"
#include "reference/control_reference.h"
#include "tests/openfx/test_host.h"

namespace {

constexpr const char* kId = "com.quellmark.voxtera";

ofxtest::PluginFolder& folder() {
    static ofxtest::PluginFolder f(VOXTERA_OFX_FOLDER);
    return f;
}

std::string tempDir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/voxtera-ofx-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

vmedia::RgbaImage photo() {
    static const vmedia::RgbaImage p = vmedia::loadImage(VOXTERA_SOURCE_DIR "/examples/photo.png");
    return p;
}

// `voxtera render` of `input` with the --set texts (and more arguments), as the file it writes.
vmedia::RgbaImage commandFrame(const std::string& input, const std::vector<std::string>& args) {
    static int n = 0;
    const std::string out = tempDir() + "/cli_" + std::to_string(++n) + ".png";
    std::vector<std::string> argv = {VOXTERA_COMMAND, "render", input, "-o", out};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> c;
        for (std::string& a : argv) c.push_back(a.data());
        c.push_back(nullptr);
        execv(c[0], c.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "voxtera render " << input;
    return vmedia::loadImage(out);
}

std::vector<std::string> setArgs(const std::vector<std::string>& sets) {
    std::vector<std::string> args;
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    return args;
}

size_t differingChannels(const vmedia::RgbaImage& a, const vmedia::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
    return n;
}

std::unique_ptr<ofxtest::Instance> photoInstance(const std::string& context = kOfxImageEffectContextFilter) {
    auto instance = folder().create(kId, context, photo().width, photo().height);
    if (instance) instance->feeds[kOfxImageEffectSimpleSourceClipName].picture = [](double) { return photo(); };
    return instance;
}

// A host value as a user sets it: a number, a choice's index from 0, a checkbox 0/1.
struct HostValue {
    std::string param;
    std::array<double, 4> value;
};

std::string photoPath() { return VOXTERA_SOURCE_DIR "/examples/photo.png"; }

}  // namespace

TEST(OpenFx, BundleIsListedInBothContexts) {
    OFX::Host::ImageEffect::ImageEffectPlugin* plugin = folder().plugin(kId);
    ASSERT_NE(plugin, nullptr) << "no " << kId << " in " << VOXTERA_OFX_FOLDER;
    const OFX::Host::Property::Set& props = plugin->getDescriptor().getProps();
    EXPECT_EQ(props.getStringProperty(kOfxPropLabel), "Voxtera");
    EXPECT_FALSE(props.getStringProperty(kOfxImageEffectPluginPropGrouping).empty());
    EXPECT_FALSE(props.getStringProperty(kOfxPropPluginDescription).empty());
    const std::set<std::string> contexts = plugin->getContexts();
    EXPECT_EQ(contexts, (std::set<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    // Renders take turns: the stand-in host serves one plug-in a process.
    EXPECT_EQ(props.getStringProperty(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderUnsafe);
}
