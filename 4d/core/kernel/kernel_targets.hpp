// The instruction sets the kernel's files (kernel_simd, kernel_classes, kernel_counts) are
// compiled for, included before Highway's foreach_target.h in each: Highway's attainable
// ones, and for the web page also its portable target, for the double lanes (see the
// variants in core/kernel/kernel_simd.cpp): on WebAssembly all attainable targets are WASM and EMU128.
#pragma once

#if defined(__wasm__)
#define HWY_COMPILE_ALL_ATTAINABLE
#endif
