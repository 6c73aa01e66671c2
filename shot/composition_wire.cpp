/*
 * Flattens a CompositionModel into bytes and rebuilds it, for handing a composition to another
 * process. Integers go least significant byte first, doubles as their 64-bit pattern, and strings
 * and lists behind a 32-bit count. No member is tagged or named in the bytes, so each write helper
 * has a read helper that must visit the same members with the same widths in the same order; a
 * change to one needs the same change in the other. Reads go through WireReader::take, which
 * throws WireError instead of running past the end.
 */
#include "shot/composition_wire.h"

#include <cstring>

namespace vshot {

void WireWriter::u32(uint32_t v) {
    // Shifting makes the layout independent of the machine's byte order: 0x01020304 goes out as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(v >> (8 * i)));
}

void WireWriter::u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(uint8_t(v >> (8 * i)));
}

void WireWriter::f64(double v) {
    uint64_t bits = 0;
    // Copying the bits rather than printing digits keeps the exact value, including negative zero
    // and NaN.
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
}

void WireWriter::text(const std::string& s) {
    // The length goes first, so the text may hold zero bytes and needs no terminator: "ab" becomes
    // 02 00 00 00 61 62.
    u32(uint32_t(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}

void WireWriter::bytes(const WireBytes& b) {
    u32(uint32_t(b.size()));
    out_.insert(out_.end(), b.begin(), b.end());
}

const uint8_t* WireReader::take(size_t n) {
    // Compares against the bytes left instead of forming at_ + n, which could point past the
    // buffer for a large n. On a throw the position has not moved; n = 0 is fine even at the end.
    if (size_t(end_ - at_) < n) throw WireError("a worker message ended early");
    const uint8_t* p = at_;
    at_ += n;
    return p;
}

uint8_t WireReader::u8() { return *take(1); }

uint32_t WireReader::u32() {
    const uint8_t* p = take(4);
    uint32_t v = 0;
    // The cast comes before the shift because a bare uint8_t would be promoted to signed int,
    // where a top byte of 0x80 or more would reach the sign bit.
    for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

uint64_t WireReader::u64() {
    const uint8_t* p = take(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

double WireReader::f64() {
    const uint64_t bits = u64();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string WireReader::text() {
    const uint32_t n = u32();
    const uint8_t* p = take(n);
    // Copies the bytes out, since p points into the caller's buffer, which the reader does not
    // own.
    return std::string(reinterpret_cast<const char*>(p), n);
}

WireBytes WireReader::bytes() {
    const uint32_t n = u32();
    const uint8_t* p = take(n);
    return WireBytes(p, p + n);
}

namespace {

void writeSide(WireWriter& w, const KeySide& s) {
    w.u8(s.linear);
    w.f64(s.influence);
    w.f64(s.speed);
}

KeySide readSide(WireReader& r) {
    // One read per statement here and in the helpers below: C++ does not fix the order in which a
    // call's arguments are evaluated, so reads gathered into one call could swap members.
    KeySide s;
    s.linear = r.u8() != 0;
    s.influence = r.f64();
    s.speed = r.f64();
    return s;
}

void writeTrack(WireWriter& w, const Track& t) {
    w.u8(t.hold);
    w.u32(uint32_t(t.keys.size()));
    for (const Key& k : t.keys) {
        w.f64(k.frame);
        // No count precedes these values. The reader loops over the same member of a fresh Key, so
        // the number of values has to be fixed by the type.
        for (double v : k.value) w.f64(v);
        writeSide(w, k.in);
        writeSide(w, k.out);
        w.u8(k.hold);
    }
}

Track readTrack(WireReader& r) {
    Track t;
    t.hold = r.u8() != 0;
    const uint32_t n = r.u32();
    // Keys are appended one by one without reserving n, so a count larger than the data ends in a
    // WireError from take, not in a huge allocation.
    for (uint32_t i = 0; i < n; ++i) {
        Key k{};
        k.frame = r.f64();
        for (double& v : k.value) v = r.f64();
        k.in = readSide(r);
        k.out = readSide(r);
        k.hold = r.u8() != 0;
        t.keys.push_back(k);
    }
    return t;
}

void writeClip(WireWriter& w, const FootageClip& f) {
    w.text(f.source);
    w.text(f.files.before);
    w.text(f.files.after);
    // Plain ints travel as signed 64-bit values, so negative ones survive; readClip narrows them
    // back.
    w.i64(f.files.digits);
    w.u8(f.files.sequence);
    w.i64(f.firstFrame);
    w.u8(uint8_t(f.kind));
    w.f64(f.ownFrameRate);
    w.f64(f.startTime);
    w.u8(uint8_t(f.outside));
    w.i64(f.length);
}

FootageClip readClip(WireReader& r) {
    FootageClip f;
    f.source = r.text();
    f.files.before = r.text();
    f.files.after = r.text();
    f.files.digits = int(r.i64());
    f.files.sequence = r.u8() != 0;
    f.firstFrame = r.i64();
    f.kind = FootageClip::Kind(r.u8());
    f.ownFrameRate = r.f64();
    f.startTime = r.f64();
    f.outside = FootageClip::Outside(r.u8());
    f.length = r.i64();
    return f;
}

// The seven tracks a camera and a light share the shape of, in one order.
template <typename Values, typename Each>
void eachTrack(Values& v, Each each) {
    // Visits the four tracks that cameras and lights have in common; the three that differ follow
    // separately in writeLayer and readLayer. Values is deduced as const when writing and mutable
    // when reading, so one list fixes the order for both directions.
    for (auto* t : {&v.position, &v.pointOfInterest, &v.rotation, &v.orientation}) each(*t);
}

void writeLayer(WireWriter& w, const LayerEntry& l) {
    w.text(l.name);
    w.u8(uint8_t(l.type));
    w.text(l.path);
    writeClip(w, l.footage);
    w.u8(l.look.visible);
    // Eight bytes rather than the single one used for the layer type, so a value outside 0 to 255
    // is not cut off.
    w.i64(int64_t(l.look.blending));
    writeTrack(w, l.look.opacity);
    w.f64(l.look.inPoint);
    w.f64(l.look.outPoint);
    // Camera and light tracks are written for every layer whatever its type, which keeps the
    // layout free of branches that the reader would have to repeat.
    eachTrack(l.camera, [&](const Track& t) { writeTrack(w, t); });
    for (const Track* t : {&l.camera.zoom, &l.camera.focusDistance, &l.camera.aperture}) writeTrack(w, *t);
    w.i64(int64_t(l.light.type));
    eachTrack(l.light, [&](const Track& t) { writeTrack(w, t); });
    for (const Track* t : {&l.light.color, &l.light.intensity, &l.light.coneAngle}) writeTrack(w, *t);
}

LayerEntry readLayer(WireReader& r) {
    LayerEntry l;
    l.name = r.text();
    l.type = LayerType(r.u8());
    l.path = r.text();
    l.footage = readClip(r);
    l.look.visible = r.u8() != 0;
    l.look.blending = vhost::BlendingMode(r.i64());
    l.look.opacity = readTrack(r);
    l.look.inPoint = r.f64();
    l.look.outPoint = r.f64();
    eachTrack(l.camera, [&](Track& t) { t = readTrack(r); });
    for (Track* t : {&l.camera.zoom, &l.camera.focusDistance, &l.camera.aperture}) *t = readTrack(r);
    l.light.type = AEGP_LightType(r.i64());
    eachTrack(l.light, [&](Track& t) { t = readTrack(r); });
    for (Track* t : {&l.light.color, &l.light.intensity, &l.light.coneAngle}) *t = readTrack(r);
    return l;
}

void writeParam(WireWriter& w, const EffectParam& p) {
    const ParamInfo& i = p.info;
    w.text(i.field);
    w.text(i.name);
    w.i64(i.index);
    w.u8(uint8_t(i.kind));
    w.f64(i.validMin);
    w.f64(i.validMax);
    w.u32(uint32_t(i.choices.size()));
    for (const std::string& c : i.choices) w.text(c);
    // Like a key's values, the defaults carry no count and rely on a length fixed by the type.
    for (double v : i.defaultValue) w.f64(v);
    writeTrack(w, p.track);
    w.text(p.path);
}

EffectParam readParam(WireReader& r) {
    EffectParam p;
    // A reference, so the reads below fill p.info in place.
    ParamInfo& i = p.info;
    i.field = r.text();
    i.name = r.text();
    i.index = int(r.i64());
    i.kind = ParamKind(r.u8());
    i.validMin = r.f64();
    i.validMax = r.f64();
    const uint32_t n = r.u32();
    for (uint32_t k = 0; k < n; ++k) i.choices.push_back(r.text());
    for (double& v : i.defaultValue) v = r.f64();
    p.track = readTrack(r);
    p.path = r.text();
    return p;
}

}  // namespace

void writeComposition(WireWriter& w, const CompositionModel& c) {
    w.text(c.file);
    w.text(c.baseDir);
    w.i64(c.width);
    w.i64(c.height);
    w.f64(c.frameRate);
    w.f64(c.durationFrames);
    w.f64(c.pixelAspect);
    w.u8(c.motionBlur);
    w.f64(c.shutterAngle);
    w.u32(uint32_t(c.layers.size()));
    for (const LayerEntry& l : c.layers) writeLayer(w, l);
    w.i64(c.effectLayer);
    w.u32(uint32_t(c.params.size()));
    for (const EffectParam& p : c.params) writeParam(w, p);
    w.u8(c.fit);
    w.i64(c.fitWidth);
    w.i64(c.fitHeight);
}

CompositionModel readComposition(WireReader& r) {
    CompositionModel c;
    c.file = r.text();
    c.baseDir = r.text();
    c.width = int(r.i64());
    c.height = int(r.i64());
    c.frameRate = r.f64();
    c.durationFrames = r.f64();
    c.pixelAspect = r.f64();
    c.motionBlur = r.u8() != 0;
    c.shutterAngle = r.f64();
    const uint32_t layers = r.u32();
    for (uint32_t i = 0; i < layers; ++i) c.layers.push_back(readLayer(r));
    c.effectLayer = int(r.i64());
    const uint32_t params = r.u32();
    for (uint32_t i = 0; i < params; ++i) c.params.push_back(readParam(r));
    c.fit = r.u8() != 0;
    c.fitWidth = int(r.i64());
    c.fitHeight = int(r.i64());
    return c;
}

}  // namespace vshot
