// One instance of the effect in an OpenFX host: renders frames through the shared
// session and keeps the panel's hidden controls to the plug-in's own rules.
#pragma once

#include "ofxsImageEffect.h"
#include "openfx/effect_session.h"

namespace vofx {

class VoxteraEffect : public OFX::ImageEffect {
public:
    explicit VoxteraEffect(OfxImageEffectHandle handle);

    void render(const OFX::RenderArguments& args) override;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& paramName) override;
    void getClipPreferences(OFX::ClipPreferencesSetter& preferences) override;
    bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) override;

private:
    void renderChecked(const OFX::RenderArguments& args);
    void updateVisibility(double time);

    SessionUse use_;
    OFX::Clip* source_;
    OFX::Clip* output_;
    OFX::Clip* sourceLayer_;
    OFX::Clip* driverLayer_;
};

}  // namespace vofx
