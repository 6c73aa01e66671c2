/*
 * Walks a pixel buffer in steps and fills the grid's colours and opacities, handing cells whose
 * opacity passes the visibility threshold to transformPoint for a position.
 */
#include "scene/sample_layer.h"

#include <cstddef>

namespace vx {

void sampleLayer(const SourcePixels& source, A_long stepX, A_long stepY, float brightness,
                 const PointTransform& transform, RandomGenerator& random, PointGrid& grid) {
    const std::size_t columns = static_cast<std::size_t>(grid.gridColumns);
    // Signed 64-bit bounds go negative when the step exceeds the picture, so nothing is sampled.
    // Height 10 with step 3 gives 7: rows 0, 3 and 6.
    const int64_t lastRow = static_cast<int64_t>(source.height) - stepY;
    const int64_t lastColumn = static_cast<int64_t>(source.width) - stepX;
    A_long rows = 0;
    A_long rowColumns = 0;
    for (A_long y = 0; y < lastRow; y += stepY, ++rows) {
        const uint8_t* row = source.data + static_cast<std::ptrdiff_t>(y) * source.rowbytes;
        // Rows start gridColumns apart, so cells past the last sampled column are left untouched.
        std::size_t i = static_cast<std::size_t>(rows) * columns;
        A_long c = 0;
        for (A_long x = 0; x < lastColumn; x += stepX, ++c, ++i) {
            const uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * 4;
            grid.blue[i] = pixel[3] / 255.0f;
            grid.green[i] = pixel[2] / 255.0f;
            grid.red[i] = pixel[1] / 255.0f;
            grid.opacity[i] = pixel[0] / 255.0f * brightness / 100.0f;
            if (grid.opacity[i] > kVisibleOpacity) transformPoint(transform, random, grid, i, x, y);
        }
        rowColumns = c;
    }
    grid.sampledRows = rows;
    grid.sampledColumns = rows > 0 ? rowColumns : 0;
}

}  // namespace vx
