# Blender's side of the side-by-side benchmark: builds the work `voxtera render`
# does in each case and renders it with Workbench, Blender's fastest renderer.
#
#   blender -b -noaudio --factory-startup [-t T] -P bench/blender/scenes.py -- CASE ...
#
#   scale SRC.png W H OUT.png          the source picture resized (the bench's inputs)
#   points PICTURE.png OUT.png         one point per visible cell, Point defaults
#   spheres PICTURE.png OUT.png        one lit sphere per visible cell, Sphere defaults
#   surface PICTURE.png OUT.png        the lit triangle surface through every cell, Surface defaults
#   grid PICTURE.png OUT.png Z         the Grid's lines, each cell pushed in Z by the picture's brightness
#   sequence COMP.json OUT_####.png [FIRST LAST]
#                                      the composition's point shot, its camera keyed
#                                      (frames FIRST to LAST only: one share of a parallel render)
#
# The scene is built from the picture inside the timed process, as voxtera builds
# its own: cells, colours, camera and render settings follow voxtera's defaults.
import json
import math
import os
import sys
import time

import bpy
import numpy as np
from mathutils import Vector

# voxtera's defaults for a single picture: the effect's own camera.
ANCHOR = (310.0, 240.0, 0.0)
OWN_CAMERA = (360.0, 240.0, -623.5)
OWN_TARGET = (360.0, 240.0, 0.0)
VIEW_ANGLE = 45.0  # vertical, degrees
NEAR, FAR = 2.0, 10000.0
BRIGHTNESS = 50.0  # Point under "Add"; spheres sample at full brightness
POINT_SIZE = 3.0  # pixels
POINT_STEP = 1
SPHERE_SIZE = 6.0
SPHERE_STEP = 9
SPHERE_SLICES = 10 + 3  # "Sphere Detail" 10; as many stacks as slices
SURFACE_STEP = 1
GRID_STEP = 5
GRID_SIZE = 2.0  # line width, pixels
DRIVER_SMOOTHING = 2  # passes
VISIBLE_OPACITY = 0.001

STARTED = time.time()


def log(*words):
    print(f"scenes.py: {time.time() - STARTED:6.2f} s", *words, flush=True)


def to_blender(p):
    # voxtera's layer space has y down and looks along +z; half a turn about x
    # gives Blender's y up, looking along -z.
    return (p[0], -p[1], -p[2])


def load_picture(path):
    """The picture's pixels, top row first, as floats 0..1 (RGBA)."""
    image = bpy.data.images.load(os.path.abspath(path))
    width, height = image.size
    pixels = np.empty(width * height * 4, dtype=np.float32)
    image.pixels.foreach_get(pixels)
    return pixels.reshape(height, width, 4)[::-1]


_byte = np.arange(256, dtype=np.float32) / 255.0
SRGB_TO_LINEAR = np.where(_byte <= 0.04045, _byte / 12.92, ((_byte + 0.055) / 1.055) ** 2.4).astype(np.float32)


def sample_cells(pixels, step, brightness):
    """Cell centres (layer space, anchor taken off) and colours of the visible
    cells, on the grid voxtera samples: every step-th pixel below size - step."""
    height, width, _ = pixels.shape
    xs = np.arange(0, width - step, step)
    ys = np.arange(0, height - step, step)
    grid = pixels[np.ix_(ys, xs)]
    opacity = grid[..., 3] * brightness / 100.0
    visible = opacity > VISIBLE_OPACITY
    gx, gy = np.meshgrid(xs.astype(np.float32), ys.astype(np.float32))
    centres = np.stack([gx[visible] - ANCHOR[0], gy[visible] - ANCHOR[1], np.full(visible.sum(), -ANCHOR[2])], 1)
    colours = grid[visible].copy()
    # The attribute holds linear colour; the picture's values are sRGB bytes.
    colours[:, :3] = SRGB_TO_LINEAR[np.rint(colours[:, :3] * 255.0).astype(np.uint8)]
    colours[:, 3] = 1.0
    return centres.astype(np.float32), colours.astype(np.float32)


