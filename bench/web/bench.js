#!/usr/bin/env node
// bench/web: see run beside this file.
//   node bench.js BUILD_WEB NATIVE_QORA QASM BENCH_VM_DIR
// Each round runs every program once on the desktop (the switch-dispatch
// build) and once on the page, alternating. A run's time is its whole run
// less the median of an empty program's run on the same side (start-up and
// shut-down), so the ratio compares the interpreter, not the page's loading.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');

const [webDir, nativeQora, qasm, vmDir] = process.argv.slice(2);
const rounds = Number(process.env.BENCH_PAIRS || 3);
const root = path.resolve(__dirname, '..', '..');
const puppeteer = require(path.join(root, 'web', 'node_modules', 'puppeteer-core'));
const { serve } = require(path.join(root, 'web', 'test', 'server'));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qora-bench-web-'));
const programs = ['empty', 'loop', 'sieve'];
for (const p of programs) execFileSync(qasm, [path.join(vmDir, p + '.qasm'), '-o', path.join(work, p + '.qor')]);

const settings = { QORA_SKIP_SPLASH: '1', QORA_UNPACED: '1' };

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function nativeRun(p) {
  const t0 = process.hrtime.bigint();
  const r = spawnSync(nativeQora, [p + '.qor'], {
    cwd: work,
    env: { ...process.env, ...settings, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
    encoding: 'latin1',
  });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  return { ms, out: r.stdout.trim().split('\n').pop() };
}

async function webRun(browser, server, mount, p) {
  const page = await browser.newPage();
  const env = Object.entries(settings).map(([k, v]) => k + '=' + v).join(',');
  await page.goto(`${server.url}qora.html?game=${mount}${p}.qor&env=${encodeURIComponent(env)}`);
  await page.waitForFunction(() => window.qoraState && window.qoraState.exited, { timeout: 300000, polling: 50 });
  const r = await page.evaluate(() => {
    const s = window.qoraState;
    const out = s.output.filter((l) => l.kind === 'stdout');
    return { ms: s.endedAt - s.startedAt, out: out.length ? out[out.length - 1].text.trim() : '' };
  });
  await page.close();
  return r;
}

async function main() {
  const server = await serve(webDir);
  const mount = server.mount(work);
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-quic'];
  if (process.env.BENCH_JS_FLAGS) args.push('--js-flags=' + process.env.BENCH_JS_FLAGS);
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || execFileSync('bash', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
    args,
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
  });
  const times = {};
  for (const p of programs) times[p] = { native: [], web: [], out: new Set() };
  for (let r = 0; r < rounds; ++r) {
    for (const p of programs) {
      const n = nativeRun(p);
      const w = await webRun(browser, server, mount, p);
      times[p].native.push(n.ms);
      times[p].web.push(w.ms);
      if (p !== 'empty') times[p].out.add(n.out).add(w.out);
    }
  }
  // The demo game at its own pace (30 frames a second) for 300 frames, with
  // its assets: how long the page takes against the 10 s the frames are due in.
  const demoDir = path.join(path.dirname(qasm), '..', '..', 'examples', 'demo');   // BUILD/examples/demo
  let demoLine = 'demo: skipped (no build/examples/demo)';
  if (fs.existsSync(path.join(demoDir, 'demo.qor'))) {
    const files = ['demo.fpg', 'song.ogg', 'small.fnt', 'big.fnt', 'coin.wav', 'hit.wav', 'zap.wav', 'hum.wav'];
    const demoMount = server.mount(demoDir);
    const page = await browser.newPage();
    await page.goto(`${server.url}qora.html?game=${demoMount}demo.qor&files=${files.map((f) => demoMount + f).join(',')}` +
      `&args=300&env=QORA_SKIP_SPLASH=1`);
    await page.waitForFunction(() => window.qoraState && window.qoraState.exited, { timeout: 120000, polling: 100 });
    const ms = await page.evaluate(() => window.qoraState.endedAt - window.qoraState.startedAt);
    await page.close();
    demoLine = `demo: 300 frames at 30 a second (due in 10.0 s) took ${(ms / 1000).toFixed(1)} s on the page ` +
      `(${(300 / (ms / 1000)).toFixed(1)} frames a second, up to 2 of 3 presentations may be skipped)`;
  }
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });

  const base = { native: median(times.empty.native), web: median(times.empty.web) };
  console.log(`qora in the browser (bench/web), ${new Date().toISOString().slice(0, 16)}; ${rounds} rounds, medians`);
  console.log(`desktop: ${nativeQora} (switch dispatch); page: ${webDir}/qora.wasm in headless Chromium`);
  console.log(`start-up and shut-down: desktop ${base.native.toFixed(0)} ms, page ${base.web.toFixed(0)} ms (taken off below)`);
  console.log('program      desktop ms   page ms   page / desktop   output');
  for (const p of ['loop', 'sieve']) {
    const n = median(times[p].native) - base.native;
    const w = median(times[p].web) - base.web;
    const same = times[p].out.size === 1 ? [...times[p].out][0] : 'DIFFERS: ' + [...times[p].out].join(' / ');
    console.log(`${p.padEnd(12)} ${n.toFixed(0).padStart(10)} ${w.toFixed(0).padStart(9)} ${(w / n).toFixed(2).padStart(16)}   ${same}`);
  }
  console.log(demoLine);
  const wasm = fs.readFileSync(path.join(webDir, 'qora.wasm'));
  const gz = require('zlib').gzipSync(wasm, { level: 9 });
  console.log(`qora.wasm: ${wasm.length} bytes, ${gz.length} gzipped`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
