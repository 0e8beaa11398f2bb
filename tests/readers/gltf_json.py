# Reads a binary glTF (.glb) by hand and prints what glTF 2.0's schema asks of it that a
# scene without a mesh can miss: the header's length against the file's ("length FILE
# HEADER"), the chunks' types ("chunks JSON BIN"), each empty array of the JSON ("empty
# POINTER": every array of the schema holds at least one item), and each index that points
# past its list ("dangling POINTER").
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
magic, version, length = struct.unpack_from("<III", data, 0)
print("length", len(data), length)
chunks, at, doc = [], 12, None
while at + 8 <= len(data):
    size, kind = struct.unpack_from("<II", data, at)
    chunks.append(data[at + 4:at + 8].rstrip(b"\0").decode())
    if kind == 0x4E4F534A:
        doc = json.loads(data[at + 8:at + 8 + size])
    at += 8 + (size + 3) // 4 * 4
print("chunks", *chunks)


def walk(v, pointer):
    if isinstance(v, list):
        if not v:
            print("empty", pointer)
        for n, item in enumerate(v):
            walk(item, f"{pointer}/{n}")
    elif isinstance(v, dict):
        for k, item in v.items():
            walk(item, f"{pointer}/{k}")


walk(doc, "")
if "scene" in doc and doc["scene"] >= len(doc.get("scenes", [])):
    print("dangling /scene")
for n, s in enumerate(doc.get("scenes", [])):
    for k in s.get("nodes", []):
        if k >= len(doc.get("nodes", [])):
            print("dangling", f"/scenes/{n}/nodes")
for n, node in enumerate(doc.get("nodes", [])):
    if "mesh" in node and node["mesh"] >= len(doc.get("meshes", [])):
        print("dangling", f"/nodes/{n}/mesh")
print("done")
