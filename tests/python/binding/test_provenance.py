import inspect

import pytest

import norve
from norve import Role

BOX = ((0, 0, 0), (1, 2, 3))


@pytest.fixture
def box():
    model = norve.Model()
    body, record = model.primitive_box(*BOX)
    return model, body, record


def test_box_record_reads_as_generated_from_roles(box):
    model, body, record = box
    assert record.generated and record.deleted == [] and record.modified == [] and bool(record)
    top = Role("box", "Face", "Z", "Max")
    [face] = record.generated_from(top)
    assert isinstance(face, norve.Face) and face.model == model
    assert record.origins(face) == [("generated", top)]
    assert record.generated_from(top) == record.generated_from(top)
    assert record.generated_from(top) is not record.generated_from(top)
    assert record.generated_from(Role("box", "Body")) == [body]
    assert len(record.generated) == 28


def test_generated_comes_in_origin_order(box):
    _, _, record = box
    roles = [origin for origin, _ in record.generated]
    assert all(isinstance(r, Role) for r in roles)
    parts = [r.part for r in roles]
    assert parts == ["Body", "Shell"] + ["Face"] * 6 + ["Edge"] * 12 + ["Vertex"] * 8
    assert [r.fields for r in roles[2:8]] == [
        ("X", "Min"), ("X", "Max"), ("Y", "Min"), ("Y", "Max"), ("Z", "Min"), ("Z", "Max")]
    for origin, outputs in record.generated:
        assert Role(origin.kind, origin.part, *origin.fields) == origin
        assert len(outputs) == 1 and record.origins(outputs[0]) == [("generated", origin)]


def test_the_top_face_is_the_one_at_z_max(box):
    model, body, record = box
    [top] = record.generated_from(Role("box", "Face", "Z", "Max"))
    [edge] = record.generated_from(Role("box", "Edge", "X", "Max", "Max"))
    assert top in model.faces(body)
    assert top in model.faces_of(body, edge)
    assert edge in model.edges_of(top)


def test_unknown_origins_and_entities_match_nothing(box):
    model, body, record = box
    other, other_record = model.primitive_box((5, 5, 5), (6, 6, 6))
    assert record.generated_from(Role("cylinder", "Wall")) == []
    assert record.modified_from(Role("box", "Body")) == []
    assert record.generated_from(other) == []
    assert record.is_deleted(body) is False
    assert record.origins(other) == []


def test_a_handle_reached_reversed_asks_about_its_entity(box):
    model, body, record = box
    # A walk reaches some edges reversed; the record holds each edge forward.
    reversed_edges = [e for e in model.edges(body) if e.reversed]
    assert reversed_edges
    for edge in reversed_edges:
        [(relation, role)] = record.origins(edge)
        assert relation == "generated" and edge in record.generated_from(role)
    # The walls of two holes, reached reversed in the drilled body, come from the tools' walls.
    tools = [model.primitive_cylinder((0.5, y, -1), (0, 0, 1), 0.25, 5) for y in (0.5, 1.5)]
    drilled, drilled_record = model.cut_many(body, [tool for tool, _ in tools])
    walls = [f for f in model.faces(drilled) if f.reversed]
    assert len(walls) == 2
    for wall, (_, tool_record) in zip(walls, tools):
        [tool_wall] = tool_record.generated_from(Role("cylinder", "Wall"))
        assert drilled_record.origins(wall) == [("generated", tool_wall)]
        assert wall in drilled_record.generated_from(tool_wall)
    # A cut that takes the first hole away whole and part of the second: each wall is deleted or
    # modified, as the record's lists say, and the faces it makes name their origins.
    cover, _ = model.primitive_box((0.1, 0.1, -1), (0.9, 1.5, 4))
    result, cut_record = model.cut(drilled, cover)
    assert [cut_record.is_deleted(w) for w in walls] == [w in cut_record.deleted for w in walls] == [True, False]
    assert cut_record.modified_from(walls[0]) == [] and len(cut_record.modified_from(walls[1])) == 1
    made = [f for f in model.faces(result) if f not in model.faces(drilled)]
    assert any(f.reversed for f in made)
    for face in made:
        assert cut_record.origins(face), face
        for relation, origin in cut_record.origins(face):
            assert face in getattr(cut_record, f"{relation}_from")(origin)


def test_a_handle_of_another_model_is_refused(box):
    model, body, record = box
    other = norve.Model()
    foreign, _ = other.primitive_box(*BOX)
    for call in (record.generated_from, record.modified_from, record.is_deleted, record.origins):
        with pytest.raises(norve.ForeignHandleError) as info:
            call(foreign)
        assert str(info.value) == f"handle b0 belongs to model {repr(other)[6:-1]}, not to model {repr(model)[6:-1]}"
        assert vars(info.value) == {}
    record.generated_from(Role("box", "Body"))  # a role names no model


@pytest.mark.parametrize("method, value", [
    ("generated_from", "box:Body"), ("modified_from", 3), ("is_deleted", Role("box", "Body")),
    ("origins", None), ("then", object()),
])
def test_arguments_of_the_wrong_class_name_their_parameter(box, method, value):
    _, _, record = box
    param = inspect.signature(getattr(record, method)).parameters
    with pytest.raises(TypeError, match=f"argument '{next(iter(param))}'"):
        getattr(record, method)(value)


def test_then_composes_records_of_one_model(box):
    model, body, record = box
    copy, moved = model.transform(body, (10, 0, 0))
    chained = record.then(moved)
    assert isinstance(chained, norve.Provenance)
    assert chained is not record and chained != record
    assert record.generated_from(Role("box", "Body")) == [body]
    assert moved.modified_from(body) == [copy]
    assert chained.generated_from(Role("box", "Body")) == [copy]
    a, b = norve.Model(), norve.Model()
    _, ra = a.primitive_box(*BOX)
    _, rb = b.primitive_box(*BOX)
    sa, sb = repr(a)[6:-1], repr(b)[6:-1]
    with pytest.raises(norve.ForeignHandleError) as info:
        ra.then(rb)
    assert str(info.value) == f"a record of model {sb} cannot be combined with one of model {sa}"


def test_equality_text_and_repr(box):
    model, body, record = box
    _, again = norve.Model().primitive_box(*BOX)
    assert record == record
    assert str(again) == str(record) and again != record  # equal contents, other model
    with pytest.raises(TypeError):
        record < record
    with pytest.raises(TypeError):
        hash(record)
    assert (record == 1) is False
    serial = repr(model)[6:-1]
    assert repr(record) == f"Provenance(model={serial}, generated=28, modified=0, deleted=0)"
    lines = str(record).splitlines(keepends=True)
    assert lines[0] == "box:Body generated +b0\n" and len(lines) == 28
    assert all(line.endswith("\n") for line in lines)
    assert "box:Face(Z, Max) generated +f" in str(record)


def test_record_has_no_constructor_and_is_closed(box):
    _, _, record = box
    with pytest.raises(TypeError):
        norve.Provenance()
    with pytest.raises(TypeError):
        type("Sub", (norve.Provenance,), {})
    with pytest.raises(AttributeError):
        record.anything = 1
    assert norve.Provenance.__doc__.startswith(
        "The record an operation returns: for every origin, the entities it\n"
        "generated and the pieces it modified, and the inputs that have no image\n"
        "in the result.")
    assert str(inspect.signature(record.then)) == "(next)"
    assert norve.Provenance.deleted.__doc__ == "The inputs with no image in the result, ascending."
