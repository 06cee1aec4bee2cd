// The platform's side of the page, run before the program starts (in a browser and under node).

// Node has a fetch that takes no file paths, which the loader would use for the wasm: it is read
// from beside this script instead. (Node finds the data file in its working folder.)
if (typeof process == 'object' && typeof process.versions == 'object' && process.versions.node &&
    !Module['wasmBinary']) {
  Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'printshop.wasm'));
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The user's data folder (where SDL keeps it on a page) lives in the browser's IndexedDB: read
  // back before the program starts, written back after each save (see UserDataWritten).
  if (typeof indexedDB == 'undefined') return;
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('user-data');
  FS.syncfs(true, function (error) {
    if (error) err('the saved game could not be read from this browser\'s storage: ' + error);
    removeRunDependency('user-data');
  });
});

// Writes the user's data folder back to IndexedDB; a write asked for while one is under way
// follows it, so the last save always reaches the storage.
Module['persistUserData'] = (function () {
  var busy = false, again = false;
  function run() {
    busy = true;
    FS.syncfs(false, function (error) {
      if (error) err('the game could not be saved in this browser\'s storage: ' + error);
      busy = false;
      if (Module['onUserDataPersisted']) Module['onUserDataPersisted'](!error);
      if (again) { again = false; run(); }
    });
  }
  return function () {
    if (typeof indexedDB == 'undefined') return;
    if (busy) again = true; else run();
  };
})();

// Browsers keep sound locked until the player touches the page: the first touch, click or key
// starts it.
if (typeof document == 'object') {
  var unlockAudio = function () {
    var sdl = Module['SDL2'];
    if (sdl && sdl.audioContext && sdl.audioContext.state == 'suspended') sdl.audioContext.resume();
  };
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, unlockAudio, { capture: true, passive: true });
  });
}
