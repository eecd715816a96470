"""norve: a boundary-representation solid-modelling kernel."""
from ._norve import *  # noqa: F401,F403
from ._norve import __version__  # noqa: F401
