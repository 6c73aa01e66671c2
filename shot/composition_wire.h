// A composition value as bytes, for a worker process started by exec that has
// to render what its parent holds: every member written in a fixed order and
// read back into the same record, numbers as their exact bits. Both ends are
// the same build, so the order is the format.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/composition_model.h"

namespace vshot {

using WireBytes = std::vector<uint8_t>;

struct WireError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WireWriter {
public:
    explicit WireWriter(WireBytes& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i64(int64_t v) { u64(uint64_t(v)); }
    void f64(double v);
    void text(const std::string& s);
    void bytes(const WireBytes& b);

private:
    WireBytes& out_;
};

// Reads what WireWriter wrote; WireError when the bytes end early.
class WireReader {
public:
    WireReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    uint8_t u8();
    uint32_t u32();
    uint64_t u64();
    int64_t i64() { return int64_t(u64()); }
    double f64();
    std::string text();
    WireBytes bytes();
    bool done() const { return at_ == end_; }

private:
    const uint8_t* take(size_t n);
    const uint8_t* at_;
    const uint8_t* end_;
};

void writeComposition(WireWriter& w, const CompositionModel& c);
CompositionModel readComposition(WireReader& r);

}  // namespace vshot
