#include "composition/layer_fit.h"

#include <cmath>

#include "composition/composition_error.h"
#include "composition/shot_error.h"

namespace vshot {

namespace {
constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++ (MinGW lacks it)
}

const std::vector<std::string>& fittedFields() {
    static const std::vector<std::string> fields{
        "anchorX",         "anchorY",         "anchorZ",         "cameraPositionX",  "cameraPositionY",
        "cameraPositionZ", "pointOfInterestX", "pointOfInterestY", "pointOfInterestZ",
    };
    return fields;
}

std::vector<FittedValue> fitToLayer(const ParamCatalog& catalog, int width, int height, double viewAngle) {
    // The view set-up looks from (camera - anchor + position) towards
    // (point of interest - anchor + position) with -y up, and a point of the
    // layer sits at (pixel - anchor). A camera on the anchor's line at the
    // distance where half the view angle spans half the layer's height shows the
    // layer edge to edge. The anchor is the centre of the pixel grid, half a
    // pixel before width / 2, so that each pixel's point lands on the centre of
    // the same pixel of the frame rather than on a pixel corner.
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double distance = cy / std::tan(viewAngle / 2 * kPi / 180);
    const double values[] = {cx, cy, 0, cx, cy, -distance, cx, cy, 0};

    std::vector<FittedValue> out;
    for (size_t i = 0; i < fittedFields().size(); ++i) {
        const ParamInfo* p = findParam(catalog, fittedFields()[i]);
        if (!p || p->kind != ParamKind::Number) throw ShotError("the control table has no number " + fittedFields()[i]);
        if (!(values[i] >= p->validMin && values[i] <= p->validMax))
            throw ShotInputError("fitting a " + std::to_string(width) + " x " + std::to_string(height) +
                                 " layer to the frame under a view angle of " + numberText(viewAngle) + " needs " + p->field + " " +
                                 numberText(values[i]) + ", outside its range " + numberText(p->validMin) + " to " +
                                 numberText(p->validMax) + "; widen viewAngle");
        out.push_back({p, values[i]});
    }
    return out;
}

}  // namespace vshot
