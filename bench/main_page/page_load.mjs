// The main page of the installed program in headless Chromium, for the demo product
// and for a generated product of about 20,000 nodes, against two peers served by the
// same server: the static page (the main page's settled first screen saved as plain
// HTML with its style sheets, no script) and the yardstick (the same Vue, Quasar and
// style sheets mounting one button and opening one WebSocket). Per load, in ms from
// the navigation's start as the page itself tells it: the first contentful paint,
// the load event, the client connected, and for the main page the first click on a
// product tree node answered (clicked the moment the client has mounted, answered
// when the header shows that node's title). Each round loads the three in one
// browser context, in an order that turns round by round; the ratios are taken
// within each round: main / static paint, main / static load event, first click
// answered / static paint, main / yardstick connected. Twice: each load in a new tab
// of a private context (which keeps no compiled scripts), and reloaded in one tab of
// a profile kept on disk, as the program's window reloads (compiled scripts are kept).
// Each load is split into phases by marks both script pages get alike: navigation →
// mount start, the mount (Vue's app.mount, which both call), mount end → socket open.
// The browser and the program run on the cores CPUS names (default 0-3; "" leaves
// them free). Prints figures; never fails on them.
// Usage: [CPUS=0-3] node bench/main_page/page_load.mjs [STAGE_FOLDER=build/stage] [RUNS=20]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, launchProfileBrowser } from '../../tests/e2e/harness.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';
import { generatedTree, keepForRemoval, removeTemporary, startProgram } from './bench_program.mjs';
import { saveStaticPage } from './static_page.mjs';
import { yardstickHtml } from './yardstick.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const stage = path.resolve(process.argv[2] || 'build/stage');
const runs = Number(process.argv[3] || 20);
const catalogueJson = path.resolve(here, '../../sample/catalogue.json');
const cpus = process.env.CPUS ?? '0-3';

// Every thread of this process on those cores: the browser and the program it
// starts inherit them, so both sides of each ratio share one set of cores.
if (cpus !== '') execFileSync('taskset', ['-a', '-cp', cpus, String(process.pid)], { stdio: 'ignore' });

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms (${values.length} runs)`;
}

function ratios(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)}× (p10 ${at(0.1).toFixed(2)}×, p90 ${at(0.9).toFixed(2)}×, ${values.length} rounds)`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Runs in the page before its scripts: marks the start and end of the app's mount
// and the socket's open, in ms from navigation start, with the first contentful
// paint and the load event. With click, the moment the client has mounted it
// clicks a node of the product tree that is not selected, as a quick hand would,
// and marks when the server's answer (the header's title turning to that node's
// label) is on screen.
function markPhases(click) {
  const marks = {};
  window.loadPhases = marks;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === 'first-contentful-paint') marks.paint = entry.startTime;
  }).observe({ type: 'paint', buffered: true });
  window.addEventListener('load', () => { marks.load = performance.now(); });
  const clickFirstNode = () => {
    const headers = [...document.querySelectorAll('#left_tree .q-tree .q-tree__node-header')];
    const target = headers.find((header) => !header.classList.contains('q-tree__node--selected') && header.offsetParent !== null);
    const title = document.querySelector('.q-header .text-bold');
    const label = target.querySelector('.q-tree__node-header-content').lastElementChild.textContent.trim();
    marks.clickedLabel = label;
    marks.startTitle = title.textContent.trim();
    marks.clicked = performance.now();
    new MutationObserver((changes, observer) => {
      if (title.textContent.trim() !== label) return;
      observer.disconnect();
      frame().then(() => { marks.answered = performance.now(); });
    }).observe(title, { childList: true, characterData: true, subtree: true });
    target.click();
  };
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
          try { return mount.apply(app, mountArgs); } finally {
            marks.mountEnd = performance.now();
            if (click) setTimeout(clickFirstNode, 0);
          }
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

// What a load waits for before its marks are read: the static page has painted and
// loaded; the yardstick has also connected; the main page has also answered its click.
const loadEnds = {
  static: () => window.loadPhases.paint !== undefined && window.loadPhases.load !== undefined,
  yardstick: () => window.loadPhases.paint !== undefined && window.loadPhases.load !== undefined
    && window.pageClient && window.pageClient.connected,
  main: () => window.loadPhases.paint !== undefined && window.loadPhases.load !== undefined
    && window.pageClient && window.pageClient.connected && window.loadPhases.answered !== undefined,
};

