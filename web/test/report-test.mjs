// Opens the --html report of each capture given in the system's Chromium and checks it as a
// user would see it: no console error or failed request; every channel's canvas has pixels of
// its trace colour; the measurement table equals the --json output value for value; a drag
// over a known interval zooms to it within one pixel; the cursors' delta equals the distance
// placed within one pixel's time; hiding a channel removes its trace. Writes a screenshot of
// each report (PNG) into the output folder.
//   node report-test.mjs --tool PROGRAM --out DIR [--long FRAMES] CAPTURE...
// Exit status 0: all passed; 1: a check failed; 77: no browser to run them in.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync } from "node:fs";
import { basename, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { findBrowser, startBrowser } from "./browser.mjs";
import { writeLongCapture } from "./long-capture.mjs";

const argv = process.argv.slice(2);
const option = name => { const i = argv.indexOf(name); return i < 0 ? null : argv.splice(i, 2)[1]; };
const tool = option("--tool");
const out = resolve(option("--out") || "report-test-output");
// --long FRAMES: a generated capture of that many frames (long-capture.mjs) is tested too.
const long = option("--long");
const captures = argv;
const executable = findBrowser();
if (!executable) {
  console.log("no browser found (/usr/bin/chromium): the report's browser tests are skipped");
  process.exit(77);
}

const failures = [];
let zoomsToOccurrences = 0;
let spectrumLabelsChecked = 0;
let storedAsCodes = 0;
function check(condition, what) {
  if (!condition) failures.push(what);
  return condition;
}

// Pixels of the canvas within 60 (sum of channel differences) of the colour "#rrggbb".
async function colourPixels(page, index, colour) {
  return page.evaluate((index, colour) => {
    const canvas = window.scopedspReport.plots[index].uplot.ctx.canvas;
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    const target = [1, 3, 5].map(i => parseInt(colour.substr(i, 2), 16));
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      const d = Math.abs(data[i] - target[0]) + Math.abs(data[i + 1] - target[1]) + Math.abs(data[i + 2] - target[2]);
      if (d < 60 && data[i + 3] > 200) count++;
    }
    return count;
  }, index, colour);
}

function sameNumber(cellText, expected) {
  if (expected === null || expected === undefined) return cellText === "null";
  return Number(cellText) === expected;
}

function compareTable(rows, file, name) {
  let expectedRows = 0;
  file.channels.forEach((channel, c) => {
    for (const [measurement, m] of Object.entries(channel.measurements)) {
      expectedRows++;
      const row = rows.find(r => r.channel === String(c) && r.measurement === measurement);
      if (!check(row, `${name}: no row for ${channel.name} ${measurement}`)) continue;
      const where = `${name}: ${channel.name} ${measurement}`;
      check(sameNumber(row.value, m.value), `${where}: value ${row.value} != ${m.value}`);
      ["mean", "min", "max", "stddev"].forEach((key, k) =>
        check(sameNumber(row.statistics[k], m[key]), `${where}: ${key} ${row.statistics[k]} != ${m[key]}`));
      check(Number(row.count) === m.count, `${where}: count ${row.count} != ${m.count}`);
      if (m.value === null) check(row.note.includes(m.reason), `${where}: note "${row.note}" lacks "${m.reason}"`);
      for (const warning of [...(m.warnings || []), ...(channel.warnings || [])]) {
        check(row.note.includes(warning), `${where}: note "${row.note}" lacks the warning "${warning}"`);
      }
      if (m.value !== null) {
        const shown = row.shown.match(/^-?[0-9.]+/);
        const digits = shown ? shown[0].replace(/[-.]/g, "").replace(/^0+/, "").length : 0;
        check(digits >= 4 || m.value === 0, `${where}: "${row.shown}" has fewer than 4 significant digits`);
      }
    }
  });
  check(rows.length === expectedRows, `${name}: ${rows.length} rows for ${expectedRows} measurements`);
}

