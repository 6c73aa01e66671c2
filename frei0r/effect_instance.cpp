/*
 * Renders host frames through a one-layer composition and keeps the state of each instance between
 * them. Setting a look path or a value just records it; the look file is read when the next
 * composition is built. For each frame, renderInto has the composition built from the look and the
 * host's values, renders it in a session and copies the pixels out, or passes the input through
 * when something throws.
 */
#include "frei0r/effect_instance.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "composition/param_catalog.h"
#include "media/image_io.h"
#include "composition/input_compositions.h"
#include "session/layer_frame.h"

namespace vfrei0r {
namespace {

constexpr const char* kPrefix = "voxtera (frei0r): ";

// The whole line is the key, kept per instance: the same problem on every frame is printed once,
// while a different message is still printed.
void tellOnce(EffectInstance& instance, const std::string& line) {
    if (!instance.told.insert(line).second) return;
    std::fprintf(stderr, "%s%s\n", kPrefix, line.c_str());
    std::fflush(stderr);
}

std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A colour shows its three parts, as in "0.5/0.25/1"; other types use the first number alone.
std::string valueText(const HostParam& param, const HostValue& value) {
    if (param.type != HostType::Color) return numberText(value[0]);
    return numberText(value[0]) + "/" + numberText(value[1]) + "/" + numberText(value[2]);
}

void readLook(EffectInstance& instance) {
    LoadedLook& look = instance.look;
    // Set before the file is tried, so a look that fails to load is not read again on every frame;
    // its problem stays until the path changes.
    look.read = true;
    look.problem.clear();
    look.values.clear();
    look.fit = false;
    if (look.path.empty()) return;
    try {
        const vshot::Look read = vshot::loadLookFile(look.path, vshot::paramCatalog());
        look.values = vshot::lookConstants(read);
        look.fit = read.fit;
    } catch (const std::exception& e) {
        look.problem = e.what();
    }
}

vhost::ImagePtr layerOf(const uint8_t* rgba, int width, int height) {
    vmedia::RgbaImage straight;
    straight.width = width;
    straight.height = height;
    // size_t comes in before the multiplication, so a large frame does not overflow int.
    straight.rgba.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    return std::make_shared<const vhost::Image>(vmedia::premultiply(straight));
}

void render(EffectInstance& instance, double seconds, const uint8_t* in, const uint8_t* driver, uint8_t* out) {
    vshot::LayerFrame frame;
    frame.composition = frameComposition(instance, driver != nullptr);
    // Tested after frameComposition, since that call is what reads the look and fills in the
    // problem.
    if (!instance.look.problem.empty())
        throw std::runtime_error(instance.look.problem);
    frame.input = layerOf(in, instance.width, instance.height);
    if (driver) frame.driver = layerOf(driver, instance.width, instance.height);
    frame.seconds = seconds;
    vhost::Image picture;
    withSession([&](vshot::FrameSession& session) { picture = vshot::renderLayerFrame(session, frame); });
    const vmedia::RgbaImage straight = vmedia::filePixels(picture, vmedia::PixelForm::Straight);
    // The copy below takes its length from the rendered picture, so another size would overrun the
    // host's buffer or fill it in part.
    if (straight.width != instance.width || straight.height != instance.height)
        throw std::runtime_error("the effect rendered " + std::to_string(straight.width) + " x " +
                                 std::to_string(straight.height) + " for a " + std::to_string(instance.width) +
                                 " x " + std::to_string(instance.height) + " frame");
    std::memcpy(out, straight.rgba.data(), straight.rgba.size());
}

}  // namespace

// values and clampTold get one entry per host parameter, in the order of hostParams(); the
// indexing elsewhere relies on that.
EffectInstance::EffectInstance(int w, int h, bool d)
    : width(w), height(h), driven(d), clampTold(hostParams().size(), false) {
    for (const HostParam& p : hostParams()) values.push_back(p.dflt);
}

// `index` must run from 1 to the number of host parameters: 1 is entry 0, and the look's 0 is not
// valid here. The clamped value is stored on every call, even when the message has already been
// given.
void setHostValue(EffectInstance& instance, int index, const HostValue& value) {
    const size_t at = size_t(index - 1);
    const HostParam& param = hostParams()[at];
    bool clamped = false;
    instance.values[at] = clampedValue(value, clamped);
    if (!clamped || instance.clampTold[at]) return;
    instance.clampTold[at] = true;
    std::fprintf(stderr, "%sparameter %d (%s) = %s is outside 0 to 1; clamped to %s (%s %s)\n", kPrefix, index,
                 param.control->field.name, valueText(param, value).c_str(),
                 valueText(param, instance.values[at]).c_str(), param.control->name,
                 controlValueText(param, instance.values[at]).c_str());
    std::fflush(stderr);
}

void setLookPath(EffectInstance& instance, const std::string& path) {
    // The same path again keeps the look already read, so a file edited in place is not picked up
    // until the path changes.
    if (path == instance.look.path && instance.look.read) return;
    instance.look.path = path;
    instance.look.read = false;
}

// The order of the steps is the order of precedence: driver switch, look, framing, then host
// values. Moving one changes which value is put last.
vshot::CompositionModel frameComposition(EffectInstance& instance, bool driverGiven) {
    if (!instance.look.read) readLook(instance);
    const vshot::ParamCatalog& catalog = vshot::paramCatalog();
    vshot::CompositionModel c = vshot::handedLayerComposition(instance.width, instance.height, driverGiven);
    std::vector<vshot::EffectParam> values;
    if (instance.driven) {
        // The second input is there to drive the grid.
        const vshot::ParamInfo& enable = *vshot::findParam(catalog, "enableLayerDriver");
        values.push_back(vshot::EffectParam{enable, vshot::constantTrack(1), "driven"});
    }
    for (const vshot::EffectParam& v : instance.look.values) vshot::putConstant(values, v);
    if (instance.look.fit) vshot::putLayerFraming(values, instance.width, instance.height);
    const std::vector<HostParam>& params = hostParams();
    for (size_t i = 0; i < params.size(); ++i) {
        // A host value at its default is left out, so the look's value for that parameter stands.
        // Setting the default in the host therefore does not override the look.
        if (isDefault(params[i], instance.values[i])) continue;
        const vshot::ParamInfo& info = *vshot::findParam(catalog, params[i].control->field.name);
        vshot::putConstant(values, vshot::EffectParam{info, vshot::constantTrack(controlValue(params[i], instance.values[i])),
                                                      "parameter " + std::to_string(i + 1)});
    }
    for (const vshot::EffectParam& v : values) vshot::putConstant(c.params, v);
    return c;
}

// render writes to `out` in its last step alone, so after a failure `in` still holds the frame
// even when both are the same buffer.
void renderInto(EffectInstance& instance, double seconds, const uint8_t* in, const uint8_t* driver, uint8_t* out) {
    try {
        render(instance, seconds, in, driver, out);
        return;
    } catch (const std::exception& e) {
        tellOnce(instance, std::string(e.what()) + "; the frame passes through unchanged");
    } catch (...) {
        tellOnce(instance, "an unknown failure; the frame passes through unchanged");
    }
    // Nothing to copy when the host renders in place; memmove also allows buffers that partly
    // overlap.
    if (out != in) std::memmove(out, in, size_t(instance.width) * size_t(instance.height) * 4);
}

}  // namespace vfrei0r
