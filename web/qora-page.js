// The page around the run-time: it fetches the game named in the address
// (qora.html?game=demo.qor&files=a.fpg,b.fnt&args=one,two&env=NAME=VALUE, and
// opts=--frames,300,--hash,h.txt for the run-time's own options), or takes
// the files dropped onto it (a compiled game and its data files, or a bundled game),
// puts them into the in-memory file system (folder /game, the working
// directory), starts the run-time, shows its output under the canvas, keeps
// the canvas scaled by a whole factor, and offers the files the game wrote
// for download when it ends.
//
// For tests: every line of output is also logged to the console as
// "[stdout] ..." or "[stderr] ...", the end as "[exit] N"; window.qoraState
// holds {started, exited, status, output, startedAt, endedAt}.
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  const gameDir = '/game';
  const outputPanel = document.getElementById('output');
  const statusLine = document.getElementById('status');
  const canvas = document.getElementById('canvas');
  const state = { started: false, exited: false, status: null, output: [] };
  window.qoraState = state;
  let initialFiles = new Map();   // name -> bytes of the files the page put there

  function show(text, isError) {
    const line = document.createElement('span');
    if (isError) line.className = 'err';
    line.textContent = text + '\n';
    outputPanel.appendChild(line);
    outputPanel.scrollTop = outputPanel.scrollHeight;
  }

  function setStatus(text) {
    statusLine.textContent = text;
  }

  function splitList(value) {
    return value ? value.split(',').map((s) => s.trim()).filter((s) => s.length > 0) : [];
  }

  // The last path element, never a path outside /game.
  function baseName(name) {
    const parts = name.split('/');
    return parts[parts.length - 1];
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  // A bundled game ends in "DX" with a non-zero program length before it.
  function isBundle(bytes) {
    const n = bytes.length;
    if (n < 10 || bytes[n - 2] !== 0x44 || bytes[n - 1] !== 0x58) return false;
    const a = bytes[n - 10] | (bytes[n - 9] << 8) | (bytes[n - 8] << 16) | (bytes[n - 7] << 24);
    return a !== 0;
  }

  function canvasScale() {
    const w = canvas.width, h = canvas.height;
    const full = document.fullscreenElement === canvas;
    const roomW = full ? window.innerWidth : Math.max(w, window.innerWidth - 32);
    const roomH = full ? window.innerHeight : Math.max(h, window.innerHeight - 260);
    const factor = Math.max(1, Math.floor(Math.min(roomW / w, roomH / h)));
    const cssW = w * factor + 'px', cssH = h * factor + 'px';
    if (canvas.style.width !== cssW) canvas.style.width = cssW;
    if (canvas.style.height !== cssH) canvas.style.height = cssH;
    window.requestAnimationFrame(canvasScale);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return 1;
    }
    if (canvas.requestFullscreen) {
      canvas.requestFullscreen().catch(() => {});
      return 1;
    }
    return 0;
  }

  // The files of /game the game wrote or changed, as download links.
  function offerWrittenFiles() {
    const box = document.getElementById('files');
    box.textContent = '';
    const walk = (dir) => {
      for (const name of Module.FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        const st = Module.FS.stat(path);
        if (Module.FS.isDir(st.mode)) {
          walk(path);
          continue;
        }
        const rel = path.slice(gameDir.length + 1);
        const bytes = Module.FS.readFile(path);
        const before = initialFiles.get(rel);
        if (before && before.length === bytes.length && before.every((b, i) => b === bytes[i])) continue;
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([bytes]));
        link.download = rel;
        link.textContent = rel + ' (' + st.size + ' bytes)';
        box.appendChild(link);
      }
    };
    try {
      walk(gameDir);
    } catch (e) {
      // Nothing to offer.
    }
    if (box.childNodes.length) box.insertBefore(document.createTextNode('Files the game wrote: '), box.firstChild);
  }

  // Files: [{name, bytes}]. The one ending in .qor is the game, unless one
  // of them is a bundled game, which then takes the run-time's own place.
  function start(files, args) {
    if (state.started) {
      show('A game has run on this page already: reload the page to run another.', true);
      return;
    }
    const FS = Module.FS;
    try { FS.mkdir(gameDir); } catch (e) { /* exists */ }
    let game = null, bundle = null;
    for (const f of files) {
      const name = baseName(f.name);
      if (!bundle && isBundle(f.bytes)) {
        bundle = f;
        continue;
      }
      FS.writeFile(gameDir + '/' + name, f.bytes);
      initialFiles.set(name, f.bytes);
      if (!game && /\.qor$/i.test(name)) game = name;
    }
    FS.chdir(gameDir);
    let argv;
    if (bundle) {
      FS.writeFile('/qora', bundle.bytes);
      argv = args;
    } else if (game) {
      argv = splitList(params.get('opts')).concat([game], args);
    } else {
      show('No compiled game (.qor) among the files.', true);
      return;
    }
    state.started = true;
    document.getElementById('drop').hidden = true;
    setStatus('running ' + (bundle ? baseName(bundle.name) : game));
    canvas.focus();
    state.startedAt = performance.now();
    Module.callMain(argv);
  }

  async function startFromAddress() {
    const game = params.get('game');
    const bundle = params.get('bundle');
    if (!game && !bundle) {
      setStatus('waiting for a game');
      return;
    }
    const names = (bundle ? [bundle] : [game]).concat(splitList(params.get('files')));
    try {
      const files = [];
      for (const name of names) files.push({ name, bytes: await fetchBytes(name) });
      start(files, splitList(params.get('args')));
    } catch (e) {
      show('Cannot load the game: ' + e.message, true);
      setStatus('failed');
    }
  }

  async function readDropped(list) {
    const files = [];
    for (const file of list) files.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
    start(files, splitList(params.get('args')));
  }

  // The run-time says when it ends (the page's SDL may keep it loaded).
  function ended(status) {
    if (state.exited) return;
    state.exited = true;
    state.endedAt = performance.now();
    state.status = status;
    setStatus('ended with status ' + status);
    show('[the game ended with status ' + status + ']', status !== 0);
    console.log('[exit] ' + status);
    offerWrittenFiles();
  }

  function logLine(kind, text) {
    state.output.push({ kind, text });
    show(text, kind === 'stderr');
    console.log('[' + kind + '] ' + text);
  }

  window.Module = {
    canvas,
    noInitialRun: true,
    print: (text) => logLine('stdout', text),
    printErr: (text) => logLine('stderr', text),
    qoraToggleFullscreen: toggleFullscreen,
    onRuntimeInitialized: startFromAddress,
    // Settings of the run-time (README "Settings"): env=NAME=VALUE,...; the
    // environment is read once, before the run-time's own start-up.
    preRun: [() => {
      for (const pair of splitList(params.get('env'))) {
        const eq = pair.indexOf('=');
        if (eq > 0) Module.ENV[pair.slice(0, eq)] = pair.slice(eq + 1);
      }
    }],
    qoraEnded: (status) => ended(status),
    onExit: (status) => ended(status),

    onAbort: (what) => {
      state.exited = true;
      setStatus('stopped: ' + what);
      show('The run-time stopped: ' + what, true);
    },
  };

  // Dropping and picking files.
  const stage = document.getElementById('stage');
  stage.addEventListener('dragover', (e) => {
    e.preventDefault();
    stage.classList.add('over');
  });
  stage.addEventListener('dragleave', () => stage.classList.remove('over'));
  stage.addEventListener('drop', (e) => {
    e.preventDefault();
    stage.classList.remove('over');
    readDropped(e.dataTransfer.files);
  });
  document.getElementById('pick').addEventListener('change', (e) => readDropped(e.target.files));
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  // Browsers start sound only after a user gesture; the page's SDL resumes
  // its audio on the first click or key, and this button is such a click.
  document.getElementById('sound').addEventListener('click', () => {
    document.getElementById('sound').textContent = 'Sound is on';
    canvas.focus();
  });
  window.requestAnimationFrame(canvasScale);
})();