async function testReport(browser, capture) {
  const name = basename(capture);
  const folder = join(out, "html");
  let output;
  try {
    output = execFileSync(tool, ["--json", "--html", folder, capture], { maxBuffer: 1 << 28, stdio: ["ignore", "pipe", "pipe"] });
  } catch (failure) {
    output = failure.stdout;  // status 2: the file could not be read; its entry says why
  }
  const file = JSON.parse(output.toString()).files[0];
  if (file.error) {
    // A capture the reader refuses (the shared folders hold broken files on purpose) has no
    // report; the reader's own tests check those messages.
    console.log(`skip ${name}: ${file.error}`);
    return "skipped";
  }
  const page = await browser.newPage();
  const problems = [];
  page.on("console", message => { if (message.type() === "error") problems.push("console: " + message.text()); });
  page.on("pageerror", error => problems.push("page error: " + error.message));
  page.on("requestfailed", request => problems.push("failed request: " + request.url().slice(0, 80)));
  // The spectrum panes' labels are placed for left-aligned text: record the alignment each is
  // drawn with (the chart's axes leave theirs behind on the canvas).
  await page.evaluateOnNewDocument(() => {
    window.spectrumLabels = [];
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
      if (/^(H\d+ |noise floor)/.test(String(text))) window.spectrumLabels.push(this.textAlign);
      return fillText.call(this, text, ...rest);
    };
  });
  await page.goto(pathToFileURL(join(folder, name + ".html")).href, { waitUntil: "load", timeout: 120000 });
  await page.waitForFunction(() => window.scopedspReport !== undefined, { timeout: 60000 });
  const labelAligns = await page.evaluate(() => window.spectrumLabels);
  check(labelAligns.every(a => a === "left"), `${name}: spectrum labels drawn aligned ${[...new Set(labelAligns)]}`);
  if (labelAligns.length > 0) spectrumLabelsChecked++;

  const colours = file.channels.map((_, c) => c);
  for (const c of colours) {
    const colour = await page.evaluate(c => window.scopedspReport.channels[c].colour, c);
    check(await colourPixels(page, c, colour) > 20, `${name}: channel ${c + 1} shows no pixel of its colour ${colour}`);
  }
  const rows = await page.evaluate(() => Array.from(document.querySelectorAll("#measurements tr[data-measurement]")).map(r => ({
    channel: r.dataset.channel, measurement: r.dataset.measurement, count: r.querySelector(".count").textContent,
    value: r.querySelector(".value").dataset.value, shown: r.querySelector(".value").textContent,
    statistics: Array.from(r.querySelectorAll(".statistic")).map(s => s.dataset.value),
    note: r.querySelector(".note").textContent })));
  compareTable(rows, file, name);

  // The stored samples give the values read: their extremes are the table's maximum and minimum,
  // exactly where the report stores the capture's codes, else within the float32 rounding it
  // states.
  for (let c = 0; c < file.channels.length; c++) {
    const m = file.channels[c].measurements;
    if (!m.maximum || m.maximum.value === null || file.channels[c].samples > 2000000) continue;
    const [low, high, codes, error] = await page.evaluate(c => {
      const report = window.scopedspReport;
      const channel = report.channels[c];
      let low = Infinity;
      let high = -Infinity;
      for (let i = 0; i < channel.count; i++) {
        const v = report.sample(channel, i);
        if (isFinite(v)) { low = Math.min(low, v); high = Math.max(high, v); }
      }
      return [low, high, channel.codes !== undefined, channel.float32Error];
    }, c);
    const tolerance = codes ? 0 : error;
    check(Math.abs(high - m.maximum.value) <= tolerance && Math.abs(low - m.minimum.value) <= tolerance,
          `${name}: channel ${c + 1}'s stored samples span ${low} .. ${high}, read ${m.minimum.value} .. ${m.maximum.value}` +
          (codes ? " (stored as codes)" : ` (float32, within ${error})`));
    if (codes) storedAsCodes++;
  }

  // Drag over 20 % ... 60 % of the first plot's width.
  const box = await (await page.$("#channel-0 .u-over")).boundingBox();
  const before = await page.evaluate(() => window.scopedspReport.view());
  const pixelTime = (before[1] - before[0]) / box.width;
  const [a, b] = [0.2 * box.width, 0.6 * box.width];
  const wanted = await page.evaluate((a, b) => [a, b].map(px => window.scopedspReport.plots[0].uplot.posToVal(px, "x")), a, b);
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + a, y);
  await page.mouse.down();
  for (let step = 1; step <= 8; step++) await page.mouse.move(box.x + a + (b - a) * step / 8, y);
  await page.mouse.up();
  const zoomed = await page.evaluate(() => window.scopedspReport.view());
  check(Math.abs(zoomed[0] - wanted[0]) <= pixelTime && Math.abs(zoomed[1] - wanted[1]) <= pixelTime,
        `${name}: dragged over ${wanted}, the view is ${zoomed} (one pixel: ${pixelTime})`);
  const uplotRange = await page.evaluate(() => { const s = window.scopedspReport.plots[0].uplot.scales.x; return [s.min, s.max]; });
  check(Math.abs(uplotRange[0] - zoomed[0]) <= pixelTime && Math.abs(uplotRange[1] - zoomed[1]) <= pixelTime,
        `${name}: the plot's x range ${uplotRange} is not the view ${zoomed}`);

  // Two cursors 300 px apart, placed by clicks.
  const zoomPixel = (zoomed[1] - zoomed[0]) / box.width;
  const [c1, c2] = [0.25 * box.width, 0.25 * box.width + 300];
  await page.mouse.click(box.x + c1, y);
  await page.mouse.click(box.x + c2, y);
  const placed = await page.evaluate((c1, c2) => [c1, c2].map(px => window.scopedspReport.plots[0].uplot.posToVal(px, "x")), c1, c2);
  const delta = await page.evaluate(() => Number(document.querySelector("#cursor-table tr:nth-child(2) td:nth-child(4)").dataset.value));
  check(Math.abs(delta - (placed[1] - placed[0])) <= zoomPixel, `${name}: cursor delta ${delta}, placed ${placed[1] - placed[0]}`);
  check(Math.abs(delta - 300 * zoomPixel) <= zoomPixel, `${name}: cursor delta ${delta} for 300 px of ${zoomPixel} s`);

  await page.screenshot({ path: join(out, name + ".png"), fullPage: true });

  // A double click shows the whole record again; hiding a channel takes its trace away.
  await page.mouse.click(box.x + box.width / 2, y, { clickCount: 2 });
  const reset = await page.evaluate(() => [window.scopedspReport.view(), window.scopedspReport.full]);
  check(Math.abs(reset[0][0] - reset[1][0]) < 1e-12 * Math.abs(reset[1][1] - reset[1][0]) + 1e-300 &&
        reset[0][1] === reset[1][1], `${name}: double click gave ${reset[0]}, not ${reset[1]}`);
  const colour = await page.evaluate(() => window.scopedspReport.channels[0].colour);
  await page.click("#show-0");
  check(await colourPixels(page, 0, colour) === 0, `${name}: the hidden channel's trace is still drawn`);
  // A measurement with occurrences lists them when its name is clicked; one of a rise time's
  // zooms the plots onto its edge.
  const rise = rows.find(r => r.measurement === "rise_time" && Number(r.count) > 1);
  if (rise) {
    await page.click(`#measurements tr[data-channel="${rise.channel}"][data-measurement="rise_time"] td.name`);
    const listed = await page.evaluate(() => Array.from(document.querySelectorAll("#occurrences li")).map(li => ({
      value: Number(li.dataset.value), zoomable: li.classList.contains("zoomable") })));
    check(listed.length === Math.min(Number(rise.count), 20000), `${name}: ${listed.length} rise times listed of ${rise.count}`);
    const statistics = file.channels[Number(rise.channel)].measurements.rise_time;
    check(listed.length > 0 && Math.min(...listed.map(l => l.value)) === statistics.min &&
          Math.max(...listed.map(l => l.value)) === statistics.max, `${name}: the listed rise times are not the table's`);
    if (listed.length > 0 && listed[0].zoomable) {
      await page.click("#occurrences li:first-child");
      zoomsToOccurrences++;
      const [edge, view] = await page.evaluate(c => {
        const t = window.scopedspReport.channels[c].transitions;
        const i = t.rising.indexOf(true);
        return [[t.proximal[i], t.distal[i]], window.scopedspReport.view()];
      }, Number(rise.channel));
      check(view[0] <= edge[0] && view[1] >= edge[1] && view[1] - view[0] < 4 * (edge[1] - edge[0]) + 16 * file.channels[Number(rise.channel)].sample_interval,
            `${name}: the first rise time's edge ${edge} is not what the view ${view} shows`);
    }
  }

  for (const problem of problems) check(false, `${name}: ${problem}`);
  await page.close();
}

mkdirSync(out, { recursive: true });
if (long) {
  const path = join(out, `long-${long}.wav`);
  writeLongCapture(path, Number(long));
  captures.push(path);
}
const { browser, close } = await startBrowser(executable);
try {
  for (const capture of captures) {
    const before = failures.length;
    if (await testReport(browser, capture) !== "skipped") {
      console.log(`${failures.length === before ? "ok  " : "FAIL"} ${basename(capture)}`);
    }
  }
} finally {
  await close();
}
for (const failure of failures) console.log("  " + failure);
console.log(`zooms to a listed occurrence checked: ${zoomsToOccurrences}; channels stored as codes: ${storedAsCodes}; reports with spectrum labels checked: ${spectrumLabelsChecked}`);
console.log(`screenshots in ${out}: ${readdirSync(out).filter(f => f.endsWith(".png")).length}`);
process.exit(failures.length ? 1 : 0);
