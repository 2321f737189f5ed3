// The jitter and eye panes of the --html report in the system's Chromium, on generated
// captures (timing-captures.mjs): a jittered clock with --jitter, and PRBS7 NRZ data with
// --jitter --bit-rate auto --eye, with the built-in mask and with a wide one the data run
// into. For each: no console error or failed request; every pane is there and its canvas has
// pixels of what it draws; the TIE histogram's counts add up to the edges of the --json output;
// the fit drawn is the table's RJ/DJ/TJ; the eye heat map shows as many bins as the analysis
// filled; the hits are marked, as many as the table's mask_hits (at most 2000); the mask goes
// away with its checkbox; dragging across a timing chart zooms it and not the channel plots.
// Writes a screenshot of each report (PNG) into the output folder.
//   node timing-test.mjs --tool PROGRAM --out DIR
// Exit status 0: all passed; 1: a check failed; 77: no browser to run them in.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { basename, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { findBrowser, startBrowser } from "./browser.mjs";
import { CLOCK, writeClock, writePrbs7 } from "./timing-captures.mjs";

const argv = process.argv.slice(2);
const option = name => { const i = argv.indexOf(name); return i < 0 ? null : argv.splice(i, 2)[1]; };
const tool = option("--tool");
const out = resolve(option("--out") || "timing-test-output");
const executable = findBrowser();
if (!executable) {
  console.log("no browser found (/usr/bin/chromium): the report's browser tests are skipped");
  process.exit(77);
}

const failures = [];
function check(condition, what) {
  if (!condition) failures.push(what);
  return condition;
}

// Pixels of canvas (a timing pane's uPlot, or its eye image when `image`) matching `match`.
async function pixels(page, paneIndex, match, image = false) {
  return page.evaluate((paneIndex, match, image) => {
    const pane = window.scopedspReport.timing[paneIndex];
    const canvas = image ? pane.image : pane.uplot.ctx.canvas;
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    const target = match.colour ? [1, 3, 5].map(i => parseInt(match.colour.substr(i, 2), 16)) : null;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
      if (match.opaque) count += a > 0 ? 1 : 0;
      else if (match.saturated) count += a > 200 && Math.max(r, g, b) - Math.min(r, g, b) > 60 ? 1 : 0;
      else count += a > 200 && Math.abs(r - target[0]) + Math.abs(g - target[1]) + Math.abs(b - target[2]) < 60 ? 1 : 0;
    }
    return count;
  }, paneIndex, match, image);
}

