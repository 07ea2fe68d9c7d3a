// The program's memory over a burst of reloads of the main page with a product of
// about 20,000 nodes: the resident set idle at start, with one page open, its peak
// during 100 reloads (each waiting for the page's client to connect), and then every
// second for 15 s while the last page stays open, with the time it took to fall
// under 24 MiB. Each figure comes with its split into anonymous memory (heap,
// stacks, written library data) and file-backed pages (code read from the program and
// its libraries), and the mappings that grew most from idle are named at the end.
// Prints figures; never fails on them.
// Usage: node bench/main_page/reload_memory.mjs [STAGE_FOLDER=build/stage] [RELOADS=100]
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';
import { generatedTree, keepForRemoval, removeTemporary, startProgram } from './bench_program.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const stage = path.resolve(process.argv[2] || 'build/stage');
const reloads = Number(process.argv[3] || 100);
const catalogueJson = path.resolve(here, '../../sample/catalogue.json');
const limit = 24;

function residentMiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

// Resident KiB by what is mapped: anonymous mappings as one, files by their name.
function residentByMapping(pid) {
  const groups = new Map();
  let name = null;
  for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (mapping) {
      name = mapping[1].startsWith('/') ? path.basename(mapping[1]) : '[anonymous]';
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss && name) groups.set(name, (groups.get(name) || 0) + Number(rss[1]));
  }
  return groups;
}

function split(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup)[1]);
  const anonymous = kib('Anonymous') / 1024;
  return `${(kib('Rss') / 1024).toFixed(1)} MiB (anonymous ${anonymous.toFixed(1)}, file-backed ${(kib('Rss') / 1024 - anonymous).toFixed(1)})`;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const connected = (page) => page.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { polling: 'raf' });

const folder = keepForRemoval(stageVariant(stage, catalogueJson, (fields) => { fields.tree = generatedTree(); }));
const program = await startProgram(folder);
const browser = await launchBrowser();
try {
  await pause(1000);
  const idle = residentMiB(program.pid);
  const idleSplit = split(program.pid);
  const idleMappings = residentByMapping(program.pid);
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.goto(program.url);
  await connected(page);
  const onePage = residentMiB(program.pid);
  const onePageSplit = split(program.pid);

  let peak = onePage;
  const sampler = setInterval(() => { peak = Math.max(peak, residentMiB(program.pid)); }, 50);
  const started = performance.now();
  for (let i = 0; i < reloads; i++) {
    await page.reload({ waitUntil: 'commit' });
    await connected(page);
  }
  const burst = performance.now() - started;
  clearInterval(sampler);
  const afterBurst = residentMiB(program.pid);
  peak = Math.max(peak, afterBurst);

  const seconds = [];
  let under = afterBurst < limit ? 0 : null;
  const settling = performance.now();
  for (let s = 1; s <= 15; s++) {
    while (performance.now() - settling < s * 1000) {
      await pause(100);
      if (under === null && residentMiB(program.pid) < limit) under = (performance.now() - settling) / 1000;
    }
    seconds.push(residentMiB(program.pid));
  }
  const settledSplit = split(program.pid);
  const grown = [...residentByMapping(program.pid)].map(([name, kib]) => [name, kib - (idleMappings.get(name) || 0)])
    .filter(([, kib]) => kib >= 64).sort((a, b) => b[1] - a[1]);
  await context.close();

  console.log(`RSS idle at start ${idle.toFixed(1)} MiB, one page open ${onePage.toFixed(1)} MiB`);
  console.log(`${reloads} reloads in ${(burst / 1000).toFixed(1)} s: peak ${peak.toFixed(1)} MiB, right after ${afterBurst.toFixed(1)} MiB`);
  console.log(`after the burst, each second: ${seconds.map((v) => v.toFixed(1)).join(' ')} MiB`);
  console.log(`after 15 s ${seconds[seconds.length - 1].toFixed(1)} MiB; under ${limit} MiB ${under === null ? 'not within 15 s' : `after ${under.toFixed(1)} s`}`);
  console.log(`split: idle ${idleSplit}; one page ${onePageSplit}; after 15 s ${settledSplit}`);
  console.log(`grown since idle, KiB: ${grown.map(([name, kib]) => `${name} +${kib}`).join(', ') || 'nothing over 64'}`);
} finally {
  await browser.close();
  await program.stop();
  removeTemporary();
}
