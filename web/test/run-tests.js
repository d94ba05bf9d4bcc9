#!/usr/bin/env node
// The browser build's tests, in headless Chromium driven by puppeteer-core:
//   node web/test/run-tests.js --web BUILD_WEB --native BUILD [--only NAME]
// BUILD_WEB holds qora.html, qora.js and qora.wasm (make web); BUILD is the
// desktop build, whose qasm assembles the games and whose qora gives the
// reference runs. Chromium is $CHROMIUM, else "chromium" on the PATH. Pages
// are served on 127.0.0.1 only. Any console error of the page, or a page
// error, fails the case it happens in.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { serve } = require('./server');
const programs = require('./programs');
const { readMap } = require('./map');
const { readPng } = require('./png');

const root = path.resolve(__dirname, '..', '..');

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const webDir = path.resolve(option('web', path.join(root, 'build-web')));
const nativeDir = path.resolve(option('native', path.join(root, 'build')));
const only = option('only', null);
const qasm = path.join(nativeDir, 'tools', 'qasm', 'qasm');
const nativeQora = path.join(nativeDir, 'qora');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qora-web-test-'));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on the PATH (set CHROMIUM)');
}

function assemble(source, out) {
  execFileSync(qasm, [source, '-o', out], { stdio: 'inherit' });
}

// The desktop run of a game in `dir`: its standard output with the start-up
// lines dropped, and its status.
function nativeRun(dir, argv, env = {}) {
  const r = spawnSync(nativeQora, argv, {
    cwd: dir,
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', QORA_SKIP_SPLASH: '1', ...env },
    encoding: 'latin1',
    timeout: 60000,
  });
  return { stdout: programs.dropStartupLines(r.stdout), status: r.status };
}

// ---------------------------------------------------------------------------

let browser;
let server;

// Opens the page for the game files of `dir` (names relative to it) and runs
// it to its end. `during(page)` runs while the game plays (keys, ...).
// Returns {stdout, stderr, status, panel, files, consoleErrors, page}.
async function runOnPage(dir, query, options = {}) {
  const page = await browser.newPage();
  if (options.viewport) await page.setViewport(options.viewport);
  const consoleErrors = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') consoleErrors.push(msg.text());
    if (process.env.QORA_WEB_TEST_VERBOSE) console.log('  console.' + msg.type() + ': ' + msg.text());
  });
  page.on('pageerror', (err) => consoleErrors.push('page error: ' + err.message));
  const mount = server.mount(dir);
  const params = new URLSearchParams(query);
  for (const key of ['game', 'bundle']) if (params.has(key)) params.set(key, mount + params.get(key));
  if (params.has('files')) params.set('files', params.get('files').split(',').map((f) => mount + f).join(','));
  params.set('env', [...(options.splash ? [] : ['QORA_SKIP_SPLASH=1']), ...(options.env || [])].join(','));
  await page.goto(server.url + 'qora.html?' + params.toString());
  if (options.pick) {
    // The files chosen with the page's file button instead of the address.
    await page.waitForFunction(() => document.getElementById('status').textContent === 'waiting for a game');
    const input = await page.$('#pick');
    await input.uploadFile(...options.pick);
  }
  if (options.during) {
    await page.waitForFunction(() => window.qoraState && window.qoraState.started, { timeout: 30000 });
    await options.during(page);
  }
  await page.waitForFunction(() => window.qoraState && window.qoraState.exited, { timeout: options.timeout || 30000 });
  const result = await page.evaluate(() => {
    const s = window.qoraState;
    return {
      stdout: s.output.filter((l) => l.kind === 'stdout').map((l) => l.text + '\n').join(''),
      stderr: s.output.filter((l) => l.kind === 'stderr').map((l) => l.text + '\n').join(''),
      status: s.status,
      panel: document.getElementById('output').textContent,
      written: Array.from(document.querySelectorAll('#files a')).map((a) => a.download),
    };
  });
  result.stdout = programs.dropStartupLines(result.stdout);
  result.consoleErrors = consoleErrors;
  result.page = page;
  return result;
}

// A file of the page's file system (relative to the game's folder).
async function pageFile(page, name) {
  const bytes = await page.evaluate((n) => Array.from(window.Module.FS.readFile('/game/' + n)), name);
  return Buffer.from(bytes);
}

// The canvas as RGBA bytes, with its size.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    return { width: c.width, height: c.height, data: Array.from(d.data) };
  });
}

