#!/usr/bin/env node
// Serves the browser build on 127.0.0.1 and prints the page's address:
//   node web/serve.js BUILD_WEB [PORT] [GAME [FILES]]
// FILES: the game's data files in BUILD_WEB, separated by commas.
'use strict';

const { serve } = require('./test/server');

const [dir, port, game, files] = process.argv.slice(2);
if (!dir) {
  console.error('usage: serve.js BUILD_WEB [PORT] [GAME [FILES]]');
  process.exit(2);
}
serve(dir, Number(port || 0)).then((s) => {
  console.log('qora in the browser: ' + s.url + 'qora.html' + (game ? '?game=' + encodeURIComponent(game) : '') +
    (game && files ? '&files=' + encodeURIComponent(files) : ''));
  console.log('(Control+C ends the server)');
});
