import norve


def test_version():
    assert norve.__version__ == "0.7.0"
