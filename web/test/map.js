// Reads a MAP graphic file: "map\x1a\r\n\0" and a version byte, width and
// height (16-bit), code (32-bit), a 32-byte description, the palette (768
// bytes of 6-bit components), 576 bytes of colour ranges, the control-point
// count (16-bit) and its points (4 bytes each), then the pixels.
'use strict';

function readMap(buf) {
  if (buf.length < 1394 || buf.toString('latin1', 0, 3) !== 'map') throw new Error('not a MAP file');
  const width = buf.readUInt16LE(8), height = buf.readUInt16LE(10);
  const palette = buf.subarray(48, 48 + 768);
  const points = buf.readUInt16LE(1392);
  const start = 1394 + 4 * points;
  const pixels = buf.subarray(start, start + width * height);
  if (pixels.length !== width * height) throw new Error('MAP file cut short');
  return { width, height, palette, pixels };
}

module.exports = { readMap };
