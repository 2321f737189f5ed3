// What the jitter panes cost the interactive report of a long clock: a generated clock of
// PERIODS periods at 1 GS/s (web/test/timing-captures.mjs; 100 samples and one rising edge a
// period), its report written by scopedsp-measure with and without --jitter, runs alternated,
// and opened in the system's Chromium (headless, through puppeteer-core from web/node_modules).
//   node bench/report-timing-speed.mjs BUILD/bin/scopedsp-measure [PERIODS] [RUNS]
// Prints per run and as medians: the time to write each report, its size, and the time from
// navigation to the first drawn trace (the report's "scopedsp-first-trace" mark, set once the
// channel plots, the spectra and the jitter panes are drawn).
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { findBrowser, startBrowser } from "../web/test/browser.mjs";
import { writeClock } from "../web/test/timing-captures.mjs";

const [tool, periodsText = "100000", runsText = "3"] = process.argv.slice(2);
const periods = Number(periodsText);
const runs = Number(runsText);
const executable = findBrowser();
if (!tool || !executable) {
  console.log("usage: node bench/report-timing-speed.mjs PROGRAM [PERIODS] [RUNS] (needs /usr/bin/chromium)");
  process.exit(2);
}
const median = values => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = start => Number(process.hrtime.bigint() - start) / 1e9;

const folder = mkdtempSync(join(tmpdir(), "scopedsp-report-timing-"));
const capture = writeClock(folder, periods);
const kinds = { plain: [], jitter: ["--jitter"] };
const written = { plain: [], jitter: [] };
const firstTrace = { plain: [], jitter: [] };
const { browser, close } = await startBrowser(executable);
try {
  for (let r = 0; r < runs; r++) {
    for (const [kind, words] of Object.entries(kinds)) {
      const start = process.hrtime.bigint();
      execFileSync(tool, [...words, "--html", join(folder, kind), capture]);
      written[kind].push(seconds(start));
      const page = await browser.newPage();
      await page.goto(pathToFileURL(join(folder, kind, "jittered-clock.wav.html")).href, { waitUntil: "load", timeout: 300000 });
      await page.waitForFunction(() => window.scopedspReport !== undefined, { timeout: 300000 });
      firstTrace[kind].push(await page.evaluate(() => performance.getEntriesByName("scopedsp-first-trace")[0].startTime));
      await page.close();
      console.log(`run ${r + 1} ${kind}: written in ${written[kind][r].toFixed(2)} s, first trace ${firstTrace[kind][r].toFixed(0)} ms`);
    }
  }
} finally {
  await close();
}
for (const kind of Object.keys(kinds)) {
  const size = statSync(join(folder, kind, "jittered-clock.wav.html")).size;
  console.log(`${kind}: written in ${median(written[kind]).toFixed(2)} s (median), ${(size / 1e6).toFixed(1)} MB, ` +
              `first trace ${median(firstTrace[kind]).toFixed(0)} ms (median)`);
}
rmSync(folder, { recursive: true, force: true });
