"""A first look at norve: a box and a cylinder, where their entities came from, how many there
are of each, and their meshes written as box.stl and cylinder.obj into the folder given as the
first argument (the current directory by default)."""
import pathlib
import sys

import norve

print("norve", norve.__version__)

model = norve.Model()
box, box_record = model.primitive_box((0, 0, 0), (1, 2, 3))
cylinder, cylinder_record = model.primitive_cylinder((3, 0, 0), (0, 0, 1), 0.5, 2)

for name, body, record in [("box", box, box_record), ("cylinder", cylinder, cylinder_record)]:
    counts = [len(model.shells(body)), len(model.faces(body)), len(model.edges(body)),
              len(model.vertices(body))]
    print(f"\n{name} {body}: {counts[0]} shell, {counts[1]} faces, {counts[2]} edges, {counts[3]} vertices")
    print(repr(record))
    print(record, end="")

[top] = box_record.generated_from(norve.Role("box", "Face", "Z", "Max"))
print("\nthe box's top face:", top, "from", box_record.origins(top))

folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
folder.mkdir(parents=True, exist_ok=True)
box_mesh = model.tessellate(box, 1e-3)
cylinder_mesh = model.tessellate(cylinder, 1e-3)
print(f"\nbox mesh: {box_mesh.n_triangles} triangles, closed {box_mesh.is_closed()}, "
      f"volume {box_mesh.signed_volume():.6f}")
print(f"cylinder mesh: {cylinder_mesh.n_triangles} triangles, closed {cylinder_mesh.is_closed()}, "
      f"volume {cylinder_mesh.signed_volume():.6f}")
for name, data in [("box.stl", norve.stl_binary([box_mesh], "box")),
                   ("cylinder.obj", norve.obj([cylinder_mesh]).encode())]:
    path = folder / name
    path.write_bytes(data)
    print(f"wrote {path}: {path.stat().st_size} bytes")
