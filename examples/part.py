"""A part made as a CAD user makes one: a plate with a bolt circle of holes, a filleted boss, a pocket
and a rib, and a flanged bushing turned from a sketch with its flange's rim chamfered. It prints the bodies' mass properties, the
checker's verdict, the provenance of one face and a STEP round trip, and writes part.stl,
part.obj and part.step into the folder given as the first argument (the current directory by
default). Lengths are millimetres."""
import math
import pathlib
import sys

import norve
from norve import Loop, Profile, Role

model = norve.Model()

# The plate, and six holes of radius 4 on a circle of radius 30 about its middle, cut in one call.
plate, plate_record = model.primitive_box((0, 0, 0), (120, 80, 10))
holes = [model.primitive_cylinder((60 + 30 * math.cos(a), 40 + 30 * math.sin(a), -1), (0, 0, 1), 4, 12)[0]
         for a in (i * math.pi / 3 for i in range(6))]
part, holes_record = model.cut_many(plate, holes)

# A boss on top in the middle, a pocket milled into the top at one end.
boss, boss_record = model.primitive_cylinder((60, 40, 10), (0, 0, 1), 15, 12)
part, fuse_record = model.fuse(part, boss)
pocket, _ = model.primitive_box((6, 12, 5), (22, 68, 11))
part, pocket_record = model.cut(part, pocket)

# A rib sketched in the XZ plane (u along x, v along z) and extruded 8 along y; its foot sinks
# into the plate so that the two overlap.
rib_sketch = Profile(Loop.polygon([(96, 5), (116, 5), (116, 30), (104, 30)]),
                     origin=(0, 36, 0), normal=(0, -1, 0), x_axis=(1, 0, 0))
rib, _ = model.extrude(rib_sketch, (0, 1, 0), 8)
part, rib_record = model.fuse(part, rib)


def edge_nearest(body, point):
    return min(model.edges(body), key=lambda edge: model.distance(point, edge).distance)


# The boss's foot rounded with radius 2: the circle where its wall meets the plate's top, picked
# by a point on it away from the wall's seam (a seam edge joins a face to itself: nothing to round).
part, fillet_record = model.fillet(part, [edge_nearest(part, (60, 55, 10))], 2)

# A flanged bushing: its half-section in the XZ plane (u the radius, v the height), turned a full
# turn about the z axis.
section = Loop.polygon([(5, 0), (14, 0), (14, 3), (8, 3), (8, 15), (5, 15)])
bushing, _ = model.revolve(Profile(section, origin=(0, 0, 0), normal=(0, -1, 0), x_axis=(1, 0, 0)),
                           (0, 0, 0), (0, 0, 1), 2 * math.pi)
bushing, _ = model.transform(bushing, (160, 40, 0))
# The flange's outer rim cut back by 1.
bushing, _ = model.chamfer(bushing, [edge_nearest(bushing, (160, 54, 3))], 1)

print("norve", norve.__version__)
for name, body in [("plate", part), ("bushing", bushing)]:
    mass = model.mass_properties(body)
    report = model.check(body, "full")
    centroid = ", ".join(f"{c:.3f}" for c in mass.centroid)
    print(f"{name}: {len(model.faces(body))} faces, volume {mass.volume:.3f} mm3, area {mass.area:.3f} mm2, "
          f"centroid ({centroid}), check {'passed' if report.ok else 'FAILED'}")
    if not report.ok:
        sys.exit(str(report))

# Where the plate's top face came from, through all six steps: their records chained into one.
history = plate_record.then(holes_record).then(fuse_record).then(pocket_record).then(rib_record).then(fillet_record)
[top] = [out for out in history.generated_from(Role("box", "Face", "Z", "Max")) if isinstance(out, norve.Face)]
print(f"top face {top}: {history.origins(top)}, normal {model.face_frame(top).z}")

folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
folder.mkdir(parents=True, exist_ok=True)
meshes = [model.tessellate(part, 0.01), model.tessellate(bushing, 0.01)]
step = model.write_step([part, bushing])
for name, data in [("part.stl", norve.stl_binary(meshes, "part")), ("part.obj", norve.obj(meshes).encode()),
                   ("part.step", step.encode())]:
    path = folder / name
    path.write_bytes(data)
    print(f"wrote {path}: {path.stat().st_size} bytes")

# The STEP text read back into a model of its own: the same solids with the same volumes.
reader = norve.Model()
read = reader.read_step(step)
for name, body, solid in zip(["plate", "bushing"], [part, bushing], read.solids):
    written, back = model.mass_properties(body).volume, reader.mass_properties(solid.body).volume
    print(f"STEP read back {name} {solid}: volume {back:.3f} mm3, written {written:.3f} mm3")
