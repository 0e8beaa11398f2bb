#include "io/body/body_grids.hpp"

#include <openvdb/tools/TopologyToLevelSet.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace fourd {
namespace {

constexpr int leaf = 8;
using leaf_node = openvdb::FloatTree::LeafNodeType;

}  // namespace

grid_builder::grid_builder(const sampling& sm, grid_needs needs) : e_(extent_of(sm)) {
    openvdb::initialize();
    if (needs.density) {
        g_.density = openvdb::FloatGrid::create(0.0f);
    } else {
        g_.solid = openvdb::MaskGrid::create(false);
    }
    if (needs.count) g_.count = openvdb::FloatGrid::create(0.0f);
    g_.inskin = sm.inskin;
    g_.outskin = sm.outskin;
    slab_.resize(e_.slice_voxels() * leaf);
}

bool grid_builder::take(const count_slice& c) {
    if (slices_ == 0) k0_ = c.k;
    std::copy(c.counts.begin(), c.counts.end(),
              slab_.begin() + static_cast<std::ptrdiff_t>(e_.slice_voxels() * static_cast<std::size_t>(slices_)));
    if (++slices_ == leaf) flush();
    return true;
}

// The blocks of the slab: a leaf of each grid, a tile, or nothing. The blocks are made on
// TBB's threads (a slab of gr 1000 has 15,750 of them), then put into the trees in order.
void grid_builder::flush() {
    if (slices_ == 0) return;
    const std::size_t slice = e_.slice_voxels();
    const auto at = [&](int i, int j, int kk) {
        return slab_[static_cast<std::size_t>(kk) * slice + static_cast<std::size_t>(j) * e_.nx + i];
    };
    const std::int16_t outskin = g_.outskin;
    using mask_leaf = openvdb::MaskTree::LeafNodeType;
    struct block {
        int solid = 0;
        std::int16_t lo = INT16_MAX, hi = INT16_MIN;
        std::unique_ptr<leaf_node> density, count;
        std::unique_ptr<mask_leaf> mask;
    };
    const int columns = (e_.nx + leaf - 1) / leaf, rows = (e_.ny + leaf - 1) / leaf;
    std::vector<block> blocks(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    const auto make = [&](std::size_t n) {
        block& b = blocks[n];
        const int x0 = static_cast<int>(n % static_cast<std::size_t>(columns)) * leaf;
        const int y0 = static_cast<int>(n / static_cast<std::size_t>(columns)) * leaf;
        const int x1 = std::min(x0 + leaf, e_.nx), y1 = std::min(y0 + leaf, e_.ny);
        for (int kk = 0; kk < slices_; ++kk)
            for (int j = y0; j < y1; ++j)
                for (int i = x0; i < x1; ++i) {
                    const std::int16_t c = at(i, j, kk);
                    if (c < outskin) continue;
                    ++b.solid;
                    b.lo = std::min(b.lo, c);
                    b.hi = std::max(b.hi, c);
                }
        if (b.solid == 0) return;
        const openvdb::Coord origin(x0, y0, k0_);
        const bool full = b.solid == leaf * leaf * leaf;
        // A leaf of the solid voxels, with the value of each of them.
        const auto leaf_of = [&](auto* node, auto value) {
            for (int kk = 0; kk < slices_; ++kk)
                for (int j = y0; j < y1; ++j)
                    for (int i = x0; i < x1; ++i) {
                        const std::int16_t c = at(i, j, kk);
                        if (c >= outskin) node->setValueOn(openvdb::Coord(i, j, k0_ + kk), value(c));
                    }
            return node;
        };
        if (g_.density && !full) b.density.reset(leaf_of(new leaf_node(origin, 0.0f, false), [](int) { return 1.0f; }));
        if (!g_.density && !full) b.mask.reset(leaf_of(new mask_leaf(origin, false, false), [](int) { return true; }));
        if (g_.count && !(full && b.lo == b.hi))
            b.count.reset(leaf_of(new leaf_node(origin, 0.0f, false), [](int c) { return static_cast<float>(c); }));
    };
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks.size()), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t n = r.begin(); n != r.end(); ++n) make(n);
    });
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        block& b = blocks[n];
        if (b.solid == 0) continue;
        const openvdb::Coord origin(static_cast<int>(n % static_cast<std::size_t>(columns)) * leaf,
                                    static_cast<int>(n / static_cast<std::size_t>(columns)) * leaf, k0_);
        if (g_.density) {
            if (b.density) {
                g_.density->tree().addLeaf(b.density.release());
            } else {
                g_.density->tree().addTile(1, origin, 1.0f, true);
            }
        } else if (b.mask) {
            g_.solid->tree().addLeaf(b.mask.release());
        } else {
            g_.solid->tree().addTile(1, origin, true, true);
        }
        if (g_.count) {
            if (b.count) {
                g_.count->tree().addLeaf(b.count.release());
            } else {
                g_.count->tree().addTile(1, origin, static_cast<float>(b.lo), true);
            }
        }
    }
    slices_ = 0;
}

body_grids grid_builder::finish() {
    flush();
    if (g_.density) {
        g_.density->setName("density");
        g_.density->setGridClass(openvdb::GRID_FOG_VOLUME);
    }
    if (g_.count) g_.count->setName("count");
    return g_;
}

openvdb::FloatGrid::Ptr surface_of(const body_grids& g) {
    // No closing: the surface is that of the solid voxels as they are.
    openvdb::FloatGrid::Ptr s = g.density ? openvdb::tools::topologyToLevelSet(*g.density, 2, 0, 0, 0)
                                          : openvdb::tools::topologyToLevelSet(*g.solid, 2, 0, 0, 0);
    s->setName("surface");
    s->setGridClass(openvdb::GRID_LEVEL_SET);
    return s;
}

std::array<double, 3> file_steps(const sampling& sm) {
    const body_placement p = placement_of(sm);
    const double side = sm.numbers == precision::fix13 ? static_cast<double>(sm.fix.seite) / scale : sm.f64.seite;
    const double spacing = sm.gr() > 0 ? std::abs(side) / sm.gr() : 1.0;
    std::array<double, 3> s = p.step;
    for (double& v : s)
        if (v == 0 || !std::isfinite(v)) v = spacing > 0 && std::isfinite(spacing) ? spacing : 1.0;
    return s;
}

openvdb::math::Transform::Ptr index_to_file(const body_frame& f) {
    // OpenVDB's matrices act on row vectors: the translation is the last row.
    openvdb::math::Mat4d m = openvdb::math::Mat4d::identity();
    for (int a = 0; a < 3; ++a) {
        m(a, a) = f.step[static_cast<std::size_t>(a)];
        m(3, a) = f.origin[static_cast<std::size_t>(a)];
    }
    return openvdb::math::Transform::createLinearTransform(m);
}

}  // namespace fourd