// ---------------------------------------------------------------------------
// The cases. Each returns a list of failure texts (empty = passed).

const cases = [];
function test(name, body) {
  cases.push({ name, body });
}

// The end of every case: console errors fail it too; the page closes.
async function finish(r, failures) {
  for (const e of r.consoleErrors) failures.push('console error: ' + e);
  await r.page.close();
  return failures;
}

// A scratch folder for a case, with the game assembled into it.
function caseDir(name, source, qorName) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  if (source) assemble(source, path.join(dir, qorName));
  return dir;
}

// The demo game with its assets, 120 frames in the deterministic mode, on
// the page and on the desktop: the same output, the same hash of every frame
// (pixels and shown palette), the same captures of frames 40, 80 and 120,
// and the canvas showing the last one.
test('demo: frames equal the desktop run', async () => {
  const frames = 120;
  const made = path.join(nativeDir, 'examples', 'demo');
  const dir = caseDir('demo');
  const files = ['demo.fpg', 'song.ogg', 'small.fnt', 'big.fnt', 'coin.wav', 'hit.wav', 'zap.wav', 'hum.wav'];
  for (const f of ['demo.qor', ...files]) fs.copyFileSync(path.join(made, f), path.join(dir, f));
  const every = 40;   // captures of frames 40, 80 and 120
  const opts = ['--frames', String(frames), '--hash', 'hash.txt', '--capture', 'shots', '--capture-every', String(every)];
  const native = nativeRun(dir, [...opts, 'demo.qor']);
  const shotName = path.join('shots', String(frames).padStart(6, '0') + '.png');
  const nativeHash = fs.readFileSync(path.join(dir, 'hash.txt'), 'latin1');
  const nativeShot = fs.readFileSync(path.join(dir, shotName));
  const r = await runOnPage(dir, { game: 'demo.qor', files: files.join(','), opts: opts.join(',') }, { timeout: 120000 });
  const failures = [];
  if (r.stdout !== native.stdout) failures.push(`output ${JSON.stringify(r.stdout)}, the desktop's ${JSON.stringify(native.stdout)}`);
  if (r.status !== native.status) failures.push(`status ${r.status}, the desktop's ${native.status}`);
  const hash = (await pageFile(r.page, 'hash.txt')).toString('latin1');
  if (hash.split('\n').length !== frames + 1) failures.push(`${hash.split('\n').length - 1} frame hashes, not ${frames}`);
  const a = hash.split('\n'), b = nativeHash.split('\n');
  const first = a.findIndex((line, i) => line !== b[i]);
  if (first >= 0 || a.length !== b.length) failures.push(`frame hashes differ from frame ${first + 1}: ${a[first]} / ${b[first]}`);
  for (let f = every; f <= frames; f += every) {
    const name = 'shots/' + String(f).padStart(6, '0') + '.png';
    const shot = await pageFile(r.page, name);
    if (!shot.equals(fs.readFileSync(path.join(dir, name)))) failures.push('the capture of frame ' + f + ' differs from the desktop\'s');
  }
  const png = readPng(nativeShot);
  const px = await canvasPixels(r.page);
  if (px.width !== png.width || px.height !== png.height) failures.push(`canvas ${px.width}x${px.height}, capture ${png.width}x${png.height}`);
  else {
    let wrong = -1;
    for (let i = 0; i < png.width * png.height && wrong < 0; ++i)
      for (let k = 0; k < 3; ++k) if (px.data[4 * i + k] !== png.palette[3 * png.pixels[i] + k]) wrong = i;
    if (wrong >= 0) failures.push(`canvas pixel (${wrong % png.width}, ${Math.floor(wrong / png.width)}) differs from the desktop's capture`);
  }
  return finish(r, failures);
});