async function testReport(browser, capture, words, kinds) {
  const name = basename(capture);
  const folder = join(out, "html");
  const output = execFileSync(tool, ["--json", ...words, "--html", folder, capture], { maxBuffer: 1 << 28 });
  const file = JSON.parse(output.toString()).files[0];
  const m = file.channels[0].measurements;
  const page = await browser.newPage();
  const problems = [];
  page.on("console", message => { if (message.type() === "error") problems.push("console: " + message.text()); });
  page.on("pageerror", error => problems.push("page error: " + error.message));
  page.on("requestfailed", request => problems.push("failed request: " + request.url().slice(0, 80)));
  await page.goto(pathToFileURL(join(folder, name + ".html")).href, { waitUntil: "load", timeout: 120000 });
  await page.waitForFunction(() => window.scopedspReport !== undefined, { timeout: 60000 });

  const panes = await page.evaluate(() => window.scopedspReport.timing.map(p => ({
    kind: p.kind, channel: p.channel, colour: p.colour, nonzeroBins: p.nonzeroBins,
    counts: p.counts ? Array.from(p.counts) : null, total: p.total })));
  check(JSON.stringify(panes.map(p => p.kind)) === JSON.stringify(kinds),
        `${name}: panes ${panes.map(p => p.kind)}, expected ${kinds}`);
  const config = await page.evaluate(() => window.scopedspReport.channels[0].timing);

  for (let i = 0; i < panes.length; i++) {
    const p = panes[i];
    if (p.kind === "eye") {
      const shown = await pixels(page, i, { opaque: true }, true);
      check(shown === p.nonzeroBins && shown > 0, `${name}: the eye image shows ${shown} bins, the analysis filled ${p.nonzeroBins}`);
      check(await pixels(page, i, { saturated: true }) > 1000, `${name}: the eye's canvas shows no heat map`);
      const mask = await pixels(page, i, { colour: "#e00000" });
      check(mask > 50, `${name}: the mask is not drawn (${mask} pixels)`);
      await page.click(`#timing-0 .timing-pane[data-kind="eye"] input[type="checkbox"]`);
      check(await pixels(page, i, { colour: "#e00000" }) === 0, `${name}: the mask is still drawn when hidden`);
      await page.click(`#timing-0 .timing-pane[data-kind="eye"] input[type="checkbox"]`);
    } else {
      const drawn = await pixels(page, i, { colour: p.colour });
      check(drawn > 20, `${name}: the ${p.kind} pane shows ${drawn} pixels of its colour ${p.colour}`);
    }
    if (p.kind === "histogram") {
      const sum = p.counts.reduce((a, b) => a + b, 0);
      check(sum === m.tie_rms.count && p.total === m.tie_rms.count,
            `${name}: the TIE histogram holds ${sum} (total ${p.total}), the table ${m.tie_rms.count} edges`);
    }
  }
  // The fit drawn is the table's.
  if (check(config.fit !== null, `${name}: no dual-Dirac fit: ${config.fitReason}`)) {
    check(config.fit.rj === m.rj_rms.value && config.fit.dj === m.dj_dd.value && config.fit.tj === m.tj.value,
          `${name}: fit ${config.fit.rj} ${config.fit.dj} ${config.fit.tj}, table ${m.rj_rms.value} ${m.dj_dd.value} ${m.tj.value}`);
    const left = await pixels(page, kinds.indexOf("histogram"), { colour: "#d00000" });
    const right = await pixels(page, kinds.indexOf("histogram"), { colour: "#008000" });
    check(left > 20 && right > 20, `${name}: the fitted tails are not drawn (${left}, ${right} pixels)`);
  }
  if (config.eye) {
    const stored = await page.evaluate(() => {
      const e = window.scopedspReport.channels[0].timing.eye;
      const counts = new Uint32Array(scopedspFormat.base64Bytes(e.counts));
      return [counts.length, counts.reduce((a, b) => a + (b !== 0 ? 1 : 0), 0)];
    });
    check(stored[0] === config.eye.timeBins * config.eye.levelBins && stored[1] === config.eye.nonzeroBins,
          `${name}: ${stored[1]} nonzero of ${stored[0]} stored bins, ${config.eye.nonzeroBins} stated`);
    // The first 2000 hits are marked, as crosses of their colour.
    const hits = await page.evaluate(() =>
      new Float32Array(scopedspFormat.base64Bytes(window.scopedspReport.channels[0].timing.eye.hits)).length / 2);
    check(hits === Math.min(m.mask_hits.value, 2000), `${name}: ${hits} hits marked of ${m.mask_hits.value}`);
    const crosses = await pixels(page, kinds.indexOf("eye"), { colour: "#ff00ff" });
    check(hits > 0 ? crosses > 0 : crosses === 0, `${name}: ${crosses} pixels mark ${hits} hits`);
  }

  // Dragging across the TIE chart zooms its own x axis; the channel plots keep their view.
  const tieIndex = kinds.indexOf("tie");
  const over = await page.$(`#timing-0 .timing-pane[data-kind="tie"] .u-over`);
  await over.evaluate(element => element.scrollIntoView({ block: "center" }));
  const box = await over.boundingBox();
  const before = await page.evaluate(() => window.scopedspReport.view());
  const range = () => page.evaluate(i => { const s = window.scopedspReport.timing[i].uplot.scales.x; return [s.min, s.max]; }, tieIndex);
  const whole = await range();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + 0.3 * box.width, y);
  await page.mouse.down();
  for (let step = 1; step <= 8; step++) await page.mouse.move(box.x + (0.3 + 0.3 * step / 8) * box.width, y);
  await page.mouse.up();
  const zoomed = await range();
  const expected = whole[0] + 0.3 * (whole[1] - whole[0]);
  const pixel = (whole[1] - whole[0]) / box.width;
  check(Math.abs(zoomed[0] - expected) <= 2 * pixel && Math.abs(zoomed[1] - zoomed[0] - 0.3 * (whole[1] - whole[0])) <= 2 * pixel,
        `${name}: the drag over 30 % .. 60 % of the TIE chart gave ${zoomed} of ${whole}`);
  check(JSON.stringify(await page.evaluate(() => window.scopedspReport.view())) === JSON.stringify(before),
        `${name}: zooming the TIE chart moved the channel plots`);

  await page.screenshot({ path: join(out, name + ".png"), fullPage: true });
  for (const problem of problems) check(false, `${name}: ${problem}`);
  await page.close();
  return config;
}

mkdirSync(out, { recursive: true });
const clock = writeClock(out);
const prbs = writePrbs7(out);
const { browser, close } = await startBrowser(executable);
try {
  const before = failures.length;
  const clockConfig = await testReport(browser, clock, ["--jitter"], ["tie", "histogram", "jitter-spectrum"]);
  // The clock's sinusoidal jitter is the spectrum's largest line, at its frequency within a bin.
  const line = clockConfig.spectrum ? clockConfig.spectrum.lines[0] : null;
  check(line && Math.abs(line.frequency - CLOCK.pjFrequency) <= clockConfig.spectrum.binWidth &&
        Math.abs(line.amplitude - CLOCK.pj) <= 0.15 * CLOCK.pj,
        `clock: the largest jitter line ${JSON.stringify(line)}, the sinusoid is ${CLOCK.pj} s at ${CLOCK.pjFrequency} Hz`);
  console.log(`${failures.length === before ? "ok  " : "FAIL"} ${basename(clock)}`);
  const middle = failures.length;
  await testReport(browser, prbs, ["--jitter", "--bit-rate", "auto", "--eye"],
                   ["tie", "histogram", "jitter-spectrum", "eye", "bathtub"]);
  console.log(`${failures.length === middle ? "ok  " : "FAIL"} ${basename(prbs)}`);
  // A mask over most of the unit interval, which the slow edges run into.
  const wide = join(out, "wide-mask.json");
  writeFileSync(wide, "[[[0.1, 0.1], [0.9, 0.1], [0.9, 0.9], [0.1, 0.9]]]");
  const hit = writePrbs7(out, "prbs7-nrz-wide-mask.wav");
  const last = failures.length;
  const hitConfig = await testReport(browser, hit, ["--jitter", "--bit-rate", "auto", "--eye", "--mask", wide],
                                     ["tie", "histogram", "jitter-spectrum", "eye", "bathtub"]);
  check(hitConfig.eye && hitConfig.eye.mask.length === 1 && hitConfig.eye.mask[0][2][0] === 0.9,
        `wide mask: the report draws ${JSON.stringify(hitConfig.eye && hitConfig.eye.mask)}`);
  console.log(`${failures.length === last ? "ok  " : "FAIL"} ${basename(hit)}`);
} finally {
  await close();
}
for (const failure of failures) console.log("  " + failure);
console.log(`screenshots in ${out}`);
process.exit(failures.length ? 1 : 0);
