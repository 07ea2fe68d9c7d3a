// The program's memory over a burst of reloads of the main page with a product of
// about 20,000 nodes: the resident set idle at start, with one page open, its peak
// during 100 reloads (each waiting for the page's client to connect), and then every
// second for 15 s while the last page stays open, with the time it took to fall
// under 24 MiB. Prints figures; never fails on them.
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

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const connected = (page) => page.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { polling: 'raf' });

const folder = keepForRemoval(stageVariant(stage, catalogueJson, (fields) => { fields.tree = generatedTree(); }));
const program = await startProgram(folder);
const browser = await launchBrowser();
try {
  await pause(1000);
  const idle = residentMiB(program.pid);
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.goto(program.url);
  await connected(page);
  const onePage = residentMiB(program.pid);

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
  await context.close();

  console.log(`RSS idle at start ${idle.toFixed(1)} MiB, one page open ${onePage.toFixed(1)} MiB`);
  console.log(`${reloads} reloads in ${(burst / 1000).toFixed(1)} s: peak ${peak.toFixed(1)} MiB, right after ${afterBurst.toFixed(1)} MiB`);
  console.log(`after the burst, each second: ${seconds.map((v) => v.toFixed(1)).join(' ')} MiB`);
  console.log(`after 15 s ${seconds[seconds.length - 1].toFixed(1)} MiB; under ${limit} MiB ${under === null ? 'not within 15 s' : `after ${under.toFixed(1)} s`}`);
} finally {
  await browser.close();
  await program.stop();
  removeTemporary();
}
