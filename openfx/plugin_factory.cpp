// What the host lists: one effect, its contexts, clips and controls.
#include "ofxsImageEffect.h"
#include "openfx/ofx_controls.h"
#include "openfx/voxtera_effect.h"

namespace vofx {
namespace {

// Hosts find the effect in saved projects by this identifier and the major version, so changing
// either cuts those projects off.
constexpr const char* kIdentifier = "com.quellmark.voxtera";

// The host first asks describe for what holds in all contexts, then describeInContext for the
// clips and controls, before it creates instances.
class VoxteraFactory : public OFX::PluginFactoryHelper<VoxteraFactory> {
public:
    VoxteraFactory() : OFX::PluginFactoryHelper<VoxteraFactory>(kIdentifier, 2, 0) {}
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    // The support library takes ownership and deletes the instance when the host destroys it.
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        return new VoxteraEffect(handle);
    }
};

void VoxteraFactory::describe(OFX::ImageEffectDescriptor& desc) {
    desc.setLabels("Voxtera", "Voxtera", "Voxtera");
    desc.setPluginGrouping("Stylize");
    desc.setPluginDescription(
        "Turns a layer's pixels into a 3-D object: points, spheres, a lit surface, or grid, vertical or horizontal "
        "lines, placed in space, lit, fogged, motion-blurred and depth-blurred.");
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    desc.addSupportedBitDepth(OFX::eBitDepthUByte);
    desc.addSupportedBitDepth(OFX::eBitDepthUShort);
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setSingleInstance(false);
    desc.setHostFrameThreading(false);
    desc.setSupportsMultiResolution(false);
    // renderChecked builds its layer from the source's full region, so the host is asked for whole
    // images, not parts.
    desc.setSupportsTiles(false);
    // Layers and values are read at the motion-blur sub-frames.
    desc.setTemporalClipAccess(true);
    desc.setSupportsMultipleClipDepths(false);
    // The stand-in host serves one plug-in a process: all renders take turns.
    desc.setRenderThreadSafety(OFX::eRenderUnsafe);
}

// `optional` also decides temporal access: the two layer clips are read at whatever time the
// plug-in asks for, while a render fetches Source at its own time only.
void defineClip(OFX::ImageEffectDescriptor& desc, const char* name, const char* label, bool optional) {
    OFX::ClipDescriptor* clip = desc.defineClip(name);
    clip->setLabel(label);
    clip->addSupportedComponent(OFX::ePixelComponentRGBA);
    clip->setTemporalClipAccess(optional);
    clip->setSupportsTiles(false);
    clip->setOptional(optional);
}

// The context is ignored, so filter and general get the same clips and controls. VoxteraEffect's
// constructor fetches the clips by these names; the two must agree.
void VoxteraFactory::describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    defineClip(desc, kOfxImageEffectSimpleSourceClipName, "Source", false);
    defineClip(desc, kSourceLayerClip, "Layer to use", true);
    defineClip(desc, kDriverLayerClip, "Layer Driver / Layer to use", true);
    OFX::ClipDescriptor* output = desc.defineClip(kOfxImageEffectOutputClipName);
    output->addSupportedComponent(OFX::ePixelComponentRGBA);
    output->setSupportsTiles(false);
    describeControls(desc);
}

}  // namespace
}  // namespace vofx

namespace OFX {
namespace Plugin {

void getPluginIDs(OFX::PluginFactoryArray& ids) {
    // Static because ids receives only the address, which must stay valid after this call.
    static vofx::VoxteraFactory factory;
    ids.push_back(&factory);
}

}  // namespace Plugin
}  // namespace OFX
