# Reads an OpenVDB file with OpenVDB's own Python module and prints what the tests compare
# with the body: the file's metadata, each grid's name, class and active voxels (tiles
# expanded, "i j k value" a line), and where the transform puts a few index points.
import sys

import pyopenvdb as vdb

grids, meta = vdb.readAll(sys.argv[1])
for key in sorted(meta):
    print("meta", key, meta[key])
for g in grids:
    print("grid", g.name, g.gridClass, g.activeVoxelCount(), g.background)
    for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (7, 5, 3)]:
        print("at", *p, *g.transform.indexToWorld(p))
    if g.name == "surface":
        continue
    for it in g.citerOnValues():
        lo, hi = it["min"], it["max"]
        for i in range(lo[0], hi[0] + 1):
            for j in range(lo[1], hi[1] + 1):
                for k in range(lo[2], hi[2] + 1):
                    print("v", g.name, i, j, k, it["value"])
