// A long two-channel capture for the report's heavy test and benchmark: a 16-bit WAV recording
// at 10 MS/s of a 1 kHz pulse train with 2 µs edges (channel 1) and a 1 kHz sine with a third
// harmonic at -30 dBc (channel 2), with a little noise on both.
//   node long-capture.mjs PATH FRAMES
import { openSync, writeSync, closeSync } from "node:fs";

export function writeLongCapture(path, frames) {
  const rate = 10000000;
  const header = Buffer.alloc(44);
  const bytes = frames * 4;
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + bytes, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);  // integer samples
  header.writeUInt16LE(2, 22);  // channels
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(bytes, 40);
  const file = openSync(path, "w");
  writeSync(file, header);
  const chunk = 1 << 16;
  let seed = 12345;
  const noise = () => { seed = (seed * 1103515245 + 12345) >>> 0; return (seed / 4294967296 - 0.5) * 200; };
  for (let first = 0; first < frames; first += chunk) {
    const count = Math.min(chunk, frames - first);
    const data = Buffer.alloc(count * 4);
    for (let j = 0; j < count; j++) {
      const i = first + j;
      const phase = (i % 10000) / 10000;  // 1 kHz at 10 MS/s
      const edge = 20 / 10000;            // 2 µs of the period
      let pulse = phase < 0.5 ? 1 : -1;
      if (phase < edge) pulse = -1 + 2 * phase / edge;
      else if (phase >= 0.5 && phase < 0.5 + edge) pulse = 1 - 2 * (phase - 0.5) / edge;
      const angle = 2 * Math.PI * phase;
      const sine = Math.sin(angle) + 0.0316 * Math.sin(3 * angle);
      data.writeInt16LE(Math.round(20000 * pulse + noise()), 4 * j);
      data.writeInt16LE(Math.round(20000 * sine + noise()), 4 * j + 2);
    }
    writeSync(file, data);
  }
  closeSync(file);
}

if (process.argv[1] && process.argv[1].endsWith("long-capture.mjs")) {
  writeLongCapture(process.argv[2], Number(process.argv[3]));
}
