// The depth range every projection of the effect uses.
#pragma once

namespace vx {

constexpr double kNearPlane = 2.0;
constexpr double kFarPlane = 10000.0;

}  // namespace vx
