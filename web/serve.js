#!/usr/bin/env node
// Serves the browser build on 127.0.0.1 and prints the page's address:
//   node web/serve.js BUILD_WEB [PORT [GAME [FILE...]]]
// GAME and the FILEs are paths below BUILD_WEB.
'use strict';

const { serve } = require('./test/server');

const [dir, port, game, ...files] = process.argv.slice(2);
if (!dir) {
  console.error('usage: serve.js BUILD_WEB [PORT [GAME [FILE...]]]');
  process.exit(2);
}
serve(dir, Number(port || 0)).then((s) => {
  let query = '';
  if (game) query = '?game=' + encodeURI(game) + (files.length ? '&files=' + files.map(encodeURI).join(',') : '');
  console.log('qora in the browser: ' + s.url + 'qora.html' + query);
  console.log('(Control+C ends the server)');
});
