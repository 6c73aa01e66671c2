/*
 * Looks a control up by index and asks the parameter reference for its description.
 */
#include "studio/control_description.h"

#include "params/controls.h"
#include "reference/control_reference.h"

namespace studio {

std::string controlDescription(int index) {
    const vx::Control* control = vx::controlAt(index);
    return control ? vref::descriptionOf(*control) : "";
}

}  // namespace studio
