# Renders a mesh that 4d wrote (--mesh FILE.glb) with Blender's Cycles on the processor:
# the body in its vertex colours (the count), a key light, a soft fill from the sky, a
# floor that catches the shadow, seen from the classic picture's side (eye towards -x,
# +y, +z). Few samples: a minute or two on a few cores.
#
#   blender -b --factory-startup --python docs/render_mesh.py -- BODY.glb PICTURE.png [SAMPLES]
#
# PICTURE is taken from the current folder, as the shell names it (Blender's own paths start
# at the folder of a .blend file).
import math
import os
import sys

import numpy

# Blender 3.4's glTF importer uses numpy.bool, which numpy 1.24 removed.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

import bpy
from mathutils import Vector

args = sys.argv[sys.argv.index("--") + 1:]
source, picture = os.path.abspath(args[0]), os.path.abspath(args[1])
samples = int(args[2]) if len(args) > 2 else 24

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=source)
body = next(o for o in bpy.context.scene.objects if o.type == "MESH")
bpy.context.view_layer.objects.active = body
bpy.ops.object.shade_smooth()

# The colours of the vertices as the base colour of a slightly glossy material.
material = bpy.data.materials.new("body")
material.use_nodes = True
nodes = material.node_tree.nodes
shader = nodes["Principled BSDF"]
colours = nodes.new("ShaderNodeVertexColor")
colours.layer_name = body.data.color_attributes[0].name
material.node_tree.links.new(colours.outputs["Color"], shader.inputs["Base Color"])
shader.inputs["Roughness"].default_value = 0.45
shader.inputs["Specular"].default_value = 0.3
body.data.materials.clear()
body.data.materials.append(material)

# The box of the body and a floor below it.
corners = [body.matrix_world @ Vector(c) for c in body.bound_box]
low = Vector([min(c[i] for c in corners) for i in range(3)])
high = Vector([max(c[i] for c in corners) for i in range(3)])
centre, size = (low + high) / 2, max(high - low)
bpy.ops.mesh.primitive_plane_add(size=size * 12, location=(centre.x, centre.y, low.z - size * 0.01))
floor = bpy.context.object
floor_material = bpy.data.materials.new("floor")
floor_material.use_nodes = True
floor_material.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.55, 0.56, 0.6, 1)
floor_material.node_tree.nodes["Principled BSDF"].inputs["Roughness"].default_value = 0.9
floor.data.materials.append(floor_material)

# Camera from -x, -y, +z, as the classic picture looks.
direction = Vector((-1, -1, 0.85)).normalized()
bpy.ops.object.camera_add(location=centre + direction * size * 1.9)
camera = bpy.context.object
camera.data.lens = 50
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
bpy.context.scene.camera = camera

bpy.ops.object.light_add(type="AREA", location=centre + Vector((-0.6, -1.2, 1.6)) * size * 1.5)
key = bpy.context.object
key.data.energy = 250 * size * size
key.data.size = size
key.rotation_euler = (centre - key.location).to_track_quat("-Z", "Y").to_euler()
world = bpy.data.worlds.new("sky")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.75, 0.8, 0.9, 1)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.35
bpy.context.scene.world = world

scene = bpy.context.scene
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = samples
scene.cycles.use_denoising = False  # Debian builds Blender without a denoiser
scene.render.resolution_x, scene.render.resolution_y = 800, 600
scene.render.film_transparent = False
scene.view_settings.view_transform = "Filmic"
scene.render.filepath = picture
bpy.ops.render.render(write_still=True)
