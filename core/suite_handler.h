// Host suites for the length of one command: acquired by name and version on
// first use, every one released exactly once when the handler goes away.
#pragma once

#include <stdexcept>

#include "hostapi/suites.h"

namespace vx {

// Thrown when the host has no basic suite or refuses a suite; command handlers
// turn it into PF_Err_INTERNAL_STRUCT_DAMAGED.
struct SuiteUnavailable : std::runtime_error {
    explicit SuiteUnavailable(const char* name) : std::runtime_error(name) {}
};

class SuiteHandler {
public:
    explicit SuiteHandler(SPBasicSuite* basic);
    ~SuiteHandler();
    SuiteHandler(const SuiteHandler&) = delete;
    SuiteHandler& operator=(const SuiteHandler&) = delete;

    const PF_HandleSuite1* handleSuite() { return acquire<PF_HandleSuite1>(kHandle); }
    const PF_WorldTransformSuite1* worldTransformSuite() { return acquire<PF_WorldTransformSuite1>(kWorldTransform); }
    const AEGP_UtilitySuite5* utilitySuite() { return acquire<AEGP_UtilitySuite5>(kUtility); }
    const AEGP_PFInterfaceSuite1* pfInterfaceSuite() { return acquire<AEGP_PFInterfaceSuite1>(kPFInterface); }
    const AEGP_StreamSuite4* streamSuite() { return acquire<AEGP_StreamSuite4>(kStream); }
    const AEGP_EffectSuite1* effectSuite() { return acquire<AEGP_EffectSuite1>(kEffect); }
    const AEGP_DynamicStreamSuite3* dynamicStreamSuite() { return acquire<AEGP_DynamicStreamSuite3>(kDynamicStream); }
    const AEGP_LayerSuite8* layerSuite() { return acquire<AEGP_LayerSuite8>(kLayer); }
    const AEGP_LightSuite2* lightSuite() { return acquire<AEGP_LightSuite2>(kLight); }

    void releaseAllSuites();

private:
    enum Which { kHandle, kWorldTransform, kUtility, kPFInterface, kStream, kEffect, kDynamicStream, kLayer, kLight, kCount };
    template <typename T>
    const T* acquire(Which which) {
        return static_cast<const T*>(acquireSuite(which));
    }
    const void* acquireSuite(Which which);

    SPBasicSuite* basic_;
    const void* suites_[kCount] = {};
};

}  // namespace vx