// One program test on the page; `pick`: its files are chosen with the page's
// file button instead of being named in the address.
async function programCase(prog, pick) {
  const dir = caseDir((pick ? 'picked.' : 'program.') + prog.name, prog.source, prog.name + '.qor');
  const qor = path.join(dir, prog.name + '.qor');
  const env = { ...process.env, QOR: qor, QASM: qasm, QORA: nativeQora, SRCDIR: path.dirname(prog.source) };
  for (const cmd of prog.setup) execFileSync('bash', ['-c', cmd], { cwd: dir, env, stdio: 'inherit' });
  const files = fs.readdirSync(dir).filter((f) => f !== prog.name + '.qor' && f !== prog.bundle &&
    fs.statSync(path.join(dir, f)).isFile());
  let query = prog.bundle ? { bundle: prog.bundle } : { game: prog.name + '.qor' };
  if (files.length) query.files = files.join(',');
  if (prog.args.length) query.args = prog.args.join(',');
  const options = {};
  if (pick) {
    options.pick = [prog.bundle || prog.name + '.qor', ...files].map((f) => path.join(dir, f));
    query = prog.args.length ? { args: query.args } : {};
  }
  const r = await runOnPage(dir, query, options);
  const failures = programs.compare(prog, r.stdout, r.status);
  // The files the game wrote come back for the checks.
  for (const name of r.written) {
    const there = path.join(dir, name);
    if (fs.existsSync(there) && !fs.statSync(there).isFile()) continue;   // never into a FIFO or a folder
    fs.mkdirSync(path.dirname(there), { recursive: true });
    fs.writeFileSync(there, await pageFile(r.page, name));
  }
  for (const cmd of prog.check) {
    const c = spawnSync('bash', ['-c', cmd], { cwd: dir, env, encoding: 'utf8' });
    if (c.status !== 0) failures.push(`check failed: ${cmd}\n${c.stdout}${c.stderr}`);
  }
  return finish(r, failures);
}

// The program tests of tests/programs that need nothing of the desktop
// beyond files (programs.js says which and why the others are left out):
// set-up commands run on the desktop in the game's folder and every file
// there goes to the page; check commands run on the files the page's game
// wrote. Two of them again with their files picked on the page.
const selectedPrograms = programs.selected(path.join(root, 'tests', 'programs'));
for (const prog of selectedPrograms) test('program.' + prog.name, () => programCase(prog, false));
for (const name of ['graphics_load', 'files_bundle']) {
  const prog = selectedPrograms.find((p) => p.name === name);
  if (prog) test(`files picked on the page: ${name}`, () => programCase(prog, true));
}

test('error message on the page', async () => {
  const dir = caseDir('error', path.join(root, 'tests', 'programs', 'division_by_zero.qasm'), 'game.qor');
  const native = nativeRun(dir, ['game.qor']);
  const r = await runOnPage(dir, { game: 'game.qor' });
  const failures = [];
  const message = native.stdout.split('\n').find((l) => l.startsWith('Error'));
  if (!message) failures.push('the desktop run reports no error: ' + native.stdout);
  else if (!r.panel.includes(message)) failures.push(`the page does not show "${message}": ${r.panel}`);
  if (!r.panel.includes('status ' + native.status)) failures.push(`the page does not show the status ${native.status}`);
  return finish(r, failures);
});

test('plug-in refused on the page', async () => {
  const dir = caseDir('plugin');
  fs.writeFileSync(path.join(dir, 'game.qasm'), '.process main\n    load_plugin "extra.so"\n    end\n');
  assemble(path.join(dir, 'game.qasm'), path.join(dir, 'game.qor'));
  const r = await runOnPage(dir, { game: 'game.qor' });
  const failures = [];
  if (!r.panel.includes('plug-ins cannot run in the browser')) failures.push('no word about plug-ins: ' + r.panel);
  return finish(r, failures);
});

// Keys sent through the browser move the sprite, and the canvas shows,
// pixel for pixel, the screen the game saved (its colour indexes through the
// saved palette, each component times 4).
test('keys move a sprite; canvas equals the saved screen', async () => {
  const dir = caseDir('keys', path.join(__dirname, 'games', 'keys.qasm'), 'keys.qor');
  const steps = 5;
  const r = await runOnPage(dir, { game: 'keys.qor' }, {
    during: async (page) => {
      await new Promise((res) => setTimeout(res, 500));   // the fade-in
      for (let i = 0; i < steps; ++i) {
        await page.keyboard.down('ArrowRight');
        await page.waitForFunction(() => true);
        await new Promise((res) => setTimeout(res, 40));   // one frame at 24 per second is 42 ms
        await page.keyboard.up('ArrowRight');
        await new Promise((res) => setTimeout(res, 120));
      }
      await new Promise((res) => setTimeout(res, 500));
      await page.keyboard.down('Space');
      await new Promise((res) => setTimeout(res, 200));
      await page.keyboard.up('Space');
    },
  });
  const failures = [];
  const [x, y] = r.stdout.trim().split('\n').pop().split(' ').map(Number);
  if (!(x > 100) || x % 4 !== 0 || y !== 100) failures.push('the sprite did not move right: ' + r.stdout);
  const shot = await pageFile(r.page, 'shot.map');
  const map = readMap(shot);
  const px = await canvasPixels(r.page);
  if (px.width !== map.width || px.height !== map.height) failures.push(`canvas ${px.width}x${px.height}, picture ${map.width}x${map.height}`);
  let wrong = 0;
  for (let i = 0; i < map.width * map.height && !wrong; ++i) {
    const c = map.pixels[i];
    const rgb = [map.palette[3 * c] * 4, map.palette[3 * c + 1] * 4, map.palette[3 * c + 2] * 4];
    for (let k = 0; k < 3; ++k) if (px.data[4 * i + k] !== rgb[k]) wrong = i + 1;
  }
  if (wrong) failures.push(`canvas pixel ${wrong - 1} differs from the saved screen`);
  // The sprite's square is where the game says it is.
  if (map.pixels[y * map.width + x] !== 15 || map.pixels[y * map.width + x - 5] === 15)
    failures.push('the saved screen has no sprite at ' + x + ',' + y);
  return finish(r, failures);
});

