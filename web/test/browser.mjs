// Starting the system's Chromium for the report's tests and benchmark: headless, no GPU, no
// network of its own, a fresh profile, and --no-sandbox only when running as root.
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

const CANDIDATES = ["/usr/bin/chromium", "/usr/bin/chromium-browser"];

// The browser's path, or null when none is installed (SCOPEDSP_BROWSER names another).
export function findBrowser() {
  const named = process.env.SCOPEDSP_BROWSER;
  if (named) return existsSync(named) ? named : null;
  return CANDIDATES.find(path => existsSync(path)) || null;
}

export async function startBrowser(executablePath) {
  const profile = mkdtempSync(join(tmpdir(), "scopedsp-browser-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath, headless: true, pipe: true, args,
                                           userDataDir: profile, defaultViewport: { width: 1300, height: 900 } });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
