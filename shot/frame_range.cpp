/*
 * Turns the text of a frame range into the list of frame numbers to render. Two small readers move
 * a shared position through the text, and parseFrameRange accepts the result only when that
 * position has reached the end. Bad input is reported in `error` with `frames` left empty.
 */
#include "shot/frame_range.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vshot {

namespace {

constexpr const char* kForms =
    "use A, A-B or A-BxSTEP with whole frame numbers or times in seconds, e.g. 0-29, 0-29x5 or 2s-4.5s";

// Reads a non-negative decimal integer at `pos`; advances `pos` past it.
bool readCount(const std::string& text, size_t& pos, long& value) {
    size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Nine digits at most, so the value fits a 32-bit long. On failure neither `pos` nor `value`
    // has changed.
    if (end == pos || end - pos > 9) return false;
    value = std::strtol(text.substr(pos, end - pos).c_str(), nullptr, 10);
    pos = end;
    return true;
}

// A frame number ("12", "12f") or a time in seconds ("2s", "4.5s"), which names the
// frame whose span holds it, as a key time does; advances `pos` past it.
bool readFrame(const std::string& text, size_t& pos, double frameRate, long& frame) {
    size_t end = pos;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    if (end < text.size() && text[end] == 's') {
        const std::string number = text.substr(pos, end - pos);
        if (number.empty() || number.front() == '.' || number.back() == '.' ||
            number.find('.') != number.rfind('.') || number.size() > 12 || frameRate <= 0)
            return false;
        // The small addition offsets rounding: 0.29 s at 100 frames a second multiplies to just
        // under 29 and would otherwise floor to 28.
        const double frames = std::floor(std::strtod(number.c_str(), nullptr) * frameRate + 1e-9);
        if (frames > 1e9) return false;
        frame = long(frames);
        pos = end + 1;
        return true;
    }
    // Without an "s" the text is read again as a whole number. "4.5" thus stops at the dot, and
    // parseFrameRange refuses the rest.
    if (!readCount(text, pos, frame)) return false;
    if (pos < text.size() && text[pos] == 'f') ++pos;
    return true;
}

}  // namespace

int frameCount(double durationFrames) {
    // A fraction of a frame counts as a frame, but rounding noise does not: 48.5 gives 49, while
    // 48.0000000001 gives 48. A duration of zero still gives one frame.
    const double n = std::ceil(durationFrames - 1e-9);
    return n < 1 ? 1 : n > INT_MAX ? INT_MAX : int(n);
}

std::vector<int> allFrames(int count) {
    std::vector<int> frames;
    for (int f = 0; f < count; ++f) frames.push_back(f);
    return frames;
}

FrameRangeResult parseFrameRange(const std::string& text, int count, double frameRate, const std::string& field) {
    FrameRangeResult result;
    const std::string bad = field + " \"" + text + "\": ";
    size_t pos = 0;
    long first = 0, last = 0, step = 1;
    if (!readFrame(text, pos, frameRate, first)) {
        result.error = bad + kForms;
        return result;
    }
    // A lone "A" is the range A to A. A step is looked for only after a second frame, so "5x2"
    // fails the check for leftover text.
    last = first;
    if (pos < text.size() && text[pos] == '-') {
        ++pos;
        if (!readFrame(text, pos, frameRate, last)) {
            result.error = bad + kForms;
            return result;
        }
        if (pos < text.size() && text[pos] == 'x') {
            ++pos;
            if (!readCount(text, pos, step)) {
                result.error = bad + kForms;
                return result;
            }
        }
    }
    if (pos != text.size()) {
        result.error = bad + kForms;
        return result;
    }
    if (first > last) {
        result.error = bad + "the first frame comes after the last";
        return result;
    }
    // A step of 0 would keep the loop at the end from advancing.
    if (step < 1) {
        result.error = bad + "the step must be 1 or more";
        return result;
    }
    // Checking `last` is enough: `first` is not above it, and the readers accept no minus sign.
    if (last >= count) {
        result.error = bad + "the composition has frames 0 to " + std::to_string(count - 1);
        return result;
    }
    // "0-29x5" gives 0, 5, 10, 15, 20, 25. Frames and step are at most 1e9 each, so the sum fits
    // even a 32-bit long.
    for (long f = first; f <= last; f += step) result.frames.push_back(int(f));
    return result;
}

}  // namespace vshot
