// The main page of the installed program in headless Chromium, for the demo product
// and for a generated product of about 20,000 nodes: the server's answer to "/"
// (time and size), the time from navigation to the page's client connected, and
// how quickly the product tree answers clicks. The yardstick is a page served by
// the same server that loads the same Vue, Quasar and style sheets, mounts a Quasar
// app and opens one WebSocket: each round loads both in one browser context, in
// alternating order, and the ratio is taken per pair. Twice: each load in a new tab
// of a private context (which keeps no compiled scripts), and reloaded in one tab of
// a profile kept on disk, as the program's window reloads (compiled scripts are kept).
// Each load is split into phases by marks both pages get alike: navigation → mount
// start, the mount (Vue's app.mount, which both call), mount end → socket open.
// Prints figures; never fails on them.
// Usage: node bench/main_page/page_load.mjs [STAGE_FOLDER=build/stage] [RUNS=20]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, launchProfileBrowser } from '../../tests/e2e/harness.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';
import { generatedTree, keepForRemoval, removeTemporary, startProgram } from './bench_program.mjs';
import { yardstickHtml } from './yardstick.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const stage = path.resolve(process.argv[2] || 'build/stage');
const runs = Number(process.argv[3] || 20);
const catalogueJson = path.resolve(here, '../../sample/catalogue.json');

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms (${values.length} runs)`;
}

function ratios(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)}× (p10 ${at(0.1).toFixed(2)}×, p90 ${at(0.9).toFixed(2)}×, ${values.length} pairs)`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Runs in the page before its scripts: marks the start and end of the app's mount
// and the socket's open, in ms from navigation start.
function markPhases() {
  const marks = {};
  window.loadPhases = marks;
  let vue;
  Object.defineProperty(window, 'Vue', {
    configurable: true,
    get: () => vue,
    set: (value) => {
      const createApp = value.createApp;
      vue = { ...value, createApp: (...args) => {
        const app = createApp(...args);
        const mount = app.mount;
        app.mount = (...mountArgs) => {
          marks.mountStart = performance.now();
          try { return mount.apply(app, mountArgs); } finally { marks.mountEnd = performance.now(); }
        };
        return app;
      } };
    },
  });
  const NativeWebSocket = window.WebSocket;
  window.WebSocket = function WebSocket(...args) {
    const socket = new NativeWebSocket(...args);
    socket.addEventListener('open', () => { marks.open = performance.now(); });
    return socket;
  };
  Object.assign(window.WebSocket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
  window.WebSocket.prototype = NativeWebSocket.prototype;
}

// Navigation → the page's client connected, with the load's phases; in a new tab
// of the context, or reloaded in the tab kept for this address.
async function load(context, url, tabs) {
  let page = tabs ? tabs.get(url) : undefined;
  if (!page) {
    page = await context.newPage();
    await page.addInitScript(markPhases);
    if (tabs) tabs.set(url, page);
  }
  const started = performance.now();
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { polling: 'raf' });
  const elapsed = performance.now() - started;
  const marks = await page.evaluate(() => window.loadPhases);
  if (!tabs) await page.close();
  return { elapsed, mountStart: marks.mountStart, mount: marks.mountEnd - marks.mountStart, toOpen: marks.open - marks.mountEnd };
}

function phases(loads) {
  const of = (key) => median(loads.map((l) => l[key])).toFixed(1);
  return `mount starts ${of('mountStart')} ms, mount ${of('mount')} ms, mount end → socket open ${of('toOpen')} ms`;
}

