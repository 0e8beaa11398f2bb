# Reads a volume (.vti, .nrrd) or a mesh (.ply, .obj, .glb) with VTK's readers and prints
# what the tests compare: a volume's dimensions, origin, spacing, direction and counts; a
# mesh's points, triangles, colours, its edges that are not shared by exactly two triangles,
# the edges that two triangles run the same way (or that no triangle runs back), the points
# that share their position with another, and the triangles without area.
import sys

import numpy
from vtkmodules.util.numpy_support import vtk_to_numpy

from vtkmodules.vtkIOXML import vtkXMLImageDataReader
from vtkmodules.vtkIOImage import vtkNrrdReader
from vtkmodules.vtkIOPLY import vtkPLYReader
from vtkmodules.vtkIOGeometry import vtkGLTFReader, vtkOBJReader
from vtkmodules.vtkFiltersCore import vtkFeatureEdges, vtkMassProperties, vtkTriangleFilter

path = sys.argv[1]
ext = path.rsplit(".", 1)[1]
if ext in ("vti", "nrrd"):
    r = vtkXMLImageDataReader() if ext == "vti" else vtkNrrdReader()
    r.SetFileName(path)
    r.Update()
    im = r.GetOutput()
    print("dimensions", *im.GetDimensions())
    print("origin", *im.GetOrigin())
    print("spacing", *im.GetSpacing())
    d = im.GetDirectionMatrix()
    print("direction", *[d.GetElement(i, j) for i in range(3) for j in range(3)])
    a = im.GetPointData().GetScalars()
    print("array", a.GetName(), a.GetNumberOfTuples())
    if ext == "vti":
        print("held", im.GetFieldData().GetArray("held").GetValue(0))
    print("counts", *[int(a.GetValue(n)) for n in range(a.GetNumberOfTuples())])
else:
    r = {"ply": vtkPLYReader, "obj": vtkOBJReader, "glb": vtkGLTFReader}[ext]()
    r.SetFileName(path)
    r.Update()
    m = r.GetOutput()
    if ext == "glb":  # blocks of the scene's nodes, the mesh's primitive a block of polygons
        blocks = m.NewIterator()
        blocks.InitTraversal()
        m = blocks.GetCurrentDataObject()
    print("points", m.GetNumberOfPoints())
    print("cells", m.GetNumberOfCells())
    colours = m.GetPointData().GetScalars() if ext != "glb" else m.GetPointData().GetArray("COLOR_0")
    print("colours", colours.GetNumberOfComponents() if colours else 0)
    e = vtkFeatureEdges()
    e.SetInputData(m)
    e.BoundaryEdgesOn()
    e.NonManifoldEdgesOn()
    e.FeatureEdgesOff()
    e.ManifoldEdgesOff()
    e.Update()
    print("open_edges", e.GetOutput().GetNumberOfCells())
    polys = m.GetPolys()
    triangles = vtk_to_numpy(polys.GetConnectivityArray()).astype(numpy.int64)
    assert m.GetNumberOfCells() == 0 or polys.GetMaxCellSize() == 3 and len(triangles) == 3 * m.GetNumberOfCells()
    t = triangles.reshape(-1, 3)
    n = max(m.GetNumberOfPoints(), 1)
    directed = numpy.concatenate([t[:, i] * n + t[:, (i + 1) % 3] for i in range(3)])
    ways, times = numpy.unique(directed, return_counts=True)
    back = numpy.isin((ways % n) * n + ways // n, ways)
    print("misoriented_edges", int(numpy.sum(times > 1) + numpy.sum(~back)))
    at = vtk_to_numpy(m.GetPoints().GetData()) if m.GetNumberOfPoints() else numpy.zeros((0, 3))
    print("shared_positions", len(at) - len(numpy.unique(at, axis=0)))
    sides = numpy.cross(at[t[:, 1]] - at[t[:, 0]], at[t[:, 2]] - at[t[:, 0]]) if len(t) else numpy.zeros((0, 3))
    print("degenerate", int(numpy.sum(numpy.all(sides == 0, axis=1))))
    if ext == "glb":  # the normals: those of the triangles around each vertex, by their area
        areas = numpy.cross(at[t[:, 1]] - at[t[:, 0]], at[t[:, 2]] - at[t[:, 0]])
        want = numpy.zeros_like(at)
        for i in range(3):
            numpy.add.at(want, t[:, i], areas)
        want /= numpy.maximum(numpy.linalg.norm(want, axis=1), 1e-30)[:, None]
        normals = vtk_to_numpy(m.GetPointData().GetArray("NORMAL"))
        print("normals_off", int(numpy.sum(numpy.sum(normals * want, axis=1) < 0.999)))
    t = vtkTriangleFilter()
    t.SetInputData(m)
    p = vtkMassProperties()
    p.SetInputConnection(t.GetOutputPort())
    p.Update()
    print("volume", p.GetVolume())
    print("bounds", *m.GetBounds())
