"""A first look at norve: what the module is."""
import norve

print("norve", norve.__version__)
