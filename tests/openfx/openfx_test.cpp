// The bundle in a host built on the SDK's host support library, as a user of an
// OpenFX host meets it: what the host lists, and the frames it renders against
// `voxtera render` of the same picture and values.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "params/controls.h"
#include "reference/control_reference.h"
#include "tests/openfx/test_host.h"

namespace {

constexpr const char* kId = "com.quellmark.voxtera";

// The build's bundle folder, or an installed one named by $VOXTERA_OFX_FOLDER.
std::string bundleFolder() {
    // An unset variable and one set to the empty string both fall back to the path compiled in;
    // the null test has to come before the dereference.
    const char* env = std::getenv("VOXTERA_OFX_FOLDER");
    return env && *env ? env : VOXTERA_OFX_FOLDER;
}

// Built on the first call and then shared by every test in the process, so the folder name is
// settled once and later changes to the environment have no effect.
ofxtest::PluginFolder& folder() {
    static ofxtest::PluginFolder f(bundleFolder());
    return f;
}

// The lambda runs once, so all files of a run land in one folder; the counters in the callers keep
// their names apart.
std::string tempDir() {
    static std::string dir = [] {
        // A writable array, since mkdtemp puts the final name over the six X's in place.
        char pattern[] = "/tmp/voxtera-ofx-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

// The PNG is decoded once, and each caller gets a copy, so changing one result cannot alter the
// picture another test compares with.
vmedia::RgbaImage photo() {
    static const vmedia::RgbaImage p = vmedia::loadImage(VOXTERA_SOURCE_DIR "/examples/photo.png");
    return p;
}

// `voxtera render INPUT -o OUT ARGS...`, expected to succeed.
void commandFrameTo(const std::string& input, const std::string& out, const std::vector<std::string>& args) {
    // Holds the strings themselves; the child's pointer list below points into them, so this
    // vector has to exist before the fork and stay unchanged until execv.
    std::vector<std::string> argv = {VOXTERA_COMMAND, "render", input, "-o", out};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        // Only standard output is discarded, so the command's complaints on standard error still
        // show in the test log. Exit code 126 marks a failed redirect, 127 a failed execv.
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        std::vector<char*> c;
        // Taken by reference: a copy would leave c with pointers to strings that are gone after
        // each pass.
        for (std::string& a : argv) c.push_back(a.data());
        c.push_back(nullptr);
        execv(c[0], c.data());
        // Reached only when execv fails. _exit ends the child without running the test program's
        // exit handlers or flushing its copied output buffers a second time.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A non-fatal check: a failed command is recorded here and the caller still goes on to read
    // the output file.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "voxtera render " << input;
}

// `voxtera render` of `input` with more arguments, as the file it writes.
vmedia::RgbaImage commandFrame(const std::string& input, const std::vector<std::string>& args) {
    // Numbers the outputs cli_1.png, cli_2.png and so on, so no frame is read from an earlier
    // call's file. The counter is unguarded; call this from one thread at a time.
    static int n = 0;
    const std::string out = tempDir() + "/cli_" + std::to_string(++n) + ".png";
    commandFrameTo(input, out, args);
    return vmedia::loadImage(out);
}

// Each entry becomes two arguments: {"twistX=40", "wrapY=25"} gives --set twistX=40 --set
// wrapY=25. No shell is involved, so values with spaces need no quotes.
std::vector<std::string> setArgs(const std::vector<std::string>& sets) {
    std::vector<std::string> args;
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    return args;
}

// Counts channel values, not pixels: a pixel that differs in red and alpha adds 2. Pictures of
// different sizes give the largest size_t, so a comparison with 0 fails instead of indexing past
// the smaller one.
size_t differingChannels(const vmedia::RgbaImage& a, const vmedia::RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
    return n;
}

// Only the source clip gets a picture, the same at every time; the other clips stay unconnected
// until a test feeds them. The result can be null, which callers check before use.
std::unique_ptr<ofxtest::Instance> photoInstance(const std::string& context = kOfxImageEffectContextFilter) {
    auto instance = folder().create(kId, context, photo().width, photo().height);
    if (instance) instance->feeds[kOfxImageEffectSimpleSourceClipName].picture = [](double) { return photo(); };
    return instance;
}

// A host value as a user sets it: a number, a choice's index from 0, a checkbox 0/1.
struct HostValue {
    std::string param;
    // Numbers, choices and checkboxes use the first element and colours the first three; elements
    // left out of the braces are zero.
    std::array<double, 4> value;
};

std::string photoPath() {
    return VOXTERA_SOURCE_DIR "/examples/photo.png";
}

// 16.16 fixed point, so 98304 becomes 1.5. Each 32-bit value divides exactly in a double, which
// lets the range checks compare with plain equality.
double unfixed(PF_Fixed v) {
    return double(v) / 65536.0;
}

// Kinds without a parameter type of their own give an empty string, so a kind added to the table
// without a case here fails the type comparison.
const char* typeOf(vx::ControlKind kind) {
    switch (kind) {
        case vx::ControlKind::FixedSlider:
            return kOfxParamTypeDouble;
        case vx::ControlKind::Popup:
            return kOfxParamTypeChoice;
        case vx::ControlKind::Checkbox:
            return kOfxParamTypeBoolean;
        case vx::ControlKind::Color:
            return kOfxParamTypeRGB;
        case vx::ControlKind::GroupStart:
            return kOfxParamTypeGroup;
        default:
            return "";
    }
}

// The labels of the groups around a parameter, outermost first, by its parents.
std::string parentPath(ofxtest::Instance& instance, const OFX::Host::Param::Instance& param) {
    std::string path;
    // Walks from the parameter outwards and puts each label in front: a parent "Inner" inside
    // "Outer" gives "Inner", then "Outer / Inner". A top-level parameter gives an empty path. A
    // parent name that does not resolve ends the walk with a text that shows up in the failed
    // comparison.
    for (const std::string* parent = &param.getParentName(); !parent->empty();) {
        const OFX::Host::Param::Instance* p = instance.getParam(*parent);
        if (!p) return "(no parameter " + *parent + ")";
        path = path.empty() ? p->getLabel() : p->getLabel() + " / " + path;
        parent = &p->getParentName();
    }
    return path;
}

// Checks the properties that depend on the kind; label, hint and group are compared by the caller
// for all kinds alike.
void expectKindFields(const vx::Control& c, const OFX::Host::Property::Set& p) {
    switch (c.kind) {
        case vx::ControlKind::FixedSlider: {
            const double lo = unfixed(c.validMin), hi = unfixed(c.validMax);
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropMin), lo);
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropMax), hi);
            // The slider's range is expected cut to the valid range: a slider from -100 to 100 on
            // values valid from 0 to 50 must display 0 to 50.
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropDisplayMin), std::max(lo, unfixed(c.sliderMin)));
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropDisplayMax), std::min(hi, unfixed(c.sliderMax)));
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropDefault), unfixed(c.dflt));
            break;
        }
        case vx::ControlKind::Popup: {
            std::string options;
            // Joined with bars into the form the control table uses, so one comparison covers the
            // number, order and spelling of the options.
            for (int i = 0; i < p.getDimension(kOfxParamPropChoiceOption); ++i)
                options += (i ? "|" : "") + p.getStringProperty(kOfxParamPropChoiceOption, i);
            EXPECT_EQ(options, c.choices);
            // The table counts choices from 1 and the host from 0: a default of 2 is expected as
            // 1.
            EXPECT_EQ(p.getIntProperty(kOfxParamPropDefault), c.dflt - 1);
            break;
        }
        case vx::ControlKind::Checkbox:
            EXPECT_EQ(p.getIntProperty(kOfxParamPropDefault), c.dflt);
            break;
        case vx::ControlKind::Color:
            // The table's 8-bit colour against the host's 0 to 1: 51 is expected as 51 / 255.0, or
            // 0.2.
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropDefault, 0), c.colorDefault.red / 255.0);
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropDefault, 1), c.colorDefault.green / 255.0);
            EXPECT_EQ(p.getDoubleProperty(kOfxParamPropDefault, 2), c.colorDefault.blue / 255.0);
            break;
        case vx::ControlKind::GroupStart:
            EXPECT_EQ(p.getIntProperty(kOfxParamPropGroupOpen), 1);
            break;
        default:
            break;
    }
}

