// How fast the interactive report of a long capture opens and zooms, and how large it is, side
// by side with the SVG picture of the same file: a generated 10,000,000-sample two-channel
// capture (web/test/long-capture.mjs), both written by scopedsp-measure and both opened in the
// system's Chromium (headless, through puppeteer-core from web/node_modules).
//   node bench/report-speed.mjs BUILD/bin/scopedsp-measure [FRAMES] [RUNS]
// Prints, per run and as medians: the time to write each output, its size (bytes per sample
// and channel), the time from navigation to the first drawn trace, and the time of each zoom
// (from the request to the next frame drawn). Goals: first trace under 1.5 s, each zoom under
// 100 ms, at most 8 bytes per sample and channel.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { findBrowser, startBrowser } from "../web/test/browser.mjs";
import { writeLongCapture } from "../web/test/long-capture.mjs";

const [tool, framesText = "10000000", runsText = "3"] = process.argv.slice(2);
const frames = Number(framesText);
const runs = Number(runsText);
const executable = findBrowser();
if (!tool || !executable) {
  console.log("usage: node bench/report-speed.mjs PROGRAM [FRAMES] [RUNS] (needs /usr/bin/chromium)");
  process.exit(2);
}
const median = values => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = start => Number(process.hrtime.bigint() - start) / 1e9;

const folder = mkdtempSync(join(tmpdir(), "scopedsp-report-speed-"));
const capture = join(folder, "long.wav");
writeLongCapture(capture, frames);
const timed = args => { const start = process.hrtime.bigint(); execFileSync(tool, args); return seconds(start); };
const writeSvg = [];
const writeHtml = [];
for (let r = 0; r < runs; r++) {
  writeSvg.push(timed(["--svg", join(folder, "svg"), capture]));
  writeHtml.push(timed(["--html", join(folder, "html"), capture]));
}
const html = join(folder, "html", "long.wav.html");
const svg = join(folder, "svg", "long.wav.svg");
const sampleChannels = 2 * frames;

const { browser, close } = await startBrowser(executable);
const firstTrace = [];
const svgLoad = [];
const zooms = [];
try {
  for (let r = 0; r < runs; r++) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(html).href, { waitUntil: "load", timeout: 120000 });
    await page.waitForFunction(() => window.scopedspReport !== undefined, { timeout: 60000 });
    // Milliseconds from the navigation's start to the mark set once every trace is drawn.
    firstTrace.push(await page.evaluate(() => performance.getEntriesByName("scopedsp-first-trace")[0].startTime));
    // Zooms from the whole record down to single samples and back, each timed to the next frame.
    zooms.push(...await page.evaluate(async () => {
      const report = window.scopedspReport;
      const [t0, t1] = report.full;
      const times = [];
      for (const fraction of [1 / 4, 1 / 16, 1 / 64, 1 / 256, 1 / 1024, 1 / 4096, 1 / 16384, 1 / 65536, 1 / 2, 1]) {
        const middle = t0 + (t1 - t0) * 0.37;
        const half = (t1 - t0) * fraction / 2;
        const start = performance.now();
        report.setView(middle - half, middle + half);
        await new Promise(resolve => requestAnimationFrame(() => resolve()));
        times.push(performance.now() - start);
      }
      return times;
    }));
    await page.close();
    const picture = await browser.newPage();
    await picture.goto(pathToFileURL(svg).href, { waitUntil: "load" });
    svgLoad.push(await picture.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd));
    await picture.close();
  }
} finally {
  await close();
}
const htmlBytes = statSync(html).size;
const svgBytes = statSync(svg).size;
console.log(`capture: ${frames} samples x 2 channels (${(statSync(capture).size / 1e6).toFixed(1)} MB WAV), ${runs} runs`);
console.log(`write --html: median ${median(writeHtml).toFixed(2)} s   [${writeHtml.map(t => t.toFixed(2)).join(", ")}]`);
console.log(`write --svg:  median ${median(writeSvg).toFixed(2)} s   [${writeSvg.map(t => t.toFixed(2)).join(", ")}]`);
console.log(`report size:  ${(htmlBytes / 1e6).toFixed(1)} MB, ${(htmlBytes / sampleChannels).toFixed(2)} bytes per sample and channel (goal <= 8)`);
console.log(`svg size:     ${(svgBytes / 1e3).toFixed(1)} kB`);
console.log(`report, navigation to first trace: median ${median(firstTrace).toFixed(0)} ms   [${firstTrace.map(t => t.toFixed(0)).join(", ")}] (goal < 1500)`);
console.log(`svg, navigation to load:           median ${median(svgLoad).toFixed(0)} ms   [${svgLoad.map(t => t.toFixed(0)).join(", ")}]`);
const fractions = ["1/4", "1/16", "1/64", "1/256", "1/1024", "1/4096", "1/16384", "1/65536", "1/2", "1"];
console.log("zoom to next frame, per view (fraction of the record: ms in each run):");
fractions.forEach((f, i) => console.log(`  ${f.padEnd(8)} ${Array.from({ length: runs }, (_, r) => zooms[r * fractions.length + i].toFixed(1)).join(", ")}`));
console.log(`zoom to next frame: median ${median(zooms).toFixed(1)} ms, slowest ${Math.max(...zooms).toFixed(1)} ms of ${zooms.length} (goal < 100)`);
rmSync(folder, { recursive: true, force: true });
