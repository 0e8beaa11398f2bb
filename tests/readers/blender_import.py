# Run by Blender (blender -b --python blender_import.py -- FILE): imports a glTF (.glb) or an
# OpenVDB volume (.vdb) and prints what it made: a mesh's vertices, faces and colours and its
# box in Blender's world (min and max of x, y, z; z is up), a volume's grids.
import sys

import numpy

# Blender 3.4's glTF importer uses numpy.bool, which numpy 1.24 removed.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

import bpy

path = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
if path.endswith(".glb"):
    bpy.ops.import_scene.gltf(filepath=path)
    for o in bpy.context.scene.objects:
        if o.type == "MESH":
            m = o.data
            print("mesh", o.name, len(m.vertices), len(m.polygons), len(m.color_attributes))
            at = [o.matrix_world @ v.co for v in m.vertices]
            print("box", *[f(p[a] for p in at) for a in range(3) for f in (min, max)])
else:
    bpy.ops.object.volume_import(filepath=path)
    for o in bpy.context.scene.objects:
        if o.type == "VOLUME":
            o.data.grids.load()
            print("volume", o.name, " ".join(sorted(g.name for g in o.data.grids)))
print("done")
