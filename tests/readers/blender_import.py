# Run by Blender (blender -b --python blender_import.py -- FILE): imports a glTF (.glb) or an
# OpenVDB volume (.vdb) and prints what it made: a mesh's vertices and faces, a volume's grids.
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
else:
    bpy.ops.object.volume_import(filepath=path)
    for o in bpy.context.scene.objects:
        if o.type == "VOLUME":
            o.data.grids.load()
            print("volume", o.name, " ".join(sorted(g.name for g in o.data.grids)))
print("done")
