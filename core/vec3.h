#pragma once

namespace vx {

struct Vec3 {
    float x, y, z;
};

// Divides by the length; a zero vector stays zero.
Vec3& normalizeVec3(Vec3& v);
// out = normalise(a x b); `out` must not alias `a` or `b`.
Vec3& crossNormalized(const Vec3& a, const Vec3& b, Vec3& out);
float absoluteValue(float x);

}  // namespace vx
