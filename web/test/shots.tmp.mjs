import fs from 'node:fs';
import { startServer, launchBrowser, clickThroughTabs } from './harness.mjs';
const server = await startServer();
const { browser, close } = await launchBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function open(w, h, url = `${server.url}/index.html`) {
  const p = clickThroughTabs(await browser.newPage());
  await p.setViewport({ width: w, height: h });
  await p.goto(`${server.url}/blank.html`);
  await p.evaluate(() => localStorage.clear());
  await p.goto(url);
  await p.waitForFunction(() => window.tavik && window.tavik.studio.restored, { timeout: 20000 });
  return p;
}
const out = process.argv[2];
// Desktop: a game opened from a PGN, analysed with three lines.
{
  const p = await open(1440, 860);
  if (await p.$eval('#new-game-dialog', (d) => d.open)) await p.click('#new-game-cancel');
  await p.evaluate((t) => window.tavik.studio.importText(t), '[Event "Club night"]\n[White "Ada"]\n[Black "Ben"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 (3... Nf6 4. O-O) 4. Ba4 Nf6 5. O-O Be7 *');
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 10 && !window.tavik.app.busy);
  await p.click('#tab-analyse');
  await p.select('#multipv', '3');
  await sleep(6000);
  await p.screenshot({ path: `${out}/web-page.png` });
  await p.close();
}
// Phone: a game against Tavik with clocks, and the first-visit dialog.
{
  const p = await open(390, 844);
  await sleep(800);
  await p.screenshot({ path: `${out}/web-phone-dialog.png` });
  await p.select('#time-control', '10+5');
  await p.click('#new-game');
  await sleep(500);
  for (const [f, t] of [['e2', 'e4'], ['g1', 'f3'], ['f1', 'c4']]) {
    const n = await p.evaluate(() => window.tavik.app.game.plies.length);
    await (await p.$(`#board rect[data-square="${f}"]`)).click();
    await sleep(300);
    await (await p.$(`#board rect[data-square="${t}"]`)).click();
    await p.waitForFunction((k) => window.tavik.app.game.plies.length >= k + 2, { timeout: 30000 }, n);
    await sleep(400);
  }
  await p.evaluate(() => window.scrollTo(0, 0));
  await p.screenshot({ path: `${out}/web-phone.png` });
  await p.close();
}
// Review, light and dark.
{
  const p = await open(1440, 860);
  if (await p.$eval('#new-game-dialog', (d) => d.open)) await p.click('#new-game-cancel');
  await p.evaluate((t) => window.tavik.studio.importText(t), fs.readFileSync('../tests/data/web/review-blunder.pgn', 'utf8'));
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 7 && !window.tavik.app.busy);
  await p.click('#tab-review');
  await p.click('#review');
  await p.waitForFunction(() => !window.tavik.app.reviewing && document.querySelector('#review-summary table'), { timeout: 120000 });
  await p.click('#moves button[data-ply="6"]');
  await sleep(600);
  await p.screenshot({ path: `${out}/web-review.png` });
  await p.click('#theme');
  await sleep(400);
  await p.screenshot({ path: `${out}/web-dark.png` });
  await p.close();
}
await close(); await server.close();
