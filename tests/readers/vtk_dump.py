# Reads a volume (.vti, .nrrd) or a mesh (.ply, .obj) with VTK's readers and prints what the
# tests compare: a volume's dimensions, origin, spacing, direction and counts; a mesh's
# points, triangles, colours, and its edges that are not shared by exactly two triangles.
import sys

from vtkmodules.vtkIOXML import vtkXMLImageDataReader
from vtkmodules.vtkIOImage import vtkNrrdReader
from vtkmodules.vtkIOPLY import vtkPLYReader
from vtkmodules.vtkIOGeometry import vtkOBJReader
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
    r = vtkPLYReader() if ext == "ply" else vtkOBJReader()
    r.SetFileName(path)
    r.Update()
    m = r.GetOutput()
    print("points", m.GetNumberOfPoints())
    print("cells", m.GetNumberOfCells())
    colours = m.GetPointData().GetScalars()
    print("colours", colours.GetNumberOfComponents() if colours else 0)
    e = vtkFeatureEdges()
    e.SetInputData(m)
    e.BoundaryEdgesOn()
    e.NonManifoldEdgesOn()
    e.FeatureEdgesOff()
    e.ManifoldEdgesOff()
    e.Update()
    print("open_edges", e.GetOutput().GetNumberOfCells())
    t = vtkTriangleFilter()
    t.SetInputData(m)
    p = vtkMassProperties()
    p.SetInputConnection(t.GetOutputPort())
    p.Update()
    print("volume", p.GetVolume())
    print("bounds", *m.GetBounds())
