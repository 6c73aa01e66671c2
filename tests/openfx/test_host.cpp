/*
 * Runs OpenFX plug-ins for tests and keeps what they ask for where a test can check it.
 * PluginFolder fills the process-wide plug-in cache, and create() has a plug-in build an Instance
 * through Host::newInstance. The test then sets values on that Instance and calls changed() or
 * renderFrame(), which store the current time and send the OFX actions in order. While an action
 * runs, the plug-in's calls come back into the same object for parameters, clips, messages and
 * progress. The messages, keys and time records share one mutex, recordMutex_.
 */
#include "tests/openfx/test_host.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "tests/openfx/test_clips.h"
#include "tests/openfx/test_params.h"

namespace ofxtest {

// An expression wins over keys, and keys win over the constant. Times before the first key or
// after the last get that key's value. Between two keys the four elements are interpolated
// linearly: with keys 10 at time 0 and 20 at time 10, time 2.5 gives f = 0.25 and the value 12.5.
std::array<double, 4> Keys::at(double time) const {
    if (expression) return expression(time);
    if (keys.empty()) return constant;
    // lower_bound finds the first key at or after `time`, so a time exactly on a later key gives f
    // = 1 and that key's value. Both ends are handled first because std::prev needs an earlier key
    // and the division needs two different times.
    auto after = keys.lower_bound(time);
    if (after == keys.begin()) return after->second;
    if (after == keys.end()) return std::prev(after)->second;
    auto before = std::prev(after);
    const double f = (time - before->first) / (after->first - before->first);
    std::array<double, 4> v{};
    for (size_t i = 0; i < 4; ++i) v[i] = before->second[i] + (after->second[i] - before->second[i]) * f;
    return v;
}

namespace {

// Text beyond 4095 characters is cut off, and a null format gives an empty string. The call uses
// up `args`, so a caller cannot format the same list again.
std::string formatted(const char* format, va_list args) {
    char text[4096];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return text;
}

}  // namespace

// ---- Host ----

Host::Host() {
    _properties.setStringProperty(kOfxPropName, "org.voxtera.ofxtesthost");
    _properties.setStringProperty(kOfxPropLabel, "Voxtera test host");
    _properties.setIntProperty(kOfxImageEffectHostPropIsBackground, 1);
    _properties.setIntProperty(kOfxImageEffectPropSupportsOverlays, 0);
    _properties.setIntProperty(kOfxImageEffectPropSupportsMultiResolution, 1);
    _properties.setIntProperty(kOfxImageEffectPropSupportsTiles, 0);
    _properties.setIntProperty(kOfxImageEffectPropTemporalClipAccess, 1);
    // The last argument is the index within a multi-valued property; a further entry needs the
    // next free index, or it replaces an existing one.
    _properties.setStringProperty(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA, 0);
    _properties.setStringProperty(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
    _properties.setStringProperty(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextGeneral, 1);
    _properties.setStringProperty(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthByte, 0);
    _properties.setStringProperty(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthShort, 1);
    _properties.setStringProperty(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthFloat, 2);
    _properties.setIntProperty(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
    // In OpenFX, -1 here means the host sets no limit on the number of parameters.
    _properties.setIntProperty(kOfxParamHostPropMaxParameters, -1);
}

// PluginFolder::create casts the result back to ofxtest::Instance, so this must keep returning
// that type.
OFX::Host::ImageEffect::Instance* Host::newInstance(void*, OFX::Host::ImageEffect::ImageEffectPlugin* plugin,
                                                    OFX::Host::ImageEffect::Descriptor& desc,
                                                    const std::string& context) {
    return new Instance(plugin, desc, context);
}

OFX::Host::ImageEffect::Descriptor* Host::makeDescriptor(OFX::Host::ImageEffect::ImageEffectPlugin* plugin) {
    return new OFX::Host::ImageEffect::Descriptor(plugin);
}

OFX::Host::ImageEffect::Descriptor* Host::makeDescriptor(const OFX::Host::ImageEffect::Descriptor& root,
                                                         OFX::Host::ImageEffect::ImageEffectPlugin* plugin) {
    return new OFX::Host::ImageEffect::Descriptor(root, plugin);
}

OFX::Host::ImageEffect::Descriptor* Host::makeDescriptor(const std::string& bundlePath,
                                                         OFX::Host::ImageEffect::ImageEffectPlugin* plugin) {
    return new OFX::Host::ImageEffect::Descriptor(bundlePath, plugin);
}

// Messages sent to the host itself have no Instance to be recorded on, so they go to stderr.
OfxStatus Host::vmessage(const char* type, const char*, const char* format, va_list args) {
    std::fprintf(stderr, "ofx host message (%s): %s\n", type, formatted(format, args).c_str());
    return kOfxStatOK;
}

OfxStatus Host::setPersistentMessage(const char* type, const char* id, const char* format, va_list args) {
    return vmessage(type, id, format, args);
}

// ---- PluginFolder ----

PluginFolder::PluginFolder(const std::string& folder) : cache_(host_) {
    OFX::Host::PluginCache* cache = OFX::Host::PluginCache::getPluginCache();
    cache->setCacheVersion("voxtera-test-1");
    cache_.registerInCache(*cache);
    cache->prependFileToPath(folder);
    cache->scanPluginFiles();
}

// The body runs before `cache_` and `host_` are destroyed, so both still exist while the plug-ins
// unload. Instances from create() must be gone by then, since they call into plug-in code.
PluginFolder::~PluginFolder() { OFX::Host::PluginCache::clearPluginCache(); }

OFX::Host::ImageEffect::ImageEffectPlugin* PluginFolder::plugin(const std::string& id) {
    return cache_.getPluginById(id);
}

std::unique_ptr<Instance> PluginFolder::create(const std::string& id, const std::string& context, int width,
                                               int height) {
    OFX::Host::ImageEffect::ImageEffectPlugin* p = plugin(id);
    if (!p) return nullptr;
    std::unique_ptr<Instance> instance(static_cast<Instance*>(p->createInstance(context, nullptr)));
    if (!instance) return nullptr;
    // The size is set before the create action, because a plug-in may ask for the project size
    // during it and would otherwise be told the default 64 x 48.
    instance->width = width;
    instance->height = height;
    // Any status other than kOfxStatOK destroys the new instance on return.
    if (instance->createInstanceAction() != kOfxStatOK) return nullptr;
    return instance;
}

// ---- Instance ----

Instance::Instance(OFX::Host::ImageEffect::ImageEffectPlugin* plugin, OFX::Host::ImageEffect::Descriptor& desc,
                   const std::string& context)
    : OFX::Host::ImageEffect::Instance(plugin, desc, context, false) {}

const std::string& Instance::getDefaultOutputFielding() const {
    // The function returns a reference, so the string has to outlive the call.
    static const std::string none = kOfxImageFieldNone;
    return none;
}

OFX::Host::ImageEffect::ClipInstance* Instance::newClipInstance(OFX::Host::ImageEffect::Instance*,
                                                                OFX::Host::ImageEffect::ClipDescriptor* descriptor,
                                                                int) {
    return makeClip(*this, *descriptor);
}

OfxStatus Instance::vmessage(const char* type, const char*, const char* format, va_list args) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    messages.push_back(std::string(type ? type : "") + ": " + formatted(format, args));
    return kOfxStatOK;
}

// Persistent messages land in the same list as ordinary ones, in order of arrival.
OfxStatus Instance::setPersistentMessage(const char* type, const char* id, const char* format, va_list args) {
    return vmessage(type, id, format, args);
}

void Instance::getProjectSize(double& x, double& y) const {
    x = width, y = height;
}
void Instance::getProjectOffset(double& x, double& y) const {
    x = 0, y = 0;
}
void Instance::getProjectExtent(double& x, double& y) const {
    x = width, y = height;
}
void Instance::getRenderScaleRecursive(double& x, double& y) const {
    x = y = scale_;
}
void Instance::timeLineGetBounds(double& t1, double& t2) {
    t1 = 0, t2 = 1000;
}

OFX::Host::Param::Instance* Instance::newParam(const std::string& name, OFX::Host::Param::Descriptor& desc) {
    return makeParam(*this, name, desc);
}

// Returning false asks the plug-in to stop, and abort() reports the same flag until the next
// renderFrame. With abortAfterProgress = 2 the first update returns true and the second false; 0
// stops at the first, and a negative value never stops.
bool Instance::progressUpdate(double) {
    const int n = ++progressUpdates;
    if (abortAfterProgress >= 0 && n >= abortAfterProgress) aborted_ = true;
    return !aborted_;
}

// An unknown name gets a fresh entry whose constant is zero. The reference stays valid as other
// names are added, because std::map does not move its elements.
Keys& Instance::keys(const std::string& paramName) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return keys_[paramName];
}

void Instance::recordValueTime(const std::string& paramName, double time) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    valueTimes_[paramName].push_back(time);
}

