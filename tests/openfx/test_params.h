// The test host's parameters: every value kind the effect registers, each
// answering from its Keys and recording the times it was asked at.
#pragma once

#include "ofxhParam.h"
#include "tests/openfx/test_host.h"

namespace ofxtest {

OFX::Host::Param::Instance* makeParam(ofxtest::Instance& owner, const std::string& name,
                                      OFX::Host::Param::Descriptor& desc);

}  // namespace ofxtest