// One load, in a new tab of the context or reloaded in the tab kept for its address;
// every time in ms from the navigation's start, as the page itself tells it.
async function load(context, kind, url, tabs) {
  let page = tabs ? tabs.get(url) : undefined;
  if (!page) {
    page = await context.newPage();
    await page.addInitScript(markPhases, kind === 'main');
    if (tabs) tabs.set(url, page);
  }
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(loadEnds[kind], null, { polling: 'raf' });
  const marks = await page.evaluate(() => window.loadPhases);
  if (kind === 'main') await putBack(page, marks.startTitle, marks.clickedLabel);
  if (!tabs) await page.close();
  return {
    paint: marks.paint,
    load: marks.load,
    connected: marks.open,
    answered: marks.answered,
    mountStart: marks.mountStart,
    mount: marks.mountEnd - marks.mountStart,
    toOpen: marks.open - marks.mountEnd,
  };
}

// The click made another node current; the next load must show the first screen
// the static page has, so the node current before is chosen again (not timed).
async function putBack(page, before, clickedLabel) {
  if (!before || before === clickedLabel) return;
  await page.locator('#left_tree .q-tree .q-tree__node-header', { hasText: before }).first().click();
  await page.waitForFunction((label) => document.querySelector('.q-header .text-bold').textContent.trim() === label, before);
}

function phases(loads) {
  const of = (key) => median(loads.map((l) => l[key])).toFixed(1);
  return `mount starts ${of('mountStart')} ms, mount ${of('mount')} ms, mount end → socket open ${of('toOpen')} ms`;
}

// Every order of the three pages in turn, so none is always first or last.
const orders = [['main', 'static', 'yardstick'], ['static', 'yardstick', 'main'], ['yardstick', 'main', 'static'],
  ['main', 'yardstick', 'static'], ['yardstick', 'static', 'main'], ['static', 'main', 'yardstick']];

// Rounds of the three pages; round 0 fills the caches and is not counted. Each
// ratio is taken within its round.
async function rounds(name, how, context, urls, tabs) {
  const loads = { main: [], static: [], yardstick: [] };
  const perRound = { paint: [], load: [], answered: [], connected: [] };
  for (let i = 0; i <= runs; i++) {
    const round = {};
    for (const kind of orders[i % orders.length]) round[kind] = await load(context, kind, urls[kind], tabs);
    if (i === 0) continue;
    for (const kind of Object.keys(loads)) loads[kind].push(round[kind]);
    perRound.paint.push(round.main.paint / round.static.paint);
    perRound.load.push(round.main.load / round.static.load);
    perRound.answered.push(round.main.answered / round.static.paint);
    perRound.connected.push(round.main.connected / round.yardstick.connected);
  }
  const of = (kind, key) => summary(loads[kind].map((l) => l[key]));
  const label = `${name}${how}`;
  console.log(`${label}: first contentful paint, main page ${of('main', 'paint')}`);
  console.log(`${label}: first contentful paint, static page ${of('static', 'paint')}`);
  console.log(`${label}: first contentful paint, main / static per round ${ratios(perRound.paint)}`);
  console.log(`${label}: load event, main page ${of('main', 'load')}; static page ${of('static', 'load')}`);
  console.log(`${label}: load event, main / static per round ${ratios(perRound.load)}`);
  console.log(`${label}: navigation → first tree click answered, main page ${of('main', 'answered')}`);
  console.log(`${label}: first tree click answered / static page's first paint per round ${ratios(perRound.answered)}`);
  console.log(`${label}: navigation → client connected, main page ${of('main', 'connected')}`);
  console.log(`${label}: navigation → client connected, yardstick ${of('yardstick', 'connected')}`);
  console.log(`${label}: main page / yardstick per pair ${ratios(perRound.connected)}`);
  console.log(`${label}: phases (medians), main page: ${phases(loads.main)}; yardstick: ${phases(loads.yardstick)}`);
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

    const web = path.join(folder, '_internal', 'web');
    fs.writeFileSync(path.join(web, 'yardstick.html'), yardstickHtml(html));
    const address = new URL(program.url);
    const token = encodeURIComponent(address.searchParams.get('token'));
    const viewport = { width: 1440, height: 900 };
    const context = await browser.newContext({ viewport });
    const settled = await context.newPage();
    await settled.goto(program.url);
    fs.writeFileSync(path.join(web, 'first_screen.html'), await saveStaticPage(settled));
    // Open a while, as the window shows the page before a reload: long enough for the
    // client to hand the server its settled screen for the loads to come.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await settled.close();
    const urls = {
      main: program.url,
      static: `${address.origin}/_internal/web/first_screen.html?token=${token}`,
      yardstick: `${address.origin}/_internal/web/yardstick.html?token=${token}`,
    };
    await rounds(name, '', context, urls, null);
    const profile = await launchProfileBrowser(keepForRemoval(fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-profile-'))), { viewport });
    try {
      await rounds(name, ', reloaded in one tab, profile on disk', profile, urls, new Map());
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
