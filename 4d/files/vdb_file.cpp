#include "files/vdb_file.hpp"

#include <openvdb/io/Stream.h>
#include <openvdb/tools/ChangeBackground.h>
#include <openvdb/tools/ValueTransformer.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <new>

#include "files/out_of_memory.hpp"
#include "files/target.hpp"

namespace fourd {

std::string write_vdb(const std::string& path, const sampling& sm, const body_grids& g,
                      openvdb::FloatGrid& surface, const body_note& note) {
    const openvdb::math::Transform::Ptr xf = index_to_parameters(sm);
    // A level set's values are distances in the grid's units: those of the x axis's step.
    const auto h = static_cast<float>(std::abs(file_steps(sm)[0]));
    const float background = surface.background() * h;
    openvdb::tools::foreach(surface.beginValueOn(), [h](const openvdb::FloatGrid::ValueOnIter& it) {
        it.setValue(*it * h);
    });
    openvdb::tools::changeLevelSetBackground(surface.tree(), background);

    const body_placement p = placement_of(sm);
    openvdb::GridPtrVec grids;
    for (openvdb::FloatGrid* grid : {g.density.get(), &surface, g.count.get()}) {
        grid->setTransform(xf);
        grid->insertMeta("4d-Ansicht", openvdb::StringMetadata(note.view));
        grids.push_back(grid->copy());  // shares the tree
    }
    openvdb::MetaMap meta;
    meta.insertMeta("4d-Ansicht", openvdb::StringMetadata(note.view));
    meta.insertMeta("4d-Eingaben", openvdb::StringMetadata(note.entries));
    meta.insertMeta("4d-Achsen", openvdb::StringMetadata(std::string(name_of(sm.axes))));
    meta.insertMeta("4d-gehaltene-Achse", openvdb::StringMetadata(std::string(name_of(sm.axes.held()))));
    meta.insertMeta("4d-gehaltener-Wert", openvdb::DoubleMetadata(p.held));
    meta.insertMeta("4d-Aeusserer-Schwellwert", openvdb::Int32Metadata(sm.outskin));
    meta.insertMeta("4d-Innerer-Schwellwert", openvdb::Int32Metadata(sm.inskin));
    // Through a stream of our own rather than openvdb::io::File, which does not look at its
    // stream's state (OpenVDB 10): a write that fails (a full disk, the file size limit)
    // would pass for a whole file. The stream's file is the same format, without the grids'
    // offsets, which readers do not need (OpenVDB's File and its Python module read it).
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return file_error_text(errno ? errno : EIO);
    try {
        openvdb::io::Stream stream(out);
        stream.setCompression(openvdb::io::COMPRESS_BLOSC | openvdb::io::COMPRESS_ACTIVE_MASK);
        errno = 0;
        stream.write(grids, meta);
    } catch (const std::exception& e) {
        if (out_of_memory(std::current_exception())) throw;
        return std::string("Fehler in OpenVDB (") + e.what() + ")";
    }
    out.flush();
    if (!out) return file_error_text(errno ? errno : EIO);
    return {};
}

}  // namespace fourd
