#include "core/vec3.h"

#include <cmath>

namespace vx {

Vec3& normalizeVec3(Vec3& v) {
    double squares = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    float length = float(std::sqrt(squares));
    // A zero vector stays zero instead of dividing by zero.
    if (length == 0.0f) length = 1.0f;
    v.y /= length;
    v.z /= length;
    v.x /= length;
    return v;
}

Vec3& crossNormalized(const Vec3& a, const Vec3& b, Vec3& out) {
    out.x = a.y * b.z - a.z * b.y;
    out.y = a.z * b.x - a.x * b.z;
    out.z = a.x * b.y - a.y * b.x;
    return normalizeVec3(out);
}

float absoluteValue(float x) {
    // Only values below zero are negated, so -0.0 comes back as it went in.
    return x < 0.0f ? -x : x;
}

}  // namespace vx
