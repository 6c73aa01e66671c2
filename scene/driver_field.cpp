/*
 * Turns the driver layer into one value from 0 to 1 for each grid cell. buildDriverField zeroes
 * the field, borrows the layer, has fillFromLayer sample it on a 0 to 255 scale with brightness
 * and contrast applied, smooths the result as often as asked and scales it down at the end. When
 * the driver is off, cannot be checked out or has no pixels, the field stays zero. Fields are
 * stored row by row, cell (c, r) at r * gridColumns + c, and the scratch field needs as many
 * floats as the driver.
 */
#include "scene/driver_field.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vx {

namespace {

// Neighbours beyond a distance of 3 weigh nothing, so offsets of 3 and 4 add
// exact zeros to both sums and are left out.
constexpr int kReach = 2;
// Offsets run from -2 to 2 and are stored shifted by kReach, so -2 is index 0 and the centre is
// index 2.
constexpr int kSpan = 2 * kReach + 1;

// Weights fall with distance: 1 for a direct neighbour, about 0.71 for a diagonal one and 0.35 for
// a corner of the 5 x 5 square.
struct SmoothingWeights {
    float w[kSpan][kSpan];
    SmoothingWeights() {
        for (int s = -kReach; s <= kReach; ++s) {
            for (int t = -kReach; t <= kReach; ++t) {
                const float d = std::sqrt(static_cast<float>(s * s + t * t));
                float weight = d < 3.0f ? 1.0f / d : 0.0f;
                // The centre's distance of 0 makes 1 / d infinite, which would spoil both sums, so
                // it gets a finite weight above its neighbours'.
                if (s == 0 && t == 0) weight = 1.5f;
                w[s + kReach][t + kReach] = weight;
            }
        }
    }
};

// Pixels are alpha, red, green, blue bytes. The default case is the mean of the colours scaled by
// alpha: 51, 30, 60, 90 gives 0.2 * 180 / 3 = 12.
float channelValue(const uint8_t* pixel, DriverChannel channel) {
    switch (channel) {
        case DriverChannel::Alpha: return pixel[0];
        case DriverChannel::Red: return pixel[1];
        case DriverChannel::Blue: return pixel[3];
        case DriverChannel::Green: return pixel[2];
        default:
            return pixel[0] / 255.0f * (static_cast<float>(pixel[1]) + pixel[2] + pixel[3]) / 3.0f;
    }
}

// Grid cell c of `cells` reads driver pixel (c / cells x extent + 0.5), never
// past the driver's last pixel.
A_long driverPixel(A_long c, A_long cells, A_long extent) {
    const A_long p = static_cast<A_long>(static_cast<float>(c) / static_cast<float>(cells) *
                                             static_cast<float>(extent) + 0.5f);
    // The limit matters when cells outnumber pixels: cell 7 of 8 over 2 pixels gives 1.75 + 0.5,
    // cut to 2, one beyond the last pixel.
    return std::min(p, extent - 1);
}

void fillFromLayer(const PF_LayerDef& layer, const EffectSettings& settings, float* driver, A_long gridColumns,
                   A_long gridRows) {
    // A setting of 50 is neutral for both: brightness 75 adds 127.5, and contrast 75 gives a shift
    // of 63.75.
    const float kb = (settings.driverBrightness - 50.0f) / 50.0f * 255.0f;
    const float kc = (settings.driverContrast - 50.0f) / 50.0f * 127.5f;
    const auto* data = reinterpret_cast<const uint8_t*>(layer.data);
    const DriverChannel channel = settings.layerChannelToUse;
    for (A_long c = 0; c < gridColumns; ++c) {
        const A_long px = driverPixel(c, gridColumns, layer.width);
        for (A_long r = 0; r < gridRows; ++r) {
            const A_long py = driverPixel(r, gridRows, layer.height);
            const uint8_t* pixel = data + static_cast<std::ptrdiff_t>(py) * layer.rowbytes +
                                   static_cast<std::ptrdiff_t>(px) * 4;
            float v = channelValue(pixel, channel) + kb;
            // Contrast moves values away from the middle, or towards it when kc is negative. With
            // kc = 63.75, 100 drops to 36.25 and 200 rises to 263.75, which the limit below cuts
            // to 255.
            if (v > 127.0f) {
                v = v + kc;
            } else {
                v = v - kc;
            }
            if (v > 255.0f) v = 255.0f;
            if (v < 0.0f) v = 0.0f;
            driver[static_cast<std::size_t>(r) * gridColumns + c] = v;
        }
    }
}

}  // namespace

// Replaces each cell by the weighted mean of its 5 x 5 surroundings. Neighbours outside the grid
// add to neither sum, so edges are not pulled towards zero: in a grid of two cells holding 0 and
// 255, the first becomes 255 / 2.5 = 102.
void smoothDriverField(float* scratch, float* driver, A_long gridColumns, A_long gridRows) {
    static const SmoothingWeights weights;
    const std::size_t stride = static_cast<std::size_t>(gridColumns);
    for (A_long r = 0; r < gridRows; ++r) {
        for (A_long q = 0; q < gridColumns; ++q) {
            float acc = 0.0f;
            float sum = 0.0f;
            for (int s = -kReach; s <= kReach; ++s) {
                const A_long column = q + s;
                if (column < 0 || column >= gridColumns) continue;
                for (int t = -kReach; t <= kReach; ++t) {
                    const A_long row = r + t;
                    if (row < 0 || row >= gridRows) continue;
                    const float w = weights.w[s + kReach][t + kReach];
                    acc += driver[static_cast<std::size_t>(row) * stride + column] * w;
                    sum += w;
                }
            }
            // The result goes to scratch because cells still to come need the old driver values.
            // The centre always counts, so sum is at least 1.5.
            scratch[static_cast<std::size_t>(r) * stride + q] = acc / sum;
        }
    }
    // Copying back lets the next smoothing pass start from this one's result.
    std::memcpy(driver, scratch, static_cast<std::size_t>(gridColumns) * gridRows * sizeof(float));
}

void buildDriverField(PF_InData* inData, const EffectSettings& settings, PointGrid& grid, A_long gridColumns,
                      A_long gridRows) {
    const std::size_t n = static_cast<std::size_t>(gridColumns) * static_cast<std::size_t>(gridRows);
    float* driver = grid.driver;
    // Filling comes before the early returns, which leave these zeros as the result.
    std::fill(driver, driver + n, 0.0f);
    if (!settings.enableLayerDriver) return;

    PF_ParamDef layer{};
    if (PF_CHECKOUT_PARAM(inData, kDriverLayerParam, inData->current_time, 0, inData->time_scale, &layer) !=
        PF_Err_NONE) {
        return;
    }
    // A world without pixels, or without a single pixel, drives nothing, and
    // goes back all the same.
    const PF_LayerDef& world = layer.u.ld;
    if (world.data && world.width > 0 && world.height > 0) {
        fillFromLayer(world, settings, driver, gridColumns, gridRows);
        // The fraction is dropped: 2.7 smooths twice, and anything below 1 not at all.
        const int passes = settings.driverSmoothing >= 1.0f ? static_cast<int>(settings.driverSmoothing) : 0;
        for (int pass = 0; pass < passes; ++pass) smoothDriverField(grid.scratch, driver, gridColumns, gridRows);
        for (std::size_t i = 0; i < n; ++i) driver[i] /= 255.0f;
    }
    PF_CHECKIN_PARAM(inData, &layer);
}

}  // namespace vx
