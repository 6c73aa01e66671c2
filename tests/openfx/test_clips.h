// The test host's clips: inputs show their feed at the render scale (point
// sampled, as the stand-in host downsamples); the output lends one buffer a
// render, read back afterwards. Every image handed out is counted until released.
#pragma once

#include <memory>
#include <vector>

#include "tests/openfx/test_host.h"
//
#include "ofxhClip.h"

namespace ofxtest {

class Clip : public OFX::Host::ImageEffect::ClipInstance {
public:
    Clip(ofxtest::Instance& owner, OFX::Host::ImageEffect::ClipDescriptor& desc);

    void prepareOutput(const OfxRectI& bounds);
    void readOutput(RenderResult& result) const;

    const std::string& getUnmappedBitDepth() const override;
    const std::string& getUnmappedComponents() const override;
    const std::string& getPremult() const override;
    double getAspectRatio() const override { return 1; }
    double getFrameRate() const override;
    void getFrameRange(double& start, double& end) const override;
    const std::string& getFieldOrder() const override;
    bool getConnected() const override;
    double getUnmappedFrameRate() const override { return getFrameRate(); }
    void getUnmappedFrameRange(double& start, double& end) const override { getFrameRange(start, end); }
    bool getContinuousSamples() const override { return false; }
    OFX::Host::ImageEffect::Image* getImage(OfxTime time, const OfxRectD* optionalBounds) override;
    OfxRectD getRegionOfDefinition(OfxTime time) const override;

private:
    const ClipFeed* feed() const;
    std::string depth() const;
    ofxtest::Instance& owner_;
    std::shared_ptr<std::vector<uint8_t>> output_;
    OfxRectI outputBounds_{};
};

Clip* makeClip(ofxtest::Instance& owner, OFX::Host::ImageEffect::ClipDescriptor& desc);

}  // namespace ofxtest
