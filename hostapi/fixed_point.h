// 16.16 fixed-point numbers as the host passes them (sliders, shutter angle).
#pragma once

#include <cmath>

#include "hostapi/effect_api.h"

constexpr PF_Fixed kFixedOne = 0x10000;

constexpr double fixedToDouble(PF_Fixed value) { return static_cast<double>(value) / kFixedOne; }
// Drops the fraction beyond 1/65536 towards zero, as a cast does.
constexpr PF_Fixed fixedFromDouble(double value) { return static_cast<PF_Fixed>(value * kFixedOne); }
// To the nearest 1/65536.
inline PF_Fixed fixedRounded(double value) { return static_cast<PF_Fixed>(std::lround(value * kFixedOne)); }