def mesh_object(name, co, loop_totals, corner_vertices, colours, smooth):
    """One mesh from flat arrays (voxtera layer space), coloured per vertex."""
    mesh = bpy.data.meshes.new(name)
    co = co.reshape(-1, 3).copy()
    co[:, 1] *= -1.0
    co[:, 2] *= -1.0
    mesh.vertices.add(len(co))
    mesh.vertices.foreach_set("co", co.ravel())
    mesh.loops.add(len(corner_vertices))
    mesh.loops.foreach_set("vertex_index", corner_vertices)
    starts = np.zeros(len(loop_totals), dtype=np.int32)
    np.cumsum(loop_totals[:-1], out=starts[1:])
    mesh.polygons.add(len(loop_totals))
    mesh.polygons.foreach_set("loop_start", starts)
    mesh.polygons.foreach_set("loop_total", loop_totals)
    if smooth:
        mesh.polygons.foreach_set("use_smooth", np.ones(len(loop_totals), dtype=bool))
    attribute = mesh.color_attributes.new("Colour", "BYTE_COLOR", "POINT")
    attribute.data.foreach_set("color", colours.ravel())
    mesh.update(calc_edges=True)
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def point_quads(centres, colours, half):
    """A square of 2 x half per point, facing the camera: the nearest Workbench
    has to a smooth GL point of a fixed size."""
    n = len(centres)
    corners = np.array([[-half, -half, 0], [half, -half, 0], [half, half, 0], [-half, half, 0]], dtype=np.float32)
    co = centres[:, None, :] + corners[None, :, :]
    loop_totals = np.full(n, 4, dtype=np.int32)
    corner_vertices = np.arange(4 * n, dtype=np.int32)
    return mesh_object("Points", co, loop_totals, corner_vertices, np.repeat(colours, 4, axis=0), smooth=False)


def unit_uv_sphere(slices, stacks):
    """Vertices and faces of a UV sphere: poles, stacks - 1 rings of slices."""
    verts = [(0.0, 0.0, 1.0)]
    for j in range(1, stacks):
        theta = math.pi * j / stacks
        for i in range(slices):
            phi = 2.0 * math.pi * i / slices
            verts.append((math.sin(phi) * math.sin(theta), math.cos(phi) * math.sin(theta), math.cos(theta)))
    verts.append((0.0, 0.0, -1.0))
    bottom = len(verts) - 1
    faces = []
    ring = lambda j, i: 1 + (j - 1) * slices + (i % slices)
    for i in range(slices):
        faces.append((0, ring(1, i), ring(1, i + 1)))
    for j in range(1, stacks - 1):
        for i in range(slices):
            faces.append((ring(j, i), ring(j + 1, i), ring(j + 1, i + 1), ring(j, i + 1)))
    for i in range(slices):
        faces.append((ring(stacks - 1, i + 1), ring(stacks - 1, i), bottom))
    return np.array(verts, dtype=np.float32), faces


def spheres_mesh(centres, colours, radius, slices, stacks):
    unit, faces = unit_uv_sphere(slices, stacks)
    n, per = len(centres), len(unit)
    co = centres[:, None, :] + radius * unit[None, :, :]
    one_totals = np.array([len(f) for f in faces], dtype=np.int32)
    one_corners = np.array([v for f in faces for v in f], dtype=np.int32)
    loop_totals = np.tile(one_totals, n)
    corner_vertices = (one_corners[None, :] + per * np.arange(n, dtype=np.int32)[:, None]).ravel()
    return mesh_object("Spheres", co, loop_totals, corner_vertices, np.repeat(colours, per, axis=0), smooth=True)


def add_camera(eye, target, view_angle):
    camera = bpy.data.cameras.new("Camera")
    camera.sensor_fit = "VERTICAL"
    camera.angle_y = math.radians(view_angle)
    camera.clip_start, camera.clip_end = NEAR, FAR
    obj = bpy.data.objects.new("Camera", camera)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.scene.camera = obj
    place_camera(obj, eye, target)
    return obj


def place_camera(obj, eye, target):
    # The shots here look straight along +z in layer space; the camera only moves.
    if abs(eye[0] - target[0]) > 1e-3 or abs(eye[1] - target[1]) > 1e-3:
        raise SystemExit("scenes.py: only cameras looking straight at the layer are built")
    obj.location = to_blender((eye[0] - ANCHOR[0], eye[1] - ANCHOR[1], eye[2] - ANCHOR[2]))
    obj.rotation_euler = (0.0, 0.0, 0.0)