// The parameter a control became: its settings field, or for a group the group
// parameter with its label under the same parents.
const OFX::Host::Param::Instance* paramOf(ofxtest::Instance& instance, const vx::Control& c) {
    // Groups are searched by label together with parent path, because a label alone need not be
    // unique across the tree. The path must be spelled as parentPath builds it, with " / " between
    // levels. Null means that nothing matched.
    if (c.kind != vx::ControlKind::GroupStart) return instance.getParam(c.field.name);
    for (const auto& [name, p] : instance.getParams())
        if (p->getType() == kOfxParamTypeGroup && p->getLabel() == c.name && parentPath(instance, *p) == c.group)
            return p;
    return nullptr;
}

}  // namespace

TEST(OpenFx, BundleIsListedInBothContexts) {
    // Fatal when null, since everything below reads the descriptor through this pointer.
    OFX::Host::ImageEffect::ImageEffectPlugin* plugin = folder().plugin(kId);
    ASSERT_NE(plugin, nullptr) << "no " << kId << " in " << bundleFolder();
    const OFX::Host::Property::Set& props = plugin->getDescriptor().getProps();
    EXPECT_EQ(props.getStringProperty(kOfxPropLabel), "Voxtera");
    EXPECT_FALSE(props.getStringProperty(kOfxImageEffectPluginPropGrouping).empty());
    EXPECT_FALSE(props.getStringProperty(kOfxPropPluginDescription).empty());
    const std::set<std::string> contexts = plugin->getContexts();
    // Compared as whole sets, so an extra context fails just as a missing one does.
    EXPECT_EQ(contexts, (std::set<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    // Renders take turns: the stand-in host serves one plug-in a process.
    EXPECT_EQ(props.getStringProperty(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderUnsafe);
}

// Every control of the one table, in each context: name, label, hint, kind,
// ranges, default and group; the two layer controls as optional clips.
TEST(OpenFx, ParametersFollowTheControlTable) {
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        SCOPED_TRACE(context);
        auto instance = photoInstance(context);
        ASSERT_TRUE(instance);
        size_t expected = 0;
        for (const vx::Control& c : vx::kControls) {
            // A group's end has no parameter to look up, and layers are clips, checked after this
            // loop; neither may add to the expected count.
            if (c.kind == vx::ControlKind::GroupEnd || c.kind == vx::ControlKind::Layer) continue;
            ++expected;
            SCOPED_TRACE(std::string(c.name) + " (" + c.field.name + ", index " + std::to_string(c.index) + ")");
            const OFX::Host::Param::Instance* param = paramOf(*instance, c);
            // Fatal, because the checks below dereference the parameter; the trace above names the
            // control it belongs to.
            ASSERT_NE(param, nullptr);
            EXPECT_EQ(param->getType(), typeOf(c.kind));
            EXPECT_EQ(param->getLabel(), c.name);
            EXPECT_EQ(param->getProperties().getStringProperty(kOfxParamPropHint), vref::descriptionOf(c));
            EXPECT_EQ(parentPath(*instance, *param), c.group);
            expectKindFields(c, param->getProperties());
        }
        // The loop finds parameters that are missing; this count finds those the plug-in defines
        // beyond the table.
        EXPECT_EQ(instance->getParams().size(), expected);
        for (const char* clip : {"layerToUse", "driverLayerToUse"}) {
            // Looked up by the layer controls' script names, the same names other tests use as
            // keys into the feeds.
            OFX::Host::ImageEffect::ClipInstance* optional = instance->getClip(clip);
            ASSERT_NE(optional, nullptr) << clip;
            EXPECT_TRUE(optional->isOptional()) << clip;
        }
    }
}

// A few group names as scripts and projects see them.
TEST(OpenFx, GroupsAreNamedByTheirOwnName) {
    // The names are spelled out here rather than taken from the table, so a change to how group
    // names are formed fails even if labels and nesting stay the same.
    auto instance = photoInstance();
    ASSERT_TRUE(instance);
    const struct {
        const char* name;
        const char* label;
    } groups[] = {{"pointOptionsGroup", "Point Options"},
                  {"pointOfInterestGroup", "Point of Interest"},
                  {"applyDriverToGroup", "Apply Driver To"},
                  {"spreadGroup", "Spread"}};
    for (const auto& g : groups) {
        const OFX::Host::Param::Instance* p = instance->getParam(g.name);
        ASSERT_NE(p, nullptr) << g.name;
        EXPECT_EQ(p->getLabel(), g.label);
    }
}

namespace {

struct FrameCase {
    const char* what;
    // Has to describe the same settings as the next field: choice index 1 here goes with
    // "objectType=Sphere" there, and a slip in either shows up as differing pixels.
    std::vector<HostValue> values;  // as a user sets them in the host
    std::vector<std::string> sets;  // the same as `voxtera render --set`
    bool driver = false;            // the driver clip shows the picture itself
};

ofxtest::RenderResult renderWith(ofxtest::Instance& instance, const std::vector<HostValue>& values, double time = 0,
                                 double scale = 1) {
    // The values stay on the instance after the render, so a test that needs defaults starts from
    // a new instance.
    for (const HostValue& v : values) instance.keys(v.param).constant = v.value;
    return instance.renderFrame(time, scale);
}

}  // namespace

// 8-bit straight RGBA in, the same bytes out as the command's PNG.
TEST(OpenFx, FramesEqualTheCommandsFrames) {
    // The fog colour is the same in both notations: 51, 102 and 153 are hexadecimal 33, 66 and 99,
    // hence #336699.
    const FrameCase cases[] = {
        {"defaults", {}, {}},
        {"spheres", {{"objectType", {1}}}, {"objectType=Sphere"}},
        {"surface", {{"objectType", {2}}}, {"objectType=Surface"}},
        {"grid", {{"objectType", {3}}}, {"objectType=Grid"}},
        {"vertical lines", {{"objectType", {4}}}, {"objectType=Vertical Lines"}},
        {"horizontal lines", {{"objectType", {5}}}, {"objectType=Horizontal Lines"}},
        {"a foggy twisted surface",
         {{"objectType", {2}},
          {"twistX", {40}},
          {"wrapY", {25}},
          {"enableFog", {1}},
          {"fogColor", {51 / 255.0, 102 / 255.0, 153 / 255.0}},
          {"fogEndingDepth", {900}}},
         {"objectType=Surface", "twistX=40", "wrapY=25", "enableFog=true", "fogColor=#336699", "fogEndingDepth=900"}},
        {"a driven grid",
         {{"objectType", {3}}, {"enableLayerDriver", {1}}, {"applyDriverToZ", {-300}}},
         {"objectType=Grid", "enableLayerDriver=true", "applyDriverToZ=-300"},
         true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each case, so no value or feed carries over from the case before.
        auto instance = photoInstance();
        ASSERT_TRUE(instance);
        std::vector<std::string> args = setArgs(c.sets);
        if (c.driver) {
            // Both sides get the photo as driver: the host through this clip, the command through
            // the file argument below.
            instance->feeds["driverLayerToUse"].picture = [](double) { return photo(); };
            args.insert(args.end(), {"--driver-layer", photoPath()});
        }
        const ofxtest::RenderResult host = renderWith(*instance, c.values);
        // The first message the plug-in sent, if there is one, explains a failed status; the
        // emptiness test avoids reading a message that is not there.
        ASSERT_EQ(host.status, kOfxStatOK) << (instance->messages.empty() ? "" : instance->messages.front());
        // No tolerance: one channel off by one fails the case.
        EXPECT_EQ(differingChannels(host.rgba, commandFrame(photoPath(), args)), 0u);
        // Zero here means that every image lent during the render has been released again.
        EXPECT_EQ(ofxtest::liveImages(), 0);
    }
}

namespace {

// `voxtera render` of a one-layer composition of the picture at `frame`, its
// effect block as given (JSON members).
vmedia::RgbaImage compositionFrame(const std::string& effect, const std::string& moreLayers, int frame) {
    static int n = 0;
    // The number is raised once here and reused below for the output names, so a composition and
    // its frames share it.
    const std::string comp = tempDir() + "/comp_" + std::to_string(++n) + ".json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command opens it. The composition's size has to equal the photo's, since
    // differingChannels takes any other size as a mismatch.
    std::ofstream(comp) << "{\"composition\": {\"width\": 720, \"height\": 480, \"frameRate\": 24, \"duration\": 24},\n"
                        << " \"layers\": [{\"name\": \"Photo\", \"type\": \"footage\", \"source\": \"" << photoPath()
                        << "\", \"effect\": {" << effect << "}}" << moreLayers << "]}\n";
    const std::string pattern = tempDir() + "/comp_" + std::to_string(n) + "_####.png";
    char name[32];
    // Spells the name the command gives the frame in place of the four # signs: composition 1 at
    // frame 5 is read from comp_1_0005.png.
    std::snprintf(name, sizeof name, "_%04d.png", frame);
    const std::string f = std::to_string(frame);
    // A range from the frame to itself, "5-5", so exactly one file is written.
    std::vector<std::string> args = {"--frames", f + "-" + f};
    const std::string out = tempDir() + "/comp_" + std::to_string(n) + name;
    commandFrameTo(comp, pattern, args);
    return vmedia::loadImage(out);
}

// Sorts the times and merges repeats after rounding to thousandths: 5.1600001 and 5.16 both become
// 5160 and come back as 5.16. Dividing the whole number by 1000 gives the same double as the
// literal in the expected list, so the vectors can be compared exactly.
std::vector<double> distinctTimes(const std::vector<double>& times) {
    std::set<long> seen;
    for (double t : times) seen.insert(std::lround(t * 1000));
    std::vector<double> out;
    for (long t : seen) out.push_back(double(t) / 1000);
    return out;
}

}  // namespace

// Keys set in the host render as a composition with the same keys does, at the
// host's time; with motion blur the effect asks the host for values and the
// second layer at its sub-frames (180 degrees, quality 3: a step of 0.16 frames).
// An expression (a value moving without keys) is looked at over the next frame
// (at 5.5, and 6 when it had not moved by then) to find that it moves, then
// blurs as the keys do.
TEST(OpenFx, KeyedValuesAndMotionBlurAnswerAtTheirTimes) {
    // At 180 degrees the shutter is open for half a frame, so from frame 5 the steps of 0.16 give
    // 5, 5.16, 5.32 and 5.48; the next, 5.64, would lie past 5.5. The effect text must repeat what
    // the loop below sets on the host.
    const struct {
        const char* what;
        bool blur;
        bool expression;
        const char* effect;
        std::vector<double> expectedTimes;
    } cases[] = {
        {"keyed rotation", false, false, "\"objectType\": \"Sphere\", \"rotationY\": {\"keys\": [[0, -35], [10, 35]]}",
         {5}},
        {"motion blur",
         true,
         false,
         "\"objectType\": \"Sphere\", \"rotationY\": {\"keys\": [[0, -35], [10, 35]]}, "
         "\"useCompositionsMotionBlur\": false, \"customShutterAngle\": 180, \"motionBlurQuality\": 3, "
         "\"layerToUse\": \"Second\"",
         {5, 5.16, 5.32, 5.48}},
        {"motion blur of an expression",
         true,
         true,
         "\"objectType\": \"Sphere\", \"rotationY\": {\"keys\": [[0, -35], [10, 35]]}, "
         "\"useCompositionsMotionBlur\": false, \"customShutterAngle\": 180, \"motionBlurQuality\": 3, "
         "\"layerToUse\": \"Second\"",
         {5, 5.16, 5.32, 5.48, 5.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto instance = photoInstance();
        ASSERT_TRUE(instance);
        instance->keys("objectType").constant = {1};
        if (c.expression)
            instance->keys("rotationY").expression = [](double t) {
                // The straight line through the two keys: 70 degrees over 10 frames is 7 a frame,
                // so frame 5 gives -35 + 35 = 0. The clamp holds the end values outside the keys.
                // That is why this case can be compared with the keyed composition.
                return std::array<double, 4>{-35 + 7 * std::clamp(t, 0.0, 10.0), 0, 0, 0};
            };
        else
            instance->keys("rotationY").keys = {{0, {-35}}, {10, {35}}};
        if (c.blur) {
            instance->keys("useCompositionsMotionBlur").constant = {0};
            instance->keys("customShutterAngle").constant = {180};
            instance->keys("motionBlurQuality").constant = {3};
            // Without a picture this clip would count as unconnected and no image times would be
            // recorded for it.
            instance->feeds["layerToUse"].picture = [](double) { return photo(); };
        }
        const ofxtest::RenderResult host = instance->renderFrame(5);
        ASSERT_EQ(host.status, kOfxStatOK);
        // Compared after rounding and merging, so asking for the same time twice is allowed, while
        // a time too many or too few fails.
        EXPECT_EQ(distinctTimes(instance->valueTimes("rotationY")), c.expectedTimes);
        if (c.blur) {
            // The same list for keys and expression: the extra look at 5.5 reads a value but must
            // not fetch a layer image.
            EXPECT_EQ(distinctTimes(instance->imageTimes("layerToUse")), (std::vector<double>{5, 5.16, 5.32, 5.48}));
        }
        // Starts with a comma because it is appended to the layers array after the photo's entry.
        // The layer is invisible, so it serves only as the effect's second layer and is not drawn
        // itself.
        const std::string second = c.blur ? ", {\"name\": \"Second\", \"type\": \"footage\", \"visible\": false, "
                                            "\"source\": \"" +
                                                photoPath() + "\"}"
                                          : "";
        EXPECT_EQ(differingChannels(host.rgba, compositionFrame(c.effect, second, 5)), 0u);
        EXPECT_EQ(ofxtest::liveImages(), 0);
    }
}

namespace {

vmedia::RgbaImage premultipliedPhoto() {
    static const vmedia::RgbaImage p = vmedia::premultipliedBytes(vmedia::premultiply(photo()));
    return p;
}

// Runs through the shell, so arguments with spaces need quotes, as in the "Vertical Lines" case.
// If the pipe cannot be opened the result is empty.
std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    // Appends exactly the bytes read, since the buffer has no terminating zero; the loop ends when
    // fread returns 0.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

}  // namespace

// Any render scale 1/N is the command's --downsample N; 16-bit and float images
// are converted at the boundary, premultiplied ones kept premultiplied.
TEST(OpenFx, ScaleDepthAndPremultiplicationMatchTheCommand) {
    // Scale and arguments of a row go together: 1.0 / 3 on the host is --downsample 3 on the
    // command, while the depth rows need no argument because the result is brought back to 8 bits
    // before comparing.
    const struct {
        const char* what;
        double scale;
        std::string depth;
        bool premultiplied;
        std::vector<std::string> args;
    } cases[] = {
        {"half scale", 0.5, kOfxBitDepthByte, false, {"--downsample", "2"}},
        {"third scale", 1.0 / 3, kOfxBitDepthByte, false, {"--downsample", "3"}},
        {"16-bit", 1, kOfxBitDepthShort, false, {}},
        {"float", 1, kOfxBitDepthFloat, false, {}},
        {"float premultiplied", 1, kOfxBitDepthFloat, true, {"--premultiplied"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto instance = photoInstance();
        ASSERT_TRUE(instance);
        ofxtest::ClipFeed& feed = instance->feeds[kOfxImageEffectSimpleSourceClipName];
        feed.depth = c.depth;
        feed.premultiplied = c.premultiplied;
        // The flag only declares the pixels premultiplied; the picture has to be swapped as well,
        // or straight colours would be passed under that label.
        if (c.premultiplied) feed.picture = [](double) { return premultipliedPhoto(); };
        const ofxtest::RenderResult host = renderWith(*instance, {{"objectType", {1}}}, 0, c.scale);
        ASSERT_EQ(host.status, kOfxStatOK) << (instance->messages.empty() ? "" : instance->messages.front());
        std::vector<std::string> args = {"--set", "objectType=Sphere"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(differingChannels(host.rgba, commandFrame(photoPath(), args)), 0u);
        // Floats are collected for 4-byte channels alone; one for each 8-bit channel shows that
        // the output really was float.
        if (c.depth == kOfxBitDepthFloat) {
            EXPECT_EQ(host.floats.size(), host.rgba.rgba.size());
        }
    }
}

// A render that cannot be made is one message and a failed status, the host's
// abort a failed status alone; every image goes back and the next frame renders.
TEST(OpenFx, FailuresAndAbortEndTheRenderCleanly) {
    const struct {
        const char* what;
        // Spoils one thing on an instance that would otherwise render, so the failure comes from
        // that change.
        std::function<void(ofxtest::Instance&)> set;
        const char* message;  // "" for none
    } cases[] = {
        {"no input", [](ofxtest::Instance& i) { i.feeds[kOfxImageEffectSimpleSourceClipName].picture = nullptr; },
         "Source"},
        {"a value out of range", [](ofxtest::Instance& i) { i.keys("sphereSize").constant = {20000}; },
         "sphereSize (Sphere Size) is 20000 at frame 0; it takes a number from 1 to 10000"},
        {"aborted", [](ofxtest::Instance& i) { i.abortAfterProgress = 1; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto instance = photoInstance();
        ASSERT_TRUE(instance);
        instance->keys("objectType").constant = {1};
        c.set(*instance);
        // The status is the same for an error and an abort; the messages checked below tell them
        // apart.
        EXPECT_EQ(instance->renderFrame(0).status, kOfxStatFailed);
        EXPECT_EQ(ofxtest::liveImages(), 0);
        if (*c.message) {
            ASSERT_EQ(instance->messages.size(), 1u);
            EXPECT_NE(instance->messages[0].find(c.message), std::string::npos) << instance->messages[0];
        } else {
            // The streamed message is evaluated only if the check fails, so an empty list is never
            // indexed.
            EXPECT_TRUE(instance->messages.empty()) << instance->messages[0];
            // Shows that the render had begun and reported progress before it was stopped.
            EXPECT_GE(instance->progressUpdates.load(), 1);
        }
        // A new instance in the same process: the failed render must not have left anything behind
        // that stops the next one.
        auto next = photoInstance();
        next->keys("objectType").constant = {1};
        EXPECT_EQ(next->renderFrame(0).status, kOfxStatOK);
    }
}

// The panel hides what the plug-in hides, as `voxtera params` lists it, after
// the user changes Object Type or Blending Mode.
TEST(OpenFx, VisibilityFollowsThePluginsRules) {
    // The host's numbers and the command's arguments describe one state. Rows that leave
    // blendingMode out of the arguments set index 1 on the host, which relies on that being the
    // command's default.
    const struct {
        int objectType;  // index from 0
        int blendingMode;
        const char* sets;
    } cases[] = {{1, 1, "--set objectType=Sphere"},
                 {2, 0, "--set objectType=Surface --set blendingMode=Normal"},
                 {4, 1, "--set 'objectType=Vertical Lines'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sets);
        auto instance = photoInstance();
        ASSERT_TRUE(instance);
        instance->keys("objectType").constant = {double(c.objectType)};
        instance->keys("blendingMode").constant = {double(c.blendingMode)};
        // The plug-in is told of the change explicitly and updates the panel in answer, so both
        // values have to be in place before this call. The default reply is accepted as well as
        // OK.
        const OfxStatus changed = instance->changed("objectType");
        ASSERT_TRUE(changed == kOfxStatOK || changed == kOfxStatReplyDefault) << changed;
        const auto listed =
            nlohmann::json::parse(commandOutput(std::string(VOXTERA_COMMAND) + " params --json " + c.sets));
        int hiddenCount = 0;
        for (const auto& entry : listed) {
            // The listing numbers controls from 1 and the table is indexed from 0: index 1 is
            // kControls[0].
            const vx::Control& control = vx::kControls[entry["index"].get<int>() - 1];
            const OFX::Host::Param::Instance* param = paramOf(*instance, control);
            // Some listed controls have no parameter in the host, such as the layers, which are
            // clips.
            if (!param) continue;
            const bool hidden = entry["hidden"].get<bool>();
            hiddenCount += hidden;
            EXPECT_EQ(param->getProperties().getIntProperty(kOfxParamPropSecret) != 0, hidden) << control.name;
        }
        // Guards against a comparison that passes because nothing was hidden on either side.
        EXPECT_GT(hiddenCount, 0);
    }
}

// Renders take turns inside the plug-in, so instances on two threads each get
// their own frame.
TEST(OpenFx, TwoInstancesOnTwoThreads) {
    auto spheres = photoInstance(), grid = photoInstance();
    ASSERT_TRUE(spheres && grid);
    spheres->keys("objectType").constant = {1};
    grid->keys("objectType").constant = {3};
    // Sized before the threads start; each thread writes only to its own vector, so the results
    // need no lock.
    std::vector<ofxtest::RenderResult> a(3), b(3);
    std::thread one([&] {
        // Three renders on each thread give the two instances more chances to overlap. The results
        // are only stored here and checked on the main thread.
        for (auto& r : a) r = spheres->renderFrame(0);
    });
    std::thread two([&] {
        for (auto& r : b) r = grid->renderFrame(0);
    });
    one.join();
    two.join();
    // Run after both joins, as commandFrame numbers its files without a lock and forks the
    // process.
    const vmedia::RgbaImage sphereFrame = commandFrame(photoPath(), {"--set", "objectType=Sphere"});
    const vmedia::RgbaImage gridFrame = commandFrame(photoPath(), {"--set", "objectType=Grid"});
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(a[size_t(i)].status, kOfxStatOK);
        ASSERT_EQ(b[size_t(i)].status, kOfxStatOK);
        EXPECT_EQ(differingChannels(a[size_t(i)].rgba, sphereFrame), 0u) << i;
        EXPECT_EQ(differingChannels(b[size_t(i)].rgba, gridFrame), 0u) << i;
    }
    // Both threads have finished, so an image still counted here was never given back.
    EXPECT_EQ(ofxtest::liveImages(), 0);
}
