// The picture worker: runs the core's fast walk (web/api.cpp) off the page's thread, with
// threads of its own where the page is cross-origin isolated (4d-threads.js), otherwise on
// one (4d.js). One picture at a time: the page sends a view only when the worker has said
// it is ready, and stops the picture being computed by writing the cancel flag in the
// shared memory (or, without shared memory, or when a slice takes too long to notice, by
// ending this worker and starting another).
//
// Messages from the page: {type: 'init', script, threads}, {type: 'draw', id, text, kind,
// order, grow, coarse}, kind 'classic' or 'lit' (coarse: the quick lit picture while the
// body turns). To the page: {type: 'ready', threads, memory, cancelAt}, {type: 'partial',
// id, pixels, width, height} while a classic picture grows, {type: 'done', id, kind,
// pixels, depth, width, height, coarse, ms, bodies}, {type: 'stopped', id}, {type:
// 'failed', id, why}. A classic picture's pixels are the palette's indices, one byte each, with its
// depth plane; a lit one's are RGBA, four bytes each, with no depth. The lit picture's
// solid body stays in the module between pictures: turning the camera draws from it
// (bodies: how many the worker computed so far).
'use strict';

let drawing = null;  // the picture being computed: {id, grow, start, last, width, height}

importScripts('memory.js');  // heap(), withText()

// Why a picture failed: what the module threw (it catches what C++ throws itself), or its
// result (web/api.cpp): -2 the memory ran out, -3 C++ threw something else, -1 no view.
function why(e) {
  return String(e);
}
function failure(r, noView) {
  return r === -2 ? 'nicht genug Speicher' : r === -3 ? 'unerwarteter Fehler' : noView;
}

function copy(ptr, bytes) {
  return heap().slice(ptr, ptr + bytes);
}

// After each slice: the screen so far, now and then, while a picture grows (the first
// one from its start, every other one once it takes long).
function onSlice(n, gr) {
  const d = drawing;
  if (!d || n + 1 >= gr) return 1;
  const now = performance.now();
  const due = d.grow ? now - d.last >= 30 : now - d.start >= 250 && now - d.last >= 100;
  if (due) {
    d.last = now;
    const pixels = copy(Module._fourd_pixels(), d.width * d.height);
    postMessage({type: 'partial', id: d.id, pixels, width: d.width, height: d.height},
                [pixels.buffer]);
  }
  return 1;
}

function drawLit(m) {
  const start = performance.now();
  let r;
  try {
    r = withText(m.text, (p, n) => Module._fourd_render_lit(p, n, m.coarse ? 1 : 0));
  } catch (e) {
    postMessage({type: 'failed', id: m.id, why: why(e)});
    return;
  }
  if (r !== 1) {
    postMessage({type: r === 0 ? 'stopped' : 'failed', id: m.id, why: failure(r, 'keine beleuchtete Ansicht')});
    return;
  }
  const width = Module._fourd_lit_width(), height = Module._fourd_lit_height();
  const pixels = copy(Module._fourd_lit_pixels(), 4 * width * height);
  postMessage({type: 'done', id: m.id, kind: 'lit', pixels, depth: null, width, height,
               coarse: !!m.coarse, ms: performance.now() - start,
               bodies: Module._fourd_bodies()}, [pixels.buffer]);
}

function draw(m) {
  if (m.kind === 'lit') {
    drawLit(m);
    return;
  }
  const size = /size=(\d+)x(\d+)/.exec(m.text);
  drawing = {id: m.id, grow: m.grow, start: performance.now(), last: performance.now(),
             width: size ? +size[1] : 640, height: size ? +size[2] : 480};
  let r;
  try {
    r = withText(m.text, (p, n) => Module._fourd_render(p, n, m.order));
  } catch (e) {
    postMessage({type: 'failed', id: m.id, why: why(e)});
    return;
  }
  const d = drawing;
  drawing = null;
  if (r !== 1) {
    postMessage({type: r === 0 ? 'stopped' : 'failed', id: m.id, why: failure(r, 'keine Ansicht')});
    return;
  }
  const n = d.width * d.height;
  const pixels = copy(Module._fourd_pixels(), n);
  const depth = copy(Module._fourd_depth(), 2 * n);
  postMessage({type: 'done', id: m.id, kind: 'classic', pixels, depth, width: d.width,
               height: d.height, coarse: false, ms: performance.now() - d.start}, [pixels.buffer, depth.buffer]);
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.type === 'draw') {
    draw(m);
  } else if (m.type === 'init') {
    self.Module = {
      threads: m.threads,
      // The threads load the module's script, not this one.
      mainScriptUrlOrBlob: m.script,
      onSlice,
      onRuntimeInitialized() {
        const threads = Module._fourd_team(m.threads);
        const memory = Module.wasmMemory && Module.wasmMemory.buffer instanceof SharedArrayBuffer
                           ? Module.wasmMemory.buffer : null;
        postMessage({type: 'ready', threads, memory, cancelAt: Module._fourd_cancel_flag()});
      },
      onAbort(what) {
        postMessage({type: 'failed', id: drawing ? drawing.id : 0, why: String(what)});
      },
    };
    importScripts(m.script);
  }
};
