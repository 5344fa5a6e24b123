// Shared by the browser tests and the browser benchmark: a static server on
// the loopback for the built folder, Debian's Chromium driven by
// puppeteer-core, and an engine worker driven line by line from the page.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
// TAVIK_WEB_DIST names another built folder (an older page, to compare).
export const distDir = process.env.TAVIK_WEB_DIST ? path.resolve(process.env.TAVIK_WEB_DIST) : path.resolve(here, '../../build-web/dist');
// Screenshots and other test output: beside the deployed folder, never in it.
export const outputDir = path.resolve(here, '../../build-web/test-output');

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json',
};

// Serves dir like any plain static server: no special headers, so the page
// runs without cross-origin isolation, as it would from python's server.
// overrides: path -> text served instead of the file (a new build's file).
export function startServer(dir = distDir, overrides = new Map()) {
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (overrides.has(urlPath)) {
      res.writeHead(200, { 'content-type': TYPES[path.extname(urlPath)] || 'application/octet-stream' });
      res.end(overrides.get(urlPath));
      return;
    }
    if (urlPath === '/blank.html') {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>blank</title>');
      return;
    }
    let file = path.join(dir, path.normalize(urlPath));
    if (!file.startsWith(dir)) { res.writeHead(403); res.end(); return; }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end('not found'); return; }
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

export function chromiumPath() {
  return process.env.CHROMIUM || '/usr/bin/chromium';
}

// Headless Chromium with a fresh profile; the sandbox is turned off only
// when running as root, where Chromium refuses to start with it.
export async function launchBrowser() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavik-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${userDataDir}`,
  ];
  if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, protocolTimeout: 120000 });
  const close = async () => {
    await browser.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return { browser, close };
}

// Installs, inside the page, an engine worker and helpers to send lines and
// wait for an output line that matches a pattern. Every output line is kept
// in order with the time (performance.now) it arrived.
export async function openEngine(page, baseUrl) {
  await page.goto(`${baseUrl}/blank.html`);
  await page.evaluate(() => {
    window.engineLines = [];
    window.engineErrors = [];
    window.engine = new Worker('tavik.js');
    window.engine.onmessage = (e) => window.engineLines.push({ text: e.data, t: performance.now() });
    window.engine.onerror = (e) => window.engineErrors.push(String(e.message));
  });
  const send = (line) => page.evaluate((l) => { window.engine.postMessage(l); return performance.now(); }, line);
  // Resolves with the first line at index >= from that matches; rejects on timeout.
  const waitFor = (pattern, from = 0, timeout = 60000) =>
    page.waitForFunction(
      (src, flags, start) => {
        const re = new RegExp(src, flags);
        for (let i = start; i < window.engineLines.length; i++) if (re.test(window.engineLines[i].text)) return { index: i, ...window.engineLines[i] };
        return false;
      },
      { timeout, polling: 10 },
      pattern.source, pattern.flags, from,
    ).then((h) => h.jsonValue());
  const lines = () => page.evaluate(() => window.engineLines.map((l) => l.text));
  const count = () => page.evaluate(() => window.engineLines.length);
  return { send, waitFor, lines, count };
}

// Clicks as a person makes them on the tabbed page: a control in a tab
// that is not shown is reached by its tab first, and the new-game dialog's
// Play button by the New game button that opens the dialog.
export function clickThroughTabs(page) {
  const click = page.click.bind(page);
  page.click = async (selector, options) => {
    const via = await page.evaluate((s) => {
      const el = document.querySelector(s);
      if (!el) return null;
      const dialog = el.closest('dialog');
      if (dialog && !dialog.open && dialog.id === 'new-game-dialog') return '#new-game-open';
      const panel = el.closest('.tab-panel');
      return panel && panel.hidden ? `#${panel.getAttribute('aria-labelledby')}` : null;
    }, selector);
    if (via) {
      await click(via);
      if (via === '#new-game-open') await page.waitForFunction(() => document.getElementById('new-game-dialog').open);
    }
    return click(selector, options);
  };
  return page;
}

// A fresh visit: no saved game, and the first-visit dialog answered with
// its defaults (Play) once it shows.
export async function forgetGame(page) {
  await page.evaluateOnNewDocument(() => { try { localStorage.removeItem('tavik.current'); } catch { /* no storage */ } });
}
export async function answerFirstDialog(page) {
  await page.waitForFunction(() => window.tavik && (document.getElementById('new-game-dialog').open || location.hash), { timeout: 20000 });
  if (await page.$eval('#new-game-dialog', (d) => d.open)) await page.click('#new-game');
}
