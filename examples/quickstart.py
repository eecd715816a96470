"""A first look at norve: a box and a cylinder, where their entities came from, and how many
there are of each."""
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
