// The module's memory as the page (page.js) and the picture worker (worker.js) both reach
// it: a fresh view of the whole memory (with threads it may have grown on another thread),
// and a text handed to the core as bytes and a length (a view from an address may hold a
// NUL, which a C string would cut short).
'use strict';

function heap() {
  return new Uint8Array(Module.wasmMemory ? Module.wasmMemory.buffer : Module.HEAPU8.buffer);
}

function withText(text, call) {
  const bytes = new TextEncoder().encode(text);
  const p = Module._malloc(bytes.length + 1);
  heap().set(bytes, p);
  try {
    return call(p, bytes.length);
  } finally {
    Module._free(p);
  }
}
