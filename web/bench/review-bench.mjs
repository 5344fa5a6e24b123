// The time a game review takes in Chromium and how smooth the page stays
// meanwhile (a benchmark, not a test): the 40-move game of
// tests/data/web/review-40moves.pgn is loaded through the PGN box and
// reviewed with the page's own settings; every animation frame's gap is
// recorded in the page, and so are the main thread's long tasks.
// Needs scripts/build-web.sh.
//   node bench/review-bench.mjs [pgn-file]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser } from '../test/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pgnFile = process.argv[2] || path.resolve(here, '../../tests/data/web/review-40moves.pgn');
const pgn = fs.readFileSync(pgnFile, 'utf8');

const server = await startServer();
const { browser, close } = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => window.tavik && !window.tavik.app.busy);
  await page.$eval('#pgn-text', (el, text) => { el.value = text; }, pgn);
  await page.click('#pgn-import');
  const plies = await page.waitForFunction(() => window.tavik.app.game.plies.length).then((h) => h.jsonValue());
  await page.evaluate(() => {
    window.frames_ = { max: 0, count: 0, last: 0, long: [] };
    const tick = (t) => {
      const f = window.frames_;
      if (f.last) { f.max = Math.max(f.max, t - f.last); f.count++; }
      f.last = t;
      if (!f.stop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.frames_.long.push(e.duration); }).observe({ entryTypes: ['longtask'] });
  });
  const t0 = Date.now();
  await page.click('#review');
  await page.waitForFunction(() => document.querySelector('#review-summary table') && !window.tavik.app.reviewing, { timeout: 600000, polling: 200 });
  const seconds = (Date.now() - t0) / 1000;
  const frames = await page.evaluate(() => { window.frames_.stop = true; return window.frames_; });
  const summary = await page.$eval('#review-summary', (el) => el.innerText.replace(/\s+/g, ' '));
  console.log(`review of ${plies} plies (${Math.ceil(plies / 2)} moves): ${seconds.toFixed(1)} s`);
  console.log(`frames: ${frames.count}, longest gap ${frames.max.toFixed(1)} ms; long tasks (> 50 ms): ${frames.long.length}${frames.long.length ? `, longest ${Math.max(...frames.long).toFixed(0)} ms` : ''}`);
  console.log(`summary: ${summary}`);
} finally {
  await close();
  await server.close();
}
