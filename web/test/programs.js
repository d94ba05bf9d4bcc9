// The program tests of tests/programs as the browser runs them: their
// expectation lines (see tests/programs/README.md) and which of them run on
// the page at all.
'use strict';

const fs = require('fs');
const path = require('path');

// Left out, with the reason: what the page cannot do, or what the test
// drives from outside the run-time.
const leftOut = {
  headless_notice: 'about the desktop without a display',
  listing_source_lines: 'reads a listing beside the program through the desktop path',
  stop_signal_at_frame: 'ends the run with a POSIX signal',
  stop_signal_in_loop: 'ends the run with a POSIX signal',
  trace: 'an environment setting of the desktop run',
  sound_no_device: 'chooses an audio driver that does not exist',
  refusal_details: 'its checks run the desktop run-time itself',
  non_regular_files_count_as_missing: "makes FIFOs, which the page's file system has not",
};

function directive(text, name) {
  const out = [];
  const re = new RegExp('^; ' + name + ':(?: (.*))?$', 'gm');
  let m;
  while ((m = re.exec(text))) out.push(m[1] || '');
  return out;
}

function splitArgs(line) {
  const out = [];
  const re = /"([^"]*)"|(\S+)/g;
  let m;
  while ((m = re.exec(line))) out.push(m[1] !== undefined ? m[1] : m[2]);
  return out;
}

function selected(dir) {
  const list = [];
  for (const file of fs.readdirSync(dir).sort()) {
    if (!file.endsWith('.qasm')) continue;
    const name = file.slice(0, -5);
    if (leftOut[name] || name.startsWith('plugin_')) continue;
    const text = fs.readFileSync(path.join(dir, file), 'latin1');
    // Started some other way than "qora GAME": only a bundled game started
    // by its name ("./game ARGS" or "$PWD/game") runs on the page, as a
    // bundle put in the run-time's place.
    const command = directive(text, 'command');
    let bundle = null, bundleArgs = [];
    if (command.length) {
      const m = /^(?:\.\/|"\$PWD\/)([\w.-]+)"?(?:\s+(.*))?$/.exec(command[command.length - 1]);
      if (!m) continue;
      bundle = m[1];
      bundleArgs = m[2] ? splitArgs(m[2]) : [];
    }
    const args = directive(text, 'args');
    list.push({
      name,
      source: path.join(dir, file),
      text,
      setup: directive(text, 'setup'),
      check: directive(text, 'check'),
      args: bundle ? bundleArgs : args.length ? splitArgs(args[args.length - 1]) : [],
      bundle,
    });
  }
  return list;
}

// The start-up lines every run prints (the keyboard's, the mixer's).
function dropStartupLines(out) {
  if (out.startsWith('SDL KEY INIT\n')) out = out.slice(13);
  if (out.startsWith('Mix_Init error: ')) out = out.slice(out.indexOf('\n') + 1);
  const nl = out.indexOf('\n');
  if (nl >= 0 && /^(None|((FLAC|MOD|MP3|OGG|FLUIDSYNTH) )+)$/.test(out.slice(0, nl))) out = out.slice(nl + 1);
  return out;
}

// Failures of a run against the program's expectations. Output that ends
// without a line feed cannot be told from one that ends with one on the
// page, so the last line feed does not count.
function compare(prog, stdout, status) {
  const failures = [];
  const statusLines = directive(prog.text, 'expect-status');
  const expectedStatus = statusLines.length ? Number(statusLines[statusLines.length - 1]) : 0;
  if (status !== expectedStatus) failures.push(`exit status ${status}, expected ${expectedStatus}`);
  const lines = prog.text.split('\n');
  const wantsOutput = lines.some((l) => /^; expect-stdout(-end)?:/.test(l) || l.startsWith('; expect-empty-stdout'));
  if (wantsOutput) {
    let expected = '';
    for (const l of lines) {
      if (l.startsWith('; expect-stdout: ')) expected += l.slice(17) + '\n';
      else if (l === '; expect-stdout:') expected += '\n';
      else if (l.startsWith('; expect-stdout-end: ')) expected += l.slice(21);
    }
    const trim = (s) => (s.endsWith('\n') ? s.slice(0, -1) : s);
    if (trim(stdout) !== trim(expected))
      failures.push(`standard output differs\n--- expected\n${expected}\n--- actual\n${stdout}`);
  }
  for (const needle of directive(prog.text, 'expect-contains'))
    if (needle && !stdout.includes(needle)) failures.push('output lacks: ' + needle);
  return failures;
}

module.exports = { selected, compare, dropStartupLines };
