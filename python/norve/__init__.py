"""norve: a boundary-representation solid-modelling kernel."""
from . import _norve
from ._norve import *  # noqa: F401,F403
from ._norve import InternalFault, __version__  # noqa: F401

# The package's names are the module's; `InternalFault` is reachable but not one of them.
__all__ = list(_norve.__all__)
