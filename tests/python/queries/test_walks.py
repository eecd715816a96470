import inspect

import pytest

import norve

BOX = ((0, 0, 0), (1, 2, 3))


@pytest.fixture
def box():
    model = norve.Model()
    body, _ = model.primitive_box(*BOX)
    return model, body


def test_box_walks(box):
    model, body = box
    shells, faces, edges, vertices = (model.shells(body), model.faces(body), model.edges(body),
                                      model.vertices(body))
    assert [len(shells), len(faces), len(edges), len(vertices)] == [1, 6, 12, 8]
    assert all(type(s) is norve.Shell for s in shells) and all(type(f) is norve.Face for f in faces)
    assert len(set(edges)) == 12 and len(set(vertices)) == 8
    assert len(model.edges_of(faces[0])) == 4
    start, end = model.vertices_of(edges[0])
    assert start != end and not start.reversed and not end.reversed
    assert len(model.faces_of(body, edges[0])) == 2
    assert len(model.edges_at(body, vertices[0])) == 3
    assert model.faces(body) is not faces and model.faces(body) == faces


def test_walks_agree_with_each_other(box):
    model, body = box
    faces, edges = model.faces(body), model.edges(body)
    # Every edge bounds exactly two faces, and each face lists it among its own edges.
    for e in edges:
        around = model.faces_of(body, e)
        assert len(around) == 2 and all(e in model.edges_of(f) for f in around)
    # The edge walk is the faces' loops in order, each edge at its first use.
    first_use = []
    for f in faces:
        for e in model.edges_of(f):
            if e not in first_use:
                first_use.append(e)
    assert first_use == edges
    assert [e.reversed for e in first_use] == [e.reversed for e in edges]
    # The vertex walk follows the edge walk: each new edge's start in its direction, then its end.
    order = []
    for e in edges:
        for v in model.vertices_of(e):
            if v not in order:
                order.append(v)
    assert order == model.vertices(body)
    for v in model.vertices(body):
        assert all(v in model.vertices_of(e) for e in model.edges_at(body, v))


def test_a_reversed_edge_starts_at_its_curve_end():
    model = norve.Model()
    body, record = model.primitive_box(*BOX)
    recorded = {e: e for _, outs in record.generated for e in outs if isinstance(e, norve.Edge)}
    walked = model.edges(body)
    assert any(e.reversed for e in walked) and not any(e.reversed for e in recorded)
    for e in walked:
        forward = recorded[e]
        ends = model.vertices_of(forward)
        assert model.vertices_of(e) == (ends[::-1] if e.reversed else ends)


def test_contains_and_retain(box):
    model, kept = box
    other, _ = model.primitive_box((5, 5, 5), (6, 6, 6))
    face = model.faces(other)[0]
    assert model.contains(kept) and model.contains(other) and model.contains(face)
    freed = model.retain([kept])
    assert freed == 70  # 8 + 12 + 6 + 1 + 1 entities, 12 curves, 6 surfaces, 24 pcurves
    assert model.contains(kept) and not model.contains(other) and not model.contains(face)
    for call, text in [(lambda: model.faces(other), "b1 does not resolve in this model"),
                       (lambda: model.edges_of(face), f"f{face.index} does not resolve in this model")]:
        with pytest.raises(norve.StaleHandleError) as info:
            call()
        assert str(info.value) == text and vars(info.value) == {}
    assert model.retain([kept, kept]) == 0
    assert len(model.faces(kept)) == 6


def test_retain_refusals_free_nothing(box):
    model, kept = box
    stale, _ = model.primitive_box((5, 5, 5), (6, 6, 6))
    model.retain([kept])
    with pytest.raises(norve.StaleHandleError):
        model.retain([kept, stale])
    foreign, _ = norve.Model().primitive_box(*BOX)
    with pytest.raises(norve.ForeignHandleError):
        model.retain((kept, foreign))
    assert model.contains(kept)
    for bad in ["b0", kept, [model.faces(kept)[0]], (b for b in [kept])]:
        with pytest.raises(TypeError, match="argument 'keep'"):
            model.retain(bad)
    assert model.retain([]) == 70 and not model.contains(kept)


def test_stale_lookups_name_the_handle_that_failed(box):
    model, body = box
    edge = model.edges(body)[0]
    vertex = model.vertices(body)[0]
    model.retain([])
    with pytest.raises(norve.StaleHandleError, match=f"^e{edge.index} does not resolve"):
        model.faces_of(body, edge)
    with pytest.raises(norve.StaleHandleError, match=f"^v{vertex.index} does not resolve"):
        model.edges_at(body, vertex)
    with pytest.raises(norve.StaleHandleError, match=f"^e{edge.index} does not resolve"):
        model.vertices_of(edge)


def test_foreign_and_wrong_class_arguments(box):
    model, body = box
    other = norve.Model()
    foreign, _ = other.primitive_box(*BOX)
    serials = repr(other)[6:-1], repr(model)[6:-1]
    with pytest.raises(norve.ForeignHandleError) as info:
        model.faces(foreign)
    assert str(info.value) == "handle b0 belongs to model %s, not to model %s" % serials
    with pytest.raises(norve.ForeignHandleError, match="^handle f"):
        model.contains(other.faces(foreign)[0])
    # The body's model is checked before the edge's.
    with pytest.raises(norve.ForeignHandleError, match="^handle b0 "):
        model.faces_of(foreign, other.edges(foreign)[0])
    with pytest.raises(norve.ForeignHandleError, match="^handle e"):
        model.faces_of(body, other.edges(foreign)[0])
    # Every argument is bound before any model check.
    with pytest.raises(TypeError, match="argument 'edge'"):
        model.faces_of(foreign, body)
    for call, param in [(lambda: model.faces(model.faces(body)[0]), "body"),
                        (lambda: model.edges_of(body), "face"),
                        (lambda: model.vertices_of(model.faces(body)[0]), "edge"),
                        (lambda: model.edges_at(body, model.edges(body)[0]), "vertex"),
                        (lambda: model.contains(model), "handle")]:
        with pytest.raises(TypeError, match=f"argument '{param}'"):
            call()


WALKS = {
    "shells": ("(body)", "The shells of `body`, in stored order."),
    "faces": ("(body)", "The faces of `body`, each once, depth-first through its shells."),
    "edges": ("(body)", "The edges of `body`, each once, in the order its faces' loops reach them; "
                        "a seam appears once."),
    "vertices": ("(body)", "The vertices of `body`, each once, in the order the edge walk reaches them."),
    "edges_of": ("(face)", "The edges that bound `face`, each once, in the order of its loops (the outer "
                           "loop first) and their coedges, with the orientation each is used in."),
    "vertices_of": ("(edge)", "The vertices at the two ends of `edge`, in the direction it was reached: a "
                              "reversed edge starts at its curve's end."),
    "faces_of": ("(body, edge)", "The faces of `body` that use `edge`: two for an edge between faces of a "
                                 "solid (one face twice for a seam, listed once)."),
    "edges_at": ("(body, vertex)", "The edges of `body` that start or end at `vertex`."),
    "contains": ("(handle)", "Whether `handle` still resolves in this model; raises `ForeignHandleError` "
                             "for a handle another model minted."),
    "retain": ("(keep)", "Frees every entity not reachable from the bodies in `keep`, and returns how "
                         "many it freed."),
}


@pytest.mark.parametrize("name", sorted(WALKS))
def test_walk_signatures_and_docstrings(box, name):
    model, _ = box
    signature, first = WALKS[name]
    assert str(inspect.signature(getattr(model, name))) == signature
    assert " ".join(getattr(norve.Model, name).__doc__.split()).startswith(first)
