"""NumPy copies of a mesh's packed arrays; imported by `Mesh.to_numpy`."""
import numpy


def mesh_to_numpy(mesh):
    """`(positions, triangles)`: arrays of shape `(n, 3)`, `float64` and `uint32`, copied."""
    positions = numpy.frombuffer(mesh.positions, dtype="<f8").reshape(-1, 3).astype(numpy.float64)
    triangles = numpy.frombuffer(mesh.triangles, dtype="<u4").reshape(-1, 3).astype(numpy.uint32)
    return positions, triangles
