// The main page of the installed program in headless Chromium, for the demo product
// and for a generated product of about 20,000 nodes: the server's answer to "/"
// (time and size), the time from navigation to the page's client connected, and
// how quickly the product tree answers clicks. Prints figures; never fails on them.
// Usage: node bench/main_page/page_load.mjs [STAGE_FOLDER=build/stage] [RUNS=20]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const stage = path.resolve(process.argv[2] || 'build/stage');
const runs = Number(process.argv[3] || 20);
const catalogueJson = path.resolve(here, '../../sample/catalogue.json');
const temporary = [];

// 20 topics × 10 sections × 99 resources, as bench/main_page/generated_product.cpp.
function generatedTree() {
  const kinds = ['lesson', 'model', 'table', 'compendium', 'build', 'obj3d'];
  const tree = [];
  for (let t = 1; t <= 20; t++) {
    const topic = { id: `t${t}`, label: `Тема ${t}. Механические явления и их законы`, url: null, type: 'folder', parent: null, children: [] };
    for (let s = 1; s <= 10; s++) {
      const section = { id: `t${t}s${s}`, label: `Раздел ${t}.${s}. Движение и взаимодействие тел`, url: null, type: 'folder', parent: topic.id, children: [] };
      for (let r = 1; r <= 99; r++) {
        const id = `${section.id}r${r}`;
        section.children.push({ id, label: `Ресурс ${r}: опыт, модель или задача`, url: `/resources/generated/${id}.html`, type: kinds[r % kinds.length], parent: section.id });
      }
      topic.children.push(section);
    }
    tree.push(topic);
  }
  return tree;
}

async function start(folder) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-home-'));
  temporary.push(home);
  const child = spawn(path.join(folder, 'kestrova'), ['--no-window'], { cwd: folder, env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', (line) => resolve(line.trim()));
    child.once('exit', (code) => reject(new Error('kestrova ended with ' + code)));
  });
  return {
    url,
    async stop() {
      if (child.exitCode !== null) return;
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
  };
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms (${values.length} runs)`;
}

async function measure(name, folder, browser) {
  const program = await start(folder);
  try {
    // The server's answer: what a GET of "/" costs, as the client sees it.
    const answers = [];
    let bytes = 0;
    for (let i = 0; i < runs; i++) {
      const started = performance.now();
      const response = await fetch(program.url);
      const body = await response.arrayBuffer();
      answers.push(performance.now() - started);
      bytes = body.byteLength;
    }
    console.log(`${name}: GET / ${summary(answers)}, ${(bytes / 1048576).toFixed(2)} MiB (${bytes} bytes)`);

    const connects = [];
    for (let i = 0; i < runs; i++) {
      const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
      const started = performance.now();
      await page.goto(program.url, { waitUntil: 'commit' });
      await page.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { polling: 'raf' });
      connects.push(performance.now() - started);
      await page.close();
    }
    console.log(`${name}: navigation → client connected ${summary(connects)}`);

    // The product tree's answer to clicks: a topic opened, a node selected.
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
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
  } finally {
    await program.stop();
  }
}

const browser = await launchBrowser();
try {
  await measure('demo product', stage, browser);
  const generated = stageVariant(stage, catalogueJson, (fields) => { fields.tree = generatedTree(); });
  temporary.push(generated);
  await measure('20,000 nodes', generated, browser);
} finally {
  await browser.close();
  for (const folder of temporary) fs.rmSync(folder, { recursive: true, force: true });
}
