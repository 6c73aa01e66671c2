/*
 * Builds the index-to-name table once, on the first call, from the control table; later calls
 * return the same vector, and an index no control claims keeps an empty string.
 */
#include "composition/control_fields.h"

#include "params/controls.h"

namespace vshot {

const std::vector<std::string>& controlFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out(size_t(vx::kFirstControlIndex + vx::kControlCount));
        for (const vx::Control& c : vx::kControls) out[size_t(c.index)] = c.field.name;
        return out;
    }();
    return names;
}

}  // namespace vshot
