// The floor of a whole `voxtera render` process: the finished elements of the
// same scene (the effect's own sampling of the same picture, every control at
// its default but the object type) built before the clock starts, then a fresh
// context of the picture's size, one draw from vertex arrays, glFinish and the
// four plane read-backs. Prints the element count, the time spent building
// (to take off the process's wall time) and the time from context to planes.
//
//   voxtera_floor point|sphere|surface|grid PICTURE
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bench/render_floor.h"
#include "bench/render_geometry.h"
#include "bench/render_scene.h"
#include "media/image_io.h"

using namespace benchrender;
using Clock = std::chrono::steady_clock;

namespace {

bool objectTypeOf(const std::string& name, ObjectType& type) {
    const struct { const char* name; ObjectType type; } kTypes[] = {
        {"point", ObjectType::Point}, {"sphere", ObjectType::Sphere},
        {"surface", ObjectType::Surface}, {"grid", ObjectType::Grid}};
    for (const auto& t : kTypes) {
        if (name == t.name) {
            type = t.type;
            return true;
        }
    }
    return false;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    ObjectType type{};
    if (argc != 3 || !objectTypeOf(argv[1], type)) {
        std::fprintf(stderr, "usage: voxtera_floor point|sphere|surface|grid PICTURE\n");
        return 2;
    }
    try {
        const Clock::time_point buildStart = Clock::now();
        auto picture = std::make_shared<vhost::Image>(vmedia::premultiply(vmedia::loadImage(argv[2])));
        // The scene stays: the camera is read through its host.
        EffectScene scene(type, Framing::kOwnCamera, picture);
        const EffectSettings settings = scene.snapshot();
        const FloorGeometry geometry = finishedGeometry(settings, *picture);
        const double buildMs = millisecondsSince(buildStart);

        const Clock::time_point drawStart = Clock::now();
        std::vector<uint8_t> planes;
        if (!drawFloor(settings, &scene.host.inData(), geometry, picture->width, picture->height, planes)) {
            std::fprintf(stderr, "voxtera_floor: no GL context\n");
            return 1;
        }
        std::printf("elements=%zu %s vertices=%zu build_ms=%.1f draw_ms=%.1f\n", geometry.elements,
                    geometry.elementName, geometry.vertexCount(), buildMs, millisecondsSince(drawStart));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voxtera_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