// The mouse through the browser: the canvas shown three times its size
// (the page's whole-factor scaling in a 1300 x 1000 window), a click at
// (301, 151) of the page's canvas box is the game's pixel (100, 50).
test('mouse click lands on the game pixel under it', async () => {
  const dir = caseDir('mouse', path.join(root, 'tests', 'xvfb', 'mouse.qasm'), 'mouse.qor');
  const failures = [];
  const r = await runOnPage(dir, { game: 'mouse.qor' }, {
    viewport: { width: 1300, height: 1000 },
    during: async (page) => {
      await page.waitForFunction(() => document.getElementById('canvas').style.width === '960px');
      await new Promise((res) => setTimeout(res, 300));
      const box = await (await page.$('#canvas')).boundingBox();
      await page.mouse.move(box.x + 301, box.y + 151);
      await new Promise((res) => setTimeout(res, 200));
      await page.mouse.down();
      await new Promise((res) => setTimeout(res, 200));
      await page.mouse.up();
    },
  });
  const last = r.stdout.trim().split('\n').pop();
  if (last !== '100 50') failures.push('the game saw the click at ' + JSON.stringify(last) + ', not "100 50"');
  return finish(r, failures);
});

// The start-up picture: during the first second the canvas shows it (its
// background is a dark purple, no pixel of it black), then the game runs.
test('the start-up picture shows during the first second', async () => {
  const dir = caseDir('splash', path.join(root, 'tests', 'programs', 'hello.qasm'), 'hello.qor');
  let black = -1, total = 0;
  const r = await runOnPage(dir, { game: 'hello.qor' }, {
    splash: true,
    during: async (page) => {
      await new Promise((res) => setTimeout(res, 400));
      const px = await canvasPixels(page);
      total = px.width * px.height;
      black = 0;
      for (let i = 0; i < total; ++i) black += px.data[4 * i] + px.data[4 * i + 1] + px.data[4 * i + 2] === 0;
    },
  });
  const failures = [];
  if (black < 0 || black > total / 10) failures.push(`${black} of ${total} pixels black while the picture should show`);
  if (r.status !== 3) failures.push('the game ended with ' + r.status + ', not its own 3');
  return finish(r, failures);
});

// Blocks from malloc in the page's memory layout: a block reads back what
// was stored in it, and once freed its index ends the run as on the desktop
// (the same words; the cell number is where each layout put the block).
test('malloc blocks on the page, and a freed one refused', async () => {
  const dir = caseDir('blocks', path.join(__dirname, 'games', 'blocks.qasm'), 'blocks.qor');
  const native = nativeRun(dir, ['blocks.qor']);
  const r = await runOnPage(dir, { game: 'blocks.qor' });
  const failures = [];
  const shape = (out) => out.trim().replace(/\(cell \d+\)/, '(cell N)');
  if (!/^Error: memory access outside the program's memory \(cell \d+\)/.test(r.stdout.trim()))
    failures.push('the freed block was not refused: ' + r.stdout);
  if (shape(r.stdout) !== shape(native.stdout)) failures.push(`output ${r.stdout}, the desktop's ${native.stdout}`);
  if (r.status !== native.status) failures.push(`status ${r.status}, the desktop's ${native.status}`);
  return finish(r, failures);
});

// A stereo 16-bit 44100 Hz sound (the output's own format, so the desktop's
// mixer converts nothing) played once at frequencies 256, 512 and 100: the
// page's mixer gives the samples the desktop's gives through SDL's disk
// audio driver, from the first buffer the sound is in to its end.
function toneWav(frames) {
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; ++i) {
    data.writeInt16LE(1000 + ((i * 13) % 20000), 4 * i);          // left: a rising saw
    data.writeInt16LE(-1000 - ((i * 29) % 20000), 4 * i + 2);     // right: a falling one
  }
  const h = Buffer.alloc(44);
  h.write('RIFF', 0, 'latin1');
  h.writeUInt32LE(36 + data.length, 4);
  h.write('WAVEfmt ', 8, 'latin1');
  h.writeUInt32LE(16, 16);
  h.writeUInt16LE(1, 20);
  h.writeUInt16LE(2, 22);
  h.writeUInt32LE(44100, 24);
  h.writeUInt32LE(44100 * 4, 28);
  h.writeUInt16LE(4, 32);
  h.writeUInt16LE(16, 34);
  h.write('data', 36, 'latin1');
  h.writeUInt32LE(data.length, 40);
  return Buffer.concat([h, data]);
}

