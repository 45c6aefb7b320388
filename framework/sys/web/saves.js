// saves.js - the page's side of the player's files (run before the game):
// the player's folder is an IndexedDB-backed folder filled before the game
// starts, and copied back whole whenever the game has replaced a file of
// it. Also reads server.cfg beside the page, so a host can point the game
// at its score server without rebuilding the data.
//
// Notes: IndexedDB keeps one entry per file (its whole contents, mode and
// time) under the file's path. A copy is taken in one go, right after a
// file was replaced, when every file of the folder is whole (part files
// are never copied), and written in one readwrite transaction with the
// removal of files that are gone: a transaction commits all or nothing,
// so a reload or a closed tab in the middle of it leaves the previous
// copy. Copies never overlap: one that is asked for while another is
// being written follows it, and only the newest waiting one is written.
// When the storage cannot be used (no IndexedDB, blocked, full), the game
// is told through qhSaves.trouble and plays on with files in memory; a
// folder that could not be read is never written over.
(function () {
  var dir = '/quillhop';
  var S = {
    trouble: 0,      // 0 none, 1 unavailable, 2 full
    why: '',
    writable: false, // the folder was read from storage and may be written back
    busy: false,
    waiting: null,   // the newest copy waiting for the one being written
    kept: 0,         // copies committed to storage in this session
    refused: 0,      // copies the storage refused (the previous one stays)
    pageConfig: '',  // server.cfg beside the page ('' when none)
  };
  Module['qhSaves'] = S;

  function noteTrouble(err) {
    var name = err && err.name ? err.name : '';
    S.trouble = name === 'QuotaExceededError' ? 2 : S.trouble === 2 ? 2 : 1;
    S.why = String(err && err.message ? err.message : err);
  }

  function storage() {
    try {
      return typeof indexedDB !== 'undefined' && indexedDB ? indexedDB : null;
    } catch (e) {
      return null;  // some browsers throw when storage is blocked
    }
  }

  // Every file and folder under dir, read now; part files left out.
  function snapshot() {
    var entries = {};
    (function walk(path) {
      FS.readdir(path).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var p = path + '/' + name;
        var st = FS.stat(p);
        if (FS.isDir(st.mode)) {
          entries[p] = { 'timestamp': st.mtime, 'mode': st.mode };
          walk(p);
        } else if (FS.isFile(st.mode) && !/\.part$/.test(name)) {
          entries[p] = { 'timestamp': st.mtime, 'mode': st.mode, 'contents': FS.readFile(p) };
        }
      });
    })(dir);
    return entries;
  }

  function finished(err) {
    S.busy = false;
    if (err) {
      noteTrouble(err);
      S.refused++;
    } else {
      S.kept++;
    }
    if (S.waiting) {
      var next = S.waiting;
      S.waiting = null;
      write(next);
    }
  }

  // One transaction: stale entries removed, every entry put.
  function write(entries) {
    S.busy = true;
    IDBFS.getDB(dir, function (err, db) {
      if (err) return finished(err);
      var tx;
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return finished(e);
      }
      var store = tx.objectStore(IDBFS.DB_STORE_NAME);
      var refused = null;  // what made us abort it
      tx.oncomplete = function () { finished(null); };
      tx.onabort = function () { finished(tx.error || refused || new Error('storage transaction aborted')); };
      var keys = store.getAllKeys();
      keys.onsuccess = function () {
        try {
          keys.result.forEach(function (k) {
            if (!Object.prototype.hasOwnProperty.call(entries, k)) store.delete(k);
          });
          Object.keys(entries).sort().forEach(function (k) { store.put(entries[k], k); });
        } catch (e) {
          refused = e;
          try { tx.abort(); } catch (e2) { /* already ending */ }
        }
      };
    });
  }

  // Called by the game after it replaced a file of the folder.
  S.keep = function () {
    if (!S.writable) return;
    var entries;
    try {
      entries = snapshot();
    } catch (e) {
      noteTrouble(e);
      return;
    }
    if (S.busy) S.waiting = entries;
    else write(entries);
  };

  function emptyFolder(path) {
    FS.readdir(path).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var p = path + '/' + name;
      if (FS.isDir(FS.stat(p).mode)) {
        emptyFolder(p);
        FS.rmdir(p);
      } else {
        FS.unlink(p);
      }
    });
  }

  // Appends the page's server.cfg to the packed one: its lines come last,
  // so they win.
  function applyPageConfig() {
    if (!S.pageConfig) return;
    var data = FS.cwd().replace(/\/$/, '') + '/Data';
    try {
      FS.readdir(data).forEach(function (game) {
        var cfg = data + '/' + game + '/server.cfg';
        try {
          if (!FS.isFile(FS.stat(cfg).mode)) return;
        } catch (e) {
          return;
        }
        var packed = FS.readFile(cfg, { encoding: 'utf8' });
        FS.writeFile(cfg, packed + '\n' + S.pageConfig + '\n');
      });
    } catch (e) { /* no packed data: nothing to point */ }
  }

  Module['preRun'] = Module['preRun'] || [];
  if (typeof Module['preRun'] === 'function') Module['preRun'] = [Module['preRun']];
  Module['preRun'].push(function () {
    ENV['QUILLHOP_HOME'] = dir;
    FS.mkdir(dir);

    addRunDependency('qh-page-config');
    fetch('server.cfg', { cache: 'no-cache' })
      .then(function (r) { return r.ok ? r.text() : ''; })
      .catch(function () { return ''; })
      .then(function (text) {
        S.pageConfig = text;
        removeRunDependency('qh-page-config');
      });

    if (!storage()) {
      noteTrouble(new Error('IndexedDB is not available'));
      return;
    }
    FS.mount(IDBFS, {}, dir);
    addRunDependency('qh-saves');
    FS.syncfs(true, function (err) {
      if (err) {
        // Whatever came in before the failure may be a mix: start empty,
        // and leave the stored copy alone.
        noteTrouble(err);
        try { emptyFolder(dir); } catch (e) { /* nothing read */ }
      } else {
        S.writable = true;
      }
      removeRunDependency('qh-saves');
    });
  });

  var initialized = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function () {
    applyPageConfig();
    if (initialized) initialized();
  };
})();
