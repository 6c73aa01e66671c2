#pragma once

#include "hostapi/effect_api.h"

// The per-pass cell buffers: one host handle of 48 bytes per grid cell, sliced
// into ten float arrays.
struct PointGrid {
    float* posX = nullptr;
    float* posY = nullptr;
    float* posZ = nullptr;
    float* blue = nullptr;
    float* green = nullptr;
    float* red = nullptr;
    float* opacity = nullptr;
    float* scratch = nullptr;
    float* phaseOffsets = nullptr;  // 3 per cell
    float* driver = nullptr;

    A_long gridColumns = 0;
    A_long gridRows = 0;
    A_long sampledColumns = 0;
    A_long sampledRows = 0;
};

constexpr int kPointGridBytesPerCell = 48;