def add_lights():
    # voxtera's two lit default lights, as suns shining from where they stand.
    # Workbench lights by its studio light: the lamps keep the scene's make-up.
    for name, towards_light in (("Key", (1.0, 1.0, 1.0)), ("Fill", (-0.1, -0.2, -1.0))):
        light = bpy.data.lights.new(name, "SUN")
        obj = bpy.data.objects.new(name, light)
        shine = -Vector(to_blender(towards_light))
        obj.rotation_euler = shine.to_track_quat("-Z", "Y").to_euler()
        bpy.context.scene.collection.objects.link(obj)


def set_up_render(width, height, lit):
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.render.resolution_x, scene.render.resolution_y = width, height
    scene.render.resolution_percentage = 100
    scene.render.film_transparent = True
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA"
    scene.render.image_settings.color_depth = "8"
    scene.view_settings.view_transform = "Standard"
    # One sample a pixel, as voxtera draws: no anti-aliasing passes.
    scene.display.render_aa = "OFF"
    shading = scene.display.shading
    shading.color_type = "VERTEX"
    shading.light = "STUDIO" if lit else "FLAT"
    shading.show_cavity = shading.show_shadows = shading.show_xray = shading.show_object_outline = False


def empty_scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)


def pixels_per_unit(distance, view_angle, height):
    return height / (2.0 * distance * math.tan(math.radians(view_angle) / 2.0))


def render_still(out):
    scene = bpy.context.scene
    scene.render.filepath = os.path.abspath(out)
    bpy.ops.render.render(write_still=True)


def case_points(picture, out):
    pixels = load_picture(picture)
    height, width, _ = pixels.shape
    log("picture read")
    centres, colours = sample_cells(pixels, POINT_STEP, BRIGHTNESS)
    log("cells sampled")
    empty_scene()
    half = 0.5 * POINT_SIZE / pixels_per_unit(OWN_TARGET[2] - OWN_CAMERA[2], VIEW_ANGLE, height)
    point_quads(centres, colours, half)
    log("mesh built")
    add_camera(OWN_CAMERA, OWN_TARGET, VIEW_ANGLE)
    set_up_render(width, height, lit=False)
    log(f"{len(centres)} points, {width} x {height}")
    render_still(out)


def case_spheres(picture, out):
    pixels = load_picture(picture)
    height, width, _ = pixels.shape
    centres, colours = sample_cells(pixels, SPHERE_STEP, 100.0)
    empty_scene()
    spheres_mesh(centres, colours, SPHERE_SIZE, SPHERE_SLICES, SPHERE_SLICES)
    log("mesh built")
    add_camera(OWN_CAMERA, OWN_TARGET, VIEW_ANGLE)
    add_lights()
    set_up_render(width, height, lit=True)
    log(f"{len(centres)} spheres of {SPHERE_SLICES} x {SPHERE_SLICES}, {width} x {height}")
    render_still(out)


def grid_cells(pixels, step, brightness):
    """Every sampled cell of the grid (rows, columns), visible or not: layer-space
    centres, colours and visibility, as voxtera keeps them for surfaces and lines."""
    height, width, _ = pixels.shape
    xs = np.arange(0, width - step, step)
    ys = np.arange(0, height - step, step)
    grid = pixels[np.ix_(ys, xs)]
    visible = grid[..., 3] * brightness / 100.0 > VISIBLE_OPACITY
    gx, gy = np.meshgrid(xs.astype(np.float32), ys.astype(np.float32))
    centres = np.stack([gx - ANCHOR[0], gy - ANCHOR[1], np.full(gx.shape, -ANCHOR[2], dtype=np.float32)], -1)
    colours = grid.copy()
    colours[..., :3] = SRGB_TO_LINEAR[np.rint(colours[..., :3] * 255.0).astype(np.uint8)]
    colours[..., 3] = 1.0
    return centres.astype(np.float32), colours.astype(np.float32), visible


