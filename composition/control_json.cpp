/*
 * Turns a control's numeric value back into JSON by the control's kind, with plain numbers and
 * unnamed popup choices going through the same number writer.
 */
#include "composition/control_json.h"

#include <cmath>

namespace vshot {
namespace {

int byteOf(double v) { return int(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

}  // namespace

nlohmann::ordered_json numberJson(double v) {
    // A whole double below 1e15 fits a long long exactly, so 50.0 becomes 50; 2.5, infinities and
    // NaN stay doubles.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return static_cast<long long>(v);
    return v;
}

nlohmann::ordered_json controlValueJson(const ParamInfo& info, const Value& value) {
    switch (info.kind) {
        case ParamKind::Number: return numberJson(value[0]);
        case ParamKind::Popup: {
            const long choice = std::lround(value[0]);
            // Choices count from 1, so choice 1 is element 0; a number outside the list is written
            // as a number.
            if (choice >= 1 && size_t(choice) <= info.choices.size()) return info.choices[size_t(choice) - 1];
            return numberJson(value[0]);
        }
        case ParamKind::Checkbox: return value[0] != 0;
        case ParamKind::Color: return {byteOf(value[0]), byteOf(value[1]), byteOf(value[2])};
        case ParamKind::Layer: break;
    }
    return nullptr;
}

}  // namespace vshot