// Rounds of both pages, alternating which goes first; round 0 fills the caches and is not counted.
async function pairs(name, how, context, mainUrl, yardstickUrl, tabs) {
  const mains = [];
  const yardsticks = [];
  const ratiosPerPair = [];
  for (let i = 0; i <= runs; i++) {
    let main;
    let yardstick;
    if (i % 2 === 0) {
      main = await load(context, mainUrl, tabs);
      yardstick = await load(context, yardstickUrl, tabs);
    } else {
      yardstick = await load(context, yardstickUrl, tabs);
      main = await load(context, mainUrl, tabs);
    }
    if (i === 0) continue;
    mains.push(main);
    yardsticks.push(yardstick);
    ratiosPerPair.push(main.elapsed / yardstick.elapsed);
  }
  console.log(`${name}${how}: navigation → client connected, main page ${summary(mains.map((l) => l.elapsed))}`);
  console.log(`${name}${how}: navigation → client connected, yardstick ${summary(yardsticks.map((l) => l.elapsed))}`);
  console.log(`${name}${how}: main page / yardstick per pair ${ratios(ratiosPerPair)}`);
  console.log(`${name}${how}: phases (medians), main page: ${phases(mains)}; yardstick: ${phases(yardsticks)}`);
}

async function measure(name, folder, browser) {
  const program = await startProgram(folder);
  try {
    // The server's answer: what a GET of "/" costs, as the client sees it.
    const answers = [];
    let bytes = 0;
    let html = '';
    for (let i = 0; i < runs; i++) {
      const started = performance.now();
      const response = await fetch(program.url);
      html = await response.text();
      answers.push(performance.now() - started);
      bytes = Buffer.byteLength(html);
    }
    console.log(`${name}: GET / ${summary(answers)}, ${(bytes / 1048576).toFixed(2)} MiB (${bytes} bytes)`);

    fs.writeFileSync(path.join(folder, '_internal', 'web', 'yardstick.html'), yardstickHtml(html));
    const address = new URL(program.url);
    const yardstickUrl = `${address.origin}/_internal/web/yardstick.html?token=${encodeURIComponent(address.searchParams.get('token'))}`;
    const viewport = { width: 1440, height: 900 };
    const context = await browser.newContext({ viewport });
    await pairs(name, '', context, program.url, yardstickUrl, null);
    const profile = await launchProfileBrowser(keepForRemoval(fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-profile-'))), { viewport });
    try {
      await pairs(name, ', reloaded in one tab, profile on disk', profile, program.url, yardstickUrl, new Map());
    } finally {
      await profile.close();
    }

    // The product tree's answer to clicks: a topic opened, a node selected.
    const page = await context.newPage();
    await page.goto(program.url);
    await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
    const tree = page.locator('#left_tree .q-tree').first();
    const topics = await tree.locator(':scope > .q-tree__node').count();
    const opens = [];
    const selections = [];
    for (let i = 1; i < Math.min(topics, runs + 1); i++) {
      const topic = tree.locator(':scope > .q-tree__node').nth(i);
      const header = topic.locator('.q-tree__node-header').first();
      const child = topic.locator('.q-tree__children .q-tree__node-header').nth(1);
      const opened = await header.evaluate((element) => new Promise((resolve) => {
        const started = performance.now();
        element.querySelector('.q-tree__arrow').click();
        const wait = () => {
          const group = element.parentElement.querySelector('.q-tree__children .q-tree__node-header');
          if (group && group.offsetParent !== null) resolve(performance.now() - started);
          else requestAnimationFrame(wait);
        };
        requestAnimationFrame(wait);
      }));
      opens.push(opened);
      const selected = await child.evaluate((element) => new Promise((resolve) => {
        const started = performance.now();
        element.click();
        const wait = () => {
          if (element.classList.contains('q-tree__node--selected')) resolve(performance.now() - started);
          else requestAnimationFrame(wait);
        };
        requestAnimationFrame(wait);
      }));
      selections.push(selected);
    }
    if (opens.length > 0) {
      console.log(`${name}: click → topic opened ${summary(opens)}`);
      console.log(`${name}: click → node selected ${summary(selections)}`);
    }
    await page.close();
    await context.close();
  } finally {
    await program.stop();
  }
}

const browser = await launchBrowser();
try {
  await measure('demo product', keepForRemoval(stageVariant(stage, catalogueJson, () => {})), browser);
  const generated = keepForRemoval(stageVariant(stage, catalogueJson, (fields) => { fields.tree = generatedTree(); }));
  await measure('20,000 nodes', generated, browser);
} finally {
  await browser.close();
  removeTemporary();
}