def case_surface(picture, out):
    pixels = load_picture(picture)
    height, width, _ = pixels.shape
    centres, colours, visible = grid_cells(pixels, SURFACE_STEP, BRIGHTNESS)
    log("cells sampled")
    rows, columns = visible.shape
    index = np.arange(rows * columns, dtype=np.int32).reshape(rows, columns)
    # voxtera's triangles: for every cell (r, c) but the last two rows and
    # columns, (c1, c2, c3) and (c4, c3, c2) where all three corners are visible.
    c1, c2 = index[:-2, :-2], index[:-2, 1:-1]
    c3, c4 = index[1:-1, :-2], index[1:-1, 1:-1]
    v = visible.ravel()
    first = v[c1] & v[c2] & v[c3]
    second = v[c4] & v[c3] & v[c2]
    tris = np.concatenate([np.stack([c1[first], c2[first], c3[first]], 1),
                           np.stack([c4[second], c3[second], c2[second]], 1)])
    empty_scene()
    mesh_object("Surface", centres.reshape(-1, 3), np.full(len(tris), 3, dtype=np.int32), tris.ravel(),
                colours.reshape(-1, 4), smooth=True)
    log("mesh built")
    add_camera(OWN_CAMERA, OWN_TARGET, VIEW_ANGLE)
    add_lights()
    set_up_render(width, height, lit=True)
    log(f"{len(tris)} triangles, {width} x {height}")
    render_still(out)


def driver_field(pixels, rows, columns, step):
    """The layer driver over the point grid from the picture's own "All" channel
    (alpha x mean of the colours), smoothed as voxtera smooths it, 0 to 1."""
    height, width, _ = pixels.shape
    grid_columns, grid_rows = width // step + 1, height // step + 1
    px = np.minimum((np.arange(grid_columns, dtype=np.float32) / grid_columns * width + 0.5).astype(np.int64), width - 1)
    py = np.minimum((np.arange(grid_rows, dtype=np.float32) / grid_rows * height + 0.5).astype(np.int64), height - 1)
    bytes_ = np.rint(pixels[np.ix_(py, px)] * 255.0)
    field = bytes_[..., 3] / 255.0 * (bytes_[..., 0] + bytes_[..., 1] + bytes_[..., 2]) / 3.0
    offsets = [(s, t) for s in range(-2, 3) for t in range(-2, 3)]
    weight = {o: (1.5 if o == (0, 0) else (1.0 / math.hypot(*o) if math.hypot(*o) < 3.0 else 0.0)) for o in offsets}
    for _ in range(DRIVER_SMOOTHING):
        padded = np.pad(field, 2)
        inside = np.pad(np.ones_like(field), 2)
        acc = np.zeros_like(field)
        total = np.zeros_like(field)
        for (s, t), w in weight.items():
            acc += w * padded[2 + t:2 + t + grid_rows, 2 + s:2 + s + grid_columns]
            total += w * inside[2 + t:2 + t + grid_rows, 2 + s:2 + s + grid_columns]
        field = acc / total
    return (field / 255.0)[:rows, :columns]


def line_ribbons(centres, colours, visible, half):
    """The Grid's column and row strips, broken at invisible cells, each segment
    a ribbon of 2 x half across (Workbench renders no wide lines)."""
    quads, quad_colours = [], []
    def add(a, b, ca, cb, across):
        quads.append(np.stack([a - across, b - across, b + across, a + across], 1))
        quad_colours.append(np.stack([ca, cb, cb, ca], 1))
    both = visible[:-1, :] & visible[1:, :]
    add(centres[:-1, :][both], centres[1:, :][both], colours[:-1, :][both], colours[1:, :][both],
        np.array([half, 0.0, 0.0], dtype=np.float32))
    both = visible[:, :-1] & visible[:, 1:]
    add(centres[:, :-1][both], centres[:, 1:][both], colours[:, :-1][both], colours[:, 1:][both],
        np.array([0.0, half, 0.0], dtype=np.float32))
    co = np.concatenate(quads).reshape(-1, 3)
    n = len(co) // 4
    return mesh_object("Grid", co, np.full(n, 4, dtype=np.int32), np.arange(4 * n, dtype=np.int32),
                       np.concatenate(quad_colours).reshape(-1, 4), smooth=False)