// The frames from the first that is not silent, as 32-bit words.
function fromFirstSound(buf) {
  const frames = new Uint32Array(buf.buffer, buf.byteOffset, Math.floor(buf.length / 4));
  const first = frames.findIndex((f) => f !== 0);
  return first < 0 ? new Uint32Array(0) : frames.subarray(first);
}

for (const freq of [256, 512, 100]) {
  test(`sound at frequency ${freq} equals the desktop's mix`, async () => {
    const dir = caseDir('tone' + freq, path.join(__dirname, 'games', 'tone.qasm'), 'tone.qor');
    const frames = 6000;
    fs.writeFileSync(path.join(dir, 'tone.wav'), toneWav(frames));
    const native = nativeRun(dir, ['tone.qor', String(freq)],
      { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: path.join(dir, 'native.raw'), SDL_DISKAUDIODELAY: '0' });
    const failures = [];
    if (native.status !== 0) failures.push('the desktop run ended with ' + native.status + ': ' + native.stdout);
    const r = await runOnPage(dir, { game: 'tone.qor', files: 'tone.wav', args: String(freq) },
      { env: ['QORA_WEB_AUDIO_DUMP=audio.raw'] });
    const want = fromFirstSound(fs.readFileSync(path.join(dir, 'native.raw')));
    const got = fromFirstSound(await pageFile(r.page, 'audio.raw'));
    // The sound's own frames at that speed, then silence.
    const played = Math.ceil(frames * 256 / freq) - 2;
    if (want.length < played) failures.push(`the desktop's output holds ${want.length} frames of the sound, not ${played}`);
    else if (got.length < played) failures.push(`the page's output holds ${got.length} frames of the sound, not ${played}`);
    else {
      const n = Math.min(want.length, got.length, played + 2048);
      const at = want.subarray(0, n).findIndex((f, i) => f !== got[i]);
      if (at >= 0) failures.push(`frame ${at} differs: the page's ${got[at].toString(16)}, the desktop's ${want[at].toString(16)}`);
    }
    if (freq === 256 && got.length >= frames) {
      const wav = toneWav(frames).subarray(44);
      const own = new Uint32Array(wav.buffer, wav.byteOffset, frames);
      if (got.subarray(0, frames).some((f, i) => f !== own[i])) failures.push('at frequency 256 the output is not the sound itself');
    }
    return finish(r, failures);
  });
}

// ---------------------------------------------------------------------------

async function main() {
  const puppeteer = require('puppeteer-core');
  server = await serve(webDir);
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-quic', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: findChromium(),
    args,
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
  });
  // An interrupted run takes its browser with it.
  for (const sig of ['SIGINT', 'SIGTERM']) {
    process.on(sig, () => {
      browser.process()?.kill('SIGKILL');
      process.exit(1);
    });
  }
  let failed = 0, ran = 0;
  for (const c of cases) {
    if (only && !c.name.includes(only)) continue;
    ++ran;
    let failures;
    const t0 = Date.now();
    try {
      failures = await c.body();
    } catch (e) {
      failures = [String(e && e.stack || e)];
    }
    const ms = Date.now() - t0;
    if (failures.length) {
      ++failed;
      console.log(`FAIL ${c.name} (${ms} ms)`);
      for (const f of failures) console.log('    ' + f.split('\n').join('\n    '));
    } else {
      console.log(`ok   ${c.name} (${ms} ms)`);
    }
  }
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(`${ran - failed} of ${ran} browser tests passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
