import norve


def test_version():
    assert norve.__version__ == "0.7.0"


def test_every_method_has_a_text_signature():
    import inspect

    checked = 0
    for name in norve._norve.__all__:
        cls = getattr(norve, name)
        if not isinstance(cls, type) or issubclass(cls, BaseException):
            continue
        for attr, value in vars(cls).items():
            if attr.startswith("__") and attr != "__init__" or not callable(value):
                continue
            member = getattr(cls, attr)
            inspect.signature(member)  # raises when the docstring carries no text signature
            assert not member.__doc__.startswith(attr + "("), (name, attr)
            checked += 1
    assert checked >= 30
