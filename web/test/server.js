// A static file server on 127.0.0.1 for the tests: the browser build's
// folder at /, and folders mounted for single cases at /m/N/.
'use strict';

const http = require('http');
const fs = require('fs');
const path = require('path');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };

function serve(rootDir, port = 0) {
  const mounts = [];
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    let base = rootDir, rel = url;
    const m = /^\/m\/(\d+)\/(.*)$/.exec(url);
    if (m) {
      base = mounts[Number(m[1])];
      rel = m[2];
    }
    const file = base ? path.resolve(base, '.' + path.posix.normalize('/' + rel)) : null;
    if (!file || !file.startsWith(path.resolve(base) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        mount: (dir) => {
          mounts.push(dir);
          return `m/${mounts.length - 1}/`;
        },
        close: () => server.close(),
      });
    });
  });
}

module.exports = { serve };
