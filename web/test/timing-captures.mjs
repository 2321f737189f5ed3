// Small generated captures for the report's jitter and eye panes, written as 16-bit mono WAV
// files (full scale 20000 of 32767), the same bytes on every run:
//   clock: a 10 MHz square wave sampled at 1 GS/s with 2 ns linear edges, whose edges move by
//          Gaussian random jitter (10 ps rms) and a sinusoid of 30 ps at 10 MHz / 37.25;
//   prbs7: PRBS7 NRZ data (x^7 + x^6 + 1) at 100 Mb/s sampled at 2 GS/s (20 samples per UI),
//          through a first-order low-pass of time constant 0.2 UI, Gaussian noise of 2 % of
//          the amplitude added.
//   node timing-captures.mjs DIR
import { writeFileSync } from "node:fs";
import { join } from "node:path";

// A deterministic source of standard normal numbers (a 32-bit LCG and Box-Muller).
function normals(seed) {
  let state = seed >>> 0;
  const uniform = () => { state = (Math.imul(state, 1664525) + 1013904223) >>> 0; return (state + 0.5) / 4294967296; };
  return () => Math.sqrt(-2 * Math.log(uniform())) * Math.cos(2 * Math.PI * uniform());
}

function writeWav(path, rate, values) {
  const header = Buffer.alloc(44);
  const bytes = values.length * 2;
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + bytes, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);  // integer samples
  header.writeUInt16LE(1, 22);  // one channel
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(bytes, 40);
  const data = Buffer.alloc(bytes);
  values.forEach((v, i) => data.writeInt16LE(Math.round(20000 * Math.max(-1.5, Math.min(1.5, v))), 2 * i));

  writeFileSync(path, Buffer.concat([header, data]));
}

export const CLOCK = { rate: 1e9, frequency: 10e6, periods: 3000, rj: 10e-12, pj: 30e-12, pjFrequency: 10e6 / 37.25 };

// The clock's path (periods of it, CLOCK.periods by default); each period has a rising edge.
export function writeClock(directory, periods = CLOCK.periods) {
  const { rate, frequency, rj, pj, pjFrequency } = CLOCK;
  const period = 1 / frequency;
  const ramp = 2e-9;
  const gauss = normals(2024);
  const edges = [];
  for (let k = 0; k < periods; k++) {
    for (const [offset, rising] of [[0.25, true], [0.75, false]]) {
      const ideal = (k + offset) * period;
      edges.push({ time: ideal + rj * gauss() + pj * Math.sin(2 * Math.PI * pjFrequency * ideal), rising });
    }
  }
  const values = new Float64Array(Math.round(periods * period * rate));
  let p = 0;
  for (let i = 0; i < values.length; i++) {
    const t = i / rate;
    while (p < edges.length && edges[p].time + ramp / 2 <= t) p++;
    if (p === edges.length) { values[i] = edges[p - 1].rising ? 1 : -1; continue; }
    const edge = edges[p];
    const x = (t - edge.time) / ramp + 0.5;
    values[i] = x > 0 ? (edge.rising ? -1 + 2 * x : 1 - 2 * x) : (edge.rising ? -1 : 1);
  }
  const path = join(directory, "jittered-clock.wav");
  writeWav(path, rate, values);
  return path;
}

export const PRBS = { rate: 2e9, bitRate: 100e6, bits: 127 * 24, tau: 0.2, noise: 0.02 };

export function writePrbs7(directory, name = "prbs7-nrz.wav") {
  const { rate, bitRate, bits, tau, noise } = PRBS;
  const perBit = Math.round(rate / bitRate);
  const gauss = normals(77);
  let register = 0x7f;
  const pole = Math.exp(-1 / (tau * perBit));
  const values = [];
  let y = -1;
  for (let b = 0; b < bits; b++) {
    const bit = ((register >> 6) ^ (register >> 5)) & 1;
    register = ((register << 1) | bit) & 0x7f;
    const x = bit ? 1 : -1;
    for (let s = 0; s < perBit; s++) {
      y = x + (y - x) * pole;
      values.push(y + 2 * noise * gauss());
    }
  }
  const path = join(directory, name);
  writeWav(path, rate, values);
  return path;
}

if (process.argv[1] && process.argv[1].endsWith("timing-captures.mjs")) {
  console.log(writeClock(process.argv[2]), writePrbs7(process.argv[2]));
}