void Instance::recordImageTime(const std::string& clipName, double time) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    imageTimes_[clipName].push_back(time);
}

// Returns a copy made under the lock; a name never asked for gives an empty list.
std::vector<double> Instance::valueTimes(const std::string& paramName) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return valueTimes_[paramName];
}

std::vector<double> Instance::imageTimes(const std::string& clipName) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return imageTimes_[clipName];
}

OfxStatus Instance::changed(const std::string& paramName, double time) {
    // Set before the actions so that parameter reads without a time, which use the timeline, see
    // the time of the change.
    time_ = time;
    const OfxPointD scale{1, 1};
    beginInstanceChangedAction(kOfxChangeUserEdited);
    // Only this action's status is returned. Times recorded during the change add to the existing
    // lists, which renderFrame clears.
    const OfxStatus status = paramInstanceChangedAction(paramName, kOfxChangeUserEdited, time, scale);
    endInstanceChangedAction(kOfxChangeUserEdited);
    return status;
}

RenderResult Instance::renderFrame(double time, double scale) {
    time_ = time;
    scale_ = scale;
    // An abort or progress count left from an earlier frame would otherwise stop this one or shift
    // the update at which it aborts.
    aborted_ = false;
    progressUpdates = 0;
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        valueTimes_.clear();
        imageTimes_.clear();
    }
    const OfxPointD rs{scale, scale};
    // Clip preferences settle depth and components, so they are asked for before any image is
    // prepared.
    getClipPreferences();
    OfxRectD rod{};
    getRegionOfDefinitionAction(time, rs, rod);
    std::map<OFX::Host::ImageEffect::ClipInstance*, OfxRectD> rois;
    getRegionOfInterestAction(time, rs, rod, rois);
    // The region is in full-resolution coordinates; scaling rounds outward so that partly covered
    // pixels are kept. At scale 0.5, x from -3 to 63 becomes -1.5 to 31.5, and the window runs
    // from -2 to 32.
    const OfxRectI window{int(std::floor(rod.x1 * scale)), int(std::floor(rod.y1 * scale)),
                          int(std::ceil(rod.x2 * scale)), int(std::ceil(rod.y2 * scale))};
    Clip& output = *static_cast<Clip*>(getClip(kOfxImageEffectOutputClipName));
    output.prepareOutput(window);
    RenderResult result;
    // The sequence is a single frame, so it starts and ends at `time` with a step of 1.
    // kOfxStatReplyDefault only means that the plug-in does not handle the begin action, so
    // rendering goes on; any other failure skips the render and becomes the result.
    result.status = beginRenderAction(time, time, 1, false, rs, true, false);
    if (result.status == kOfxStatOK || result.status == kOfxStatReplyDefault)
        result.status = renderAction(time, kOfxImageFieldNone, window, rs, true, false, false);
    endRenderAction(time, time, 1, false, rs, true, false);
    // The output is read whatever the status, so a caller should check `status` before relying on
    // the pixels.
    output.readOutput(result);
    return result;
}

}  // namespace ofxtest
