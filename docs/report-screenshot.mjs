// Takes the screenshot of an interactive report that docs/looking-at-a-capture.md shows: the
// report opened in the system's Chromium, zoomed by a drag onto the second and third edges of
// the first channel, with both cursors placed, the top of the page captured.
//   node docs/report-screenshot.mjs REPORT.html OUT.png
import { pathToFileURL } from "node:url";
import { resolve } from "node:path";
import { findBrowser, startBrowser } from "../web/test/browser.mjs";

const [report, out] = process.argv.slice(2);
const executable = findBrowser();
if (!report || !out || !executable) {
  console.error("usage: node docs/report-screenshot.mjs REPORT.html OUT.png (needs /usr/bin/chromium)");
  process.exit(2);
}
const { browser, close } = await startBrowser(executable);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 1000 });
  await page.goto(pathToFileURL(resolve(report)).href, { waitUntil: "load" });
  await page.waitForFunction(() => window.scopedspReport !== undefined);
  const box = await (await page.$("#channel-0 .u-over")).boundingBox();
  const y = box.y + box.height / 2;
  // The record is 2 ms long: drag over 0.04 .. 0.16 of it (two edges), then place the cursors
  // on the two edges' middles.
  await page.mouse.move(box.x + 0.04 * box.width, y);
  await page.mouse.down();
  await page.mouse.move(box.x + 0.10 * box.width, y, { steps: 4 });
  await page.mouse.move(box.x + 0.16 * box.width, y, { steps: 4 });
  await page.mouse.up();
  const edges = await page.evaluate(() => {
    const report = window.scopedspReport;
    const t = report.channels[0].transitions.mesial;
    const [t0, t1] = report.view();
    return t.filter(time => time > t0 && time < t1).slice(0, 2)
      .map(time => report.plots[0].uplot.valToPos(time, "x"));
  });
  for (const x of edges) await page.mouse.click(box.x + x, y);
  await page.screenshot({ path: out, clip: { x: 0, y: 0, width: 1200, height: 1000 } });
} finally {
  await close();
}
