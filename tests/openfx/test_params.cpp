/*
 * Gives the OFX library a parameter object for each supported kind, with the values kept outside
 * those objects. Each value parameter holds a Keyed, which looks up the owner Instance's Keys by
 * name on every call, so a test that edits Instance::keys() changes what the plug-in reads next.
 * makeParam first stores the descriptor's default as the constant, then picks the class by type.
 * Reads with an explicit time are recorded on the Instance; reads at the current time are not.
 */
#include "tests/openfx/test_params.h"

#include <iterator>

namespace ofxtest {
namespace {

using OFX::Host::Param::Descriptor;

// Keys and the record behind one parameter, whatever its kind.
class Keyed {
public:
    Keyed(ofxtest::Instance& owner, const std::string& name) : owner_(owner), name_(name) {}
    // The two calls each take and release the owner's mutex, which is not recursive, so neither
    // may be made while it is held.
    std::array<double, 4> at(OfxTime t) {
        owner_.recordValueTime(name_, t);
        return owner_.keys(name_).at(t);
    }
    // Uses the time last set by renderFrame, changed or timeLineGotoTime, so an animated parameter
    // still gives its value for the current frame.
    std::array<double, 4> now() { return owner_.keys(name_).at(owner_.timeLineGetTime()); }
    // Replaces the constant only, which answers while the parameter has neither keys nor an
    // expression.
    void set(const std::array<double, 4>& v) { owner_.keys(name_).constant = v; }
    // Adds a key, or overwrites the one at exactly this time.
    void set(OfxTime t, const std::array<double, 4>& v) { owner_.keys(name_).keys[t] = v; }
    // A parameter driven by an expression alone reports no keys.
    OfxStatus count(unsigned int& n) const {
        n = unsigned(owner_.keys(name_).keys.size());
        return kOfxStatOK;
    }
    OfxStatus keyTime(int nth, OfxTime& t) const {
        const auto& keys = owner_.keys(name_).keys;
        // `nth` counts from 0 in time order, the order of the map. The negative check comes first
        // because the cast to size_t would turn -1 into a huge number; on a bad index `t` is left
        // as it was.
        if (nth < 0 || size_t(nth) >= keys.size()) return kOfxStatErrBadIndex;
        t = std::next(keys.begin(), nth)->first;
        return kOfxStatOK;
    }

private:
    ofxtest::Instance& owner_;
    std::string name_;
};

// The value lives in element 0 of the four; the others are written as zero and not read.
class DoubleParam : public OFX::Host::Param::DoubleInstance {
public:
    DoubleParam(ofxtest::Instance& owner, const std::string& name, Descriptor& d)
        : DoubleInstance(d, &owner), keyed_(owner, name) {}
    OfxStatus get(double& v) override {
        v = keyed_.now()[0];
        return kOfxStatOK;
    }
    OfxStatus get(OfxTime t, double& v) override {
        v = keyed_.at(t)[0];
        return kOfxStatOK;
    }
    OfxStatus set(double v) override {
        keyed_.set({v, 0, 0, 0});
        return kOfxStatOK;
    }
    OfxStatus set(OfxTime t, double v) override {
        keyed_.set(t, {v, 0, 0, 0});
        return kOfxStatOK;
    }
    // Derivatives and integrals are refused, and the output argument is not written.
    OfxStatus derive(OfxTime, double&) override { return kOfxStatErrUnsupported; }
    OfxStatus integrate(OfxTime, OfxTime, double&) override { return kOfxStatErrUnsupported; }
    OfxStatus getNumKeys(unsigned int& n) const override { return keyed_.count(n); }
    OfxStatus getKeyTime(int nth, OfxTime& t) const override { return keyed_.keyTime(nth, t); }

private:
    Keyed keyed_;
};

// The index is stored as a double and truncated on reading, so it can pass through the choices
// between two keys: with 0 at time 0 and 2 at time 10, time 4 gives 0.8, read as 0, and time 7
// gives 1.4, read as 1.
class ChoiceParam : public OFX::Host::Param::ChoiceInstance {
public:
    ChoiceParam(ofxtest::Instance& owner, const std::string& name, Descriptor& d)
        : ChoiceInstance(d, &owner), keyed_(owner, name) {}
    OfxStatus get(int& v) override {
        v = int(keyed_.now()[0]);
        return kOfxStatOK;
    }
    OfxStatus get(OfxTime t, int& v) override {
        v = int(keyed_.at(t)[0]);
        return kOfxStatOK;
    }
    OfxStatus set(int v) override {
        keyed_.set({double(v), 0, 0, 0});
        return kOfxStatOK;
    }
    OfxStatus set(OfxTime t, int v) override {
        keyed_.set(t, {double(v), 0, 0, 0});
        return kOfxStatOK;
    }
    OfxStatus getNumKeys(unsigned int& n) const override { return keyed_.count(n); }
    OfxStatus getKeyTime(int nth, OfxTime& t) const override { return keyed_.keyTime(nth, t); }

private:
    Keyed keyed_;
};

// Anything but exactly zero reads as true. With false at time 0 and true at time 10, time 1
// already gives 0.1 and so true; for a switch at a given time, use an expression.
class BooleanParam : public OFX::Host::Param::BooleanInstance {
public:
    BooleanParam(ofxtest::Instance& owner, const std::string& name, Descriptor& d)
        : BooleanInstance(d, &owner), keyed_(owner, name) {}
    OfxStatus get(bool& v) override {
        v = keyed_.now()[0] != 0;
        return kOfxStatOK;
    }
    OfxStatus get(OfxTime t, bool& v) override {
        v = keyed_.at(t)[0] != 0;
        return kOfxStatOK;
    }
    OfxStatus set(bool v) override {
        keyed_.set({v ? 1.0 : 0.0, 0, 0, 0});
        return kOfxStatOK;
    }
    OfxStatus set(OfxTime t, bool v) override {
        keyed_.set(t, {v ? 1.0 : 0.0, 0, 0, 0});
        return kOfxStatOK;
    }
    OfxStatus getNumKeys(unsigned int& n) const override { return keyed_.count(n); }
    OfxStatus getKeyTime(int nth, OfxTime& t) const override { return keyed_.keyTime(nth, t); }

private:
    Keyed keyed_;
};

// Red, green and blue take elements 0 to 2 and are interpolated separately; the fourth stays zero.
class RgbParam : public OFX::Host::Param::RGBInstance {
public:
    RgbParam(ofxtest::Instance& owner, const std::string& name, Descriptor& d)
        : RGBInstance(d, &owner), keyed_(owner, name) {}
    OfxStatus get(double& r, double& g, double& b) override { return from(keyed_.now(), r, g, b); }
    OfxStatus get(OfxTime t, double& r, double& g, double& b) override { return from(keyed_.at(t), r, g, b); }
    OfxStatus set(double r, double g, double b) override {
        keyed_.set({r, g, b, 0});
        return kOfxStatOK;
    }
    OfxStatus set(OfxTime t, double r, double g, double b) override {
        keyed_.set(t, {r, g, b, 0});
        return kOfxStatOK;
    }
    OfxStatus getNumKeys(unsigned int& n) const override { return keyed_.count(n); }
    OfxStatus getKeyTime(int nth, OfxTime& t) const override { return keyed_.keyTime(nth, t); }

private:
    static OfxStatus from(const std::array<double, 4>& v, double& r, double& g, double& b) {
        r = v[0], g = v[1], b = v[2];
        return kOfxStatOK;
    }
    Keyed keyed_;
};

// Reads the descriptor's default into the four-element form of Keys. Elements beyond the
// property's dimension stay zero, so an RGB default fills three, and the loop stops at four, the
// size of the array.
std::array<double, 4> defaultOf(const Descriptor& desc) {
    std::array<double, 4> v{};
    const OFX::Host::Property::Set& props = desc.getProperties();
    const int n = props.getDimension(kOfxParamPropDefault);
    // Choice and boolean defaults are int properties in OFX, while double and RGB ones are
    // doubles, so the getter has to match the type. A new int-valued kind must be added here as
    // well as in makeParam.
    const bool ints = desc.getType() == kOfxParamTypeChoice || desc.getType() == kOfxParamTypeBoolean;
    for (int i = 0; i < n && i < 4; ++i)
        v[size_t(i)] =
            ints ? props.getIntProperty(kOfxParamPropDefault, i) : props.getDoubleProperty(kOfxParamPropDefault, i);
    return v;
}

}  // namespace

// Returns a new object that the caller takes over, or null for a kind with no class here.
OFX::Host::Param::Instance* makeParam(ofxtest::Instance& owner, const std::string& name, Descriptor& desc) {
    const std::string& type = desc.getType();
    // Groups and pages carry no value, so they get no Keys entry. For the rest this overwrites the
    // constant under that name, so a test sets its own values after the instance is made.
    if (type != kOfxParamTypeGroup && type != kOfxParamTypePage) owner.keys(name).constant = defaultOf(desc);
    if (type == kOfxParamTypeDouble) return new DoubleParam(owner, name, desc);
    if (type == kOfxParamTypeChoice) return new ChoiceParam(owner, name, desc);
    if (type == kOfxParamTypeBoolean) return new BooleanParam(owner, name, desc);
    if (type == kOfxParamTypeRGB) return new RgbParam(owner, name, desc);
    if (type == kOfxParamTypeGroup) return new OFX::Host::Param::GroupInstance(desc, &owner);
    if (type == kOfxParamTypePage) return new OFX::Host::Param::PageInstance(desc, &owner);
    return nullptr;
}

}  // namespace ofxtest