def case_grid(picture, out, driver_z):
    pixels = load_picture(picture)
    height, width, _ = pixels.shape
    centres, colours, visible = grid_cells(pixels, GRID_STEP, BRIGHTNESS)
    rows, columns = visible.shape
    centres[..., 2] += driver_field(pixels, rows, columns, GRID_STEP) * float(driver_z)
    log("cells sampled and driven")
    empty_scene()
    half = 0.5 * GRID_SIZE / pixels_per_unit(OWN_TARGET[2] - OWN_CAMERA[2], VIEW_ANGLE, height)
    line_ribbons(centres, colours, visible, half)
    log("mesh built")
    add_camera(OWN_CAMERA, OWN_TARGET, VIEW_ANGLE)
    set_up_render(width, height, lit=False)
    log(f"{int(visible.sum())} cells in lines, {width} x {height}")
    render_still(out)


def keys_of(value):
    """[(frame, value)] of a constant or keyed composition value."""
    if isinstance(value, dict):
        return [(float(k[0]), k[1]) for k in value["keys"]]
    return [(0.0, value)]


def case_sequence(comp_path, out, first=None, last=None):
    with open(comp_path) as f:
        comp = json.load(f)
    c = comp["composition"]
    width, height, frames = int(c["width"]), int(c["height"]), int(c["duration"])
    layers = {layer["type"]: layer for layer in comp["layers"]}
    cam, footage = layers["camera"], layers["footage"]
    effect = footage.get("effect", {})
    if effect.get("objectType") != "Point" or any(k.endswith("Downsample") or k == "pointSize" for k in effect):
        raise SystemExit("scenes.py: the sequence is built for Point at its default size and downsample")
    global ANCHOR
    ANCHOR = (float(effect.get("anchorX", ANCHOR[0])), float(effect.get("anchorY", ANCHOR[1])), 0.0)
    pixels = load_picture(os.path.join(os.path.dirname(comp_path), footage["source"]))
    centres, colours = sample_cells(pixels, POINT_STEP, float(effect.get("brightness", BRIGHTNESS)))
    empty_scene()
    # The composition camera's view angle from its zoom, as voxtera works it out.
    view_angle = math.degrees(2.0 * math.atan(height / 2.0 / float(cam["zoom"])))
    positions, targets = keys_of(cam["position"]), keys_of(cam["pointOfInterest"])
    first_distance = targets[0][1][2] - positions[0][1][2]
    half = 0.5 * POINT_SIZE / pixels_per_unit(first_distance, view_angle, height)
    point_quads(centres, colours, half)
    log("mesh built")
    camera = add_camera(positions[0][1], targets[0][1], view_angle)
    if len(positions) != len(targets) or any(p[0] != t[0] for p, t in zip(positions, targets)):
        raise SystemExit("scenes.py: position and point of interest are keyed on the same frames")
    for (frame, eye), (_, target) in zip(positions, targets):
        place_camera(camera, eye, target)
        camera.keyframe_insert("location", frame=frame)
    for curve in camera.animation_data.action.fcurves:
        for key in curve.keyframe_points:
            key.interpolation = "LINEAR"
    set_up_render(width, height, lit=False)
    scene = bpy.context.scene
    scene.frame_start, scene.frame_end = 0, frames - 1
    if first is not None:
        scene.frame_start, scene.frame_end = int(first), int(last)
    scene.render.filepath = os.path.abspath(out).replace(".png", "")
    scene.render.use_file_extension = True
    log(f"{len(centres)} points, {frames} frames, {width} x {height}")
    bpy.ops.render.render(animation=True)


def case_scale(src, width, height, out):
    image = bpy.data.images.load(os.path.abspath(src))
    image.scale(int(width), int(height))
    image.filepath_raw = os.path.abspath(out)
    image.file_format = "PNG"
    image.save()


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    cases = {"points": (case_points, (2,)), "spheres": (case_spheres, (2,)), "surface": (case_surface, (2,)),
             "grid": (case_grid, (3,)), "sequence": (case_sequence, (2, 4)), "scale": (case_scale, (4,))}
    if not args or args[0] not in cases or len(args) - 1 not in cases[args[0]][1]:
        raise SystemExit("usage: blender -b -P scenes.py -- points|spheres|surface PICTURE OUT.png | "
                         "grid PICTURE OUT.png DRIVER_Z | sequence COMP.json OUT_####.png [FIRST LAST] | "
                         "scale SRC W H OUT.png")
    run, _ = cases[args[0]]
    run(*args[1:])
    log(args[0], "done")


main()
