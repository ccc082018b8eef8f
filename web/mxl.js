// A compressed MusicXML score (.mxl) unpacked in the page: the zip's
// directory is read here and the score's entry inflated by the browser's
// own DecompressionStream, so that the core, built without zlib, reads the
// score as the command line reads an uncompressed one.
"use strict";

const MXL_LARGEST_SCORE = 16 * 1024 * 1024;

function littleEndian(bytes, offset, size) {
  let value = 0;
  for (let k = size - 1; k >= 0; --k) {
    value = value * 256 + bytes[offset + k];
  }
  return value;
}

function zipEntries(bytes) {
  const lowest = Math.max(0, bytes.length - 22 - 65535);
  let end = -1;
  for (let k = bytes.length - 22; k >= lowest; --k) {
    if (littleEndian(bytes, k, 4) === 0x06054b50) {
      end = k;
      break;
    }
  }
  if (end < 0) {
    throw new Error("no zip directory");
  }
  const count = littleEndian(bytes, end + 10, 2);
  let at = littleEndian(bytes, end + 16, 4);
  const entries = [];
  for (let k = 0; k < count; ++k) {
    if (at + 46 > bytes.length || littleEndian(bytes, at, 4) !== 0x02014b50) {
      throw new Error("a broken zip directory");
    }
    const nameLength = littleEndian(bytes, at + 28, 2);
    entries.push({
      method: littleEndian(bytes, at + 10, 2),
      compressedSize: littleEndian(bytes, at + 20, 4),
      size: littleEndian(bytes, at + 24, 4),
      offset: littleEndian(bytes, at + 42, 4),
      name: new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength)),
    });
    at += 46 + nameLength + littleEndian(bytes, at + 30, 2) + littleEndian(bytes, at + 32, 2);
  }
  return entries;
}

async function inflated(data) {
  const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  const reader = stream.getReader();
  const pieces = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    size += value.length;
    if (size > MXL_LARGEST_SCORE) {
      reader.cancel();
      throw new Error("the score is too large");
    }
    pieces.push(value);
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

async function entryBytes(bytes, entry) {
  const at = entry.offset;
  if (at + 30 > bytes.length || littleEndian(bytes, at, 4) !== 0x04034b50) {
    throw new Error("an entry outside the zip");
  }
  const start = at + 30 + littleEndian(bytes, at + 26, 2) + littleEndian(bytes, at + 28, 2);
  const data = bytes.subarray(start, start + entry.compressedSize);
  if (data.length !== entry.compressedSize) {
    throw new Error("an entry outside the zip");
  }
  if (entry.method === 0) {
    return data;
  }
  if (entry.method === 8) {
    return inflated(data);
  }
  throw new Error("an entry compressed in an unknown way");
}

// The score named by the container's first rootfile, read as XML data that
// fetches and expands nothing.
async function mxlScore(bytes) {
  const entries = zipEntries(bytes);
  const container = entries.find((entry) => entry.name === "META-INF/container.xml");
  if (!container) {
    throw new Error("no META-INF/container.xml");
  }
  const text = new TextDecoder().decode(await entryBytes(bytes, container));
  const rootfile = new DOMParser().parseFromString(text, "application/xml").querySelector("rootfile");
  const path = rootfile ? rootfile.getAttribute("full-path") : null;
  const score = entries.find((entry) => entry.name === path);
  if (!score) {
    throw new Error("no score in the container");
  }
  return entryBytes(bytes, score);
}
