// The wasm program plays the seeded autoplay under node and ends on the native program's lines:
// the simulation gives the same game on both targets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runNative, runWasm } from './support.mjs';

const SECONDS = process.env.PRINTSHOP_WEB_AUTOPLAY_SECONDS ?? '3600';

test(`the wasm autoplay of seed 1 for ${SECONDS} s prints the native line`, () => {
  const args = ['--headless', '--autoplay', '--seconds', SECONDS, '--seed', '1'];
  const native = runNative(args);
  assert.equal(native.code, 0, native.stderr);
  const summary = (out) => out.split('\n').filter((l) => l.startsWith('autoplay: '));
  assert.ok(summary(native.stdout).some((l) => l.startsWith('autoplay: time=')), native.stdout);
  const wasm = runWasm(args);
  assert.equal(wasm.code, 0, wasm.stderr);
  assert.deepEqual(summary(wasm.stdout), summary(native.stdout));
});

test('the wasm program refuses wrong options as the native one does', () => {
  const native = runNative(['--seconds', 'soon']);
  const wasm = runWasm(['--seconds', 'soon']);
  assert.equal(native.code, 2);
  assert.equal(wasm.code, 2);
  assert.match(wasm.stderr, /--seconds/);
});
