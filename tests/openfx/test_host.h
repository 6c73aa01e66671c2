// A small OpenFX host on the SDK's host support library, the one real hosts are
// built on: it finds bundles in a folder through the plug-in cache, describes,
// creates instances, and runs clip preferences, region of definition, the
// begin/render/end sequence and instance changes, serving images and keyed
// parameter values and keeping a record of what the plug-in asked for.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The SDK's host headers need the plug-in cache's before them.
#include "ofxhPluginCache.h"
//
#include "ofxhImageEffect.h"
#include "ofxhImageEffectAPI.h"

#include "media/image_io.h"

namespace ofxtest {

// Images handed to the plug-in and not yet released, over all instances.
int liveImages();

// A value over time: keys, straight lines between them, held outside; or an
// expression, a value at every time without keys.
struct Keys {
    std::map<double, std::array<double, 4>> keys;
    std::function<std::array<double, 4>(double time)> expression;
    std::array<double, 4> constant{};
    std::array<double, 4> at(double time) const;
};

// What an input clip shows: 8-bit RGBA at full resolution, as straight or
// premultiplied colour, handed over at `depth` (bytes, 16 bits or float).
struct ClipFeed {
    std::function<vmedia::RgbaImage(double time)> picture;  // null: not connected
    bool premultiplied = false;
    std::string depth = kOfxBitDepthByte;
};

struct RenderResult {
    OfxStatus status = kOfxStatOK;
    vmedia::RgbaImage rgba;     // the output as 8-bit, in its own premultiplication
    std::vector<float> floats;  // float output, as it was written
};

class Instance;

class Host : public OFX::Host::ImageEffect::Host {
public:
    Host();
    OFX::Host::ImageEffect::Instance* newInstance(void* clientData, OFX::Host::ImageEffect::ImageEffectPlugin* plugin,
                                                  OFX::Host::ImageEffect::Descriptor& desc,
                                                  const std::string& context) override;
    OFX::Host::ImageEffect::Descriptor* makeDescriptor(OFX::Host::ImageEffect::ImageEffectPlugin* plugin) override;
    OFX::Host::ImageEffect::Descriptor* makeDescriptor(const OFX::Host::ImageEffect::Descriptor& root,
                                                       OFX::Host::ImageEffect::ImageEffectPlugin* plugin) override;
    OFX::Host::ImageEffect::Descriptor* makeDescriptor(const std::string& bundlePath,
                                                       OFX::Host::ImageEffect::ImageEffectPlugin* plugin) override;
    OfxStatus vmessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus setPersistentMessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus clearPersistentMessage() override { return kOfxStatOK; }
};

// The plug-in cache over one folder (and OFX_PLUGIN_PATH, /usr/OFX/Plugins).
class PluginFolder {
public:
    explicit PluginFolder(const std::string& folder);
    // Unloads the plug-ins as a host does when it quits, so they free what they describe.
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;
    OFX::Host::ImageEffect::ImageEffectPlugin* plugin(const std::string& id);
    // Made in `context` with its instance created; null when the plug-in refuses.
    std::unique_ptr<Instance> create(const std::string& id, const std::string& context, int width, int height);

private:
    Host host_;
    OFX::Host::ImageEffect::PluginCache cache_;
};

class Instance : public OFX::Host::ImageEffect::Instance {
public:
    Instance(OFX::Host::ImageEffect::ImageEffectPlugin* plugin, OFX::Host::ImageEffect::Descriptor& desc,
             const std::string& context);

    // ---- the test's side ----
    int width = 64, height = 48;  // full resolution
    double frameRate = 24;
    std::map<std::string, ClipFeed> feeds;  // by clip name
    std::vector<std::string> messages;      // "error: text"
    int abortAfterProgress = -1;            // abort once this many progress updates came
    std::atomic<int> progressUpdates{0};

    RenderResult renderFrame(double time, double scale = 1);
    OfxStatus changed(const std::string& paramName, double time = 0);
    Keys& keys(const std::string& paramName);                      // the value a parameter gives
    std::vector<double> valueTimes(const std::string& paramName);  // times the plug-in asked it at
    std::vector<double> imageTimes(const std::string& clipName);
    void recordValueTime(const std::string& paramName, double time);
    void recordImageTime(const std::string& clipName, double time);

    // ---- the library's side ----
    const std::string& getDefaultOutputFielding() const override;
    OFX::Host::ImageEffect::ClipInstance* newClipInstance(OFX::Host::ImageEffect::Instance* plugin,
                                                          OFX::Host::ImageEffect::ClipDescriptor* descriptor,
                                                          int index) override;
    OfxStatus vmessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus setPersistentMessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus clearPersistentMessage() override { return kOfxStatOK; }
    void getProjectSize(double& x, double& y) const override;
    void getProjectOffset(double& x, double& y) const override;
    void getProjectExtent(double& x, double& y) const override;
    double getProjectPixelAspectRatio() const override { return 1; }
    double getEffectDuration() const override { return 1000; }
    double getFrameRate() const override { return frameRate; }
    double getFrameRecursive() const override { return time_; }
    void getRenderScaleRecursive(double& x, double& y) const override;
    OFX::Host::Param::Instance* newParam(const std::string& name, OFX::Host::Param::Descriptor& desc) override;
    OfxStatus editBegin(const std::string&) override { return kOfxStatOK; }
    OfxStatus editEnd() override { return kOfxStatOK; }
    void progressStart(const std::string&, const std::string&) override {}
    void progressEnd() override {}
    bool progressUpdate(double) override;
    double timeLineGetTime() override { return time_; }
    void timeLineGotoTime(double t) override { time_ = t; }
    void timeLineGetBounds(double& t1, double& t2) override;
    int abort() override { return aborted_ ? 1 : 0; }

    double scale() const { return scale_; }

private:
    double time_ = 0;
    double scale_ = 1;
    std::atomic<bool> aborted_{false};
    std::mutex recordMutex_;
    std::map<std::string, Keys> keys_;
    std::map<std::string, std::vector<double>> valueTimes_, imageTimes_;
};

}  // namespace ofxtest
