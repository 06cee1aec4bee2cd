// The platform's side of the page, run before the program starts (in a browser and under node).

// Node has a fetch that takes no file paths, which the loader would use for the wasm: it is read
// from beside this script instead. (Node finds the data file in its working folder.)
if (typeof process == 'object' && typeof process.versions == 'object' && process.versions.node &&
    !Module['wasmBinary']) {
  Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'printshop.wasm'));
}

// The user's data folder (where SDL keeps it on a page) lives in the browser's IndexedDB, as
// emscripten's IDBFS keeps a folder: one database named after the folder, one store of entries
// by path. Opening it takes tens of milliseconds (more on a first visit, which makes it), so the
// page starts reading it as its own script runs, while the program downloads and compiles:
//   Module['userDataEarly'] = {folder, version, store, read: a promise of {db, entries}}
// (index.html), and the entries are laid out in the file system before the program starts.
var USER_DATA_FOLDER = '/libsdl';
var userDataEarly = Module['userDataEarly'] || null;
// A failure is handled where the data is used (the folder is then read the usual way).
if (userDataEarly && userDataEarly.read) userDataEarly.read.catch(function () {});

// How the saved data reached the file system: 'early', 'read' (after the program loaded) or
// 'none' (no IndexedDB here). For the page's tests.
Module['userDataRead'] = 'none';

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // Read back before the program starts, written back after each save (see UserDataWritten).
  if (typeof indexedDB == 'undefined') return;
  FS.mkdir(USER_DATA_FOLDER);
  FS.mount(IDBFS, {}, USER_DATA_FOLDER);
  addRunDependency('user-data');
  function done(how, error) {
    if (error) err('the saved game could not be read from this browser\'s storage: ' + error);
    Module['userDataRead'] = how;
    removeRunDependency('user-data');
  }
  function readNow() {
    FS.syncfs(true, function (error) { done('read', error); });
  }
  // The early read holds only when it read the folder as this IDBFS keeps it.
  if (!userDataEarly || !userDataEarly.read || userDataEarly.folder !== USER_DATA_FOLDER ||
      userDataEarly.version !== IDBFS.DB_VERSION || userDataEarly.store !== IDBFS.DB_STORE_NAME) {
    readNow();
    return;
  }
  userDataEarly.read.then(function (read) {
    // Later writes go to the database already open.
    if (!IDBFS.dbs[USER_DATA_FOLDER]) IDBFS.dbs[USER_DATA_FOLDER] = read.db;
    // As a read by syncfs lays them out: folders before the files in them, each with its mode
    // and time, so the next write sends only what changed.
    read.entries.sort(function (a, b) { return a.path < b.path ? -1 : a.path > b.path ? 1 : 0; });
    var failure = null;
    read.entries.forEach(function (e) {
      if (failure) return;
      IDBFS.storeLocalEntry(e.path, e.entry, function (error) { if (error) failure = error; });
    });
    done('early', failure);
  }, readNow);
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
