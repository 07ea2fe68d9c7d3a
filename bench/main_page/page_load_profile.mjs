// Where the main page's load goes, beside the yardstick's: Chromium's CPU profile of
// RUNS loads each (navigation → client connected, in one browser context after a
// warm-up load), the sampled time summed by script and by function, and the
// main-thread work of one load's performance trace by kind (script, style,
// layout, paint, compile, GC; kinds nest, so they do not add up). Prints figures; never fails on them.
// Usage: node bench/main_page/page_load_profile.mjs [STAGE_FOLDER=build/stage] [RUNS=5] [demo|generated]
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';
import { generatedTree, keepForRemoval, removeTemporary, startProgram } from './bench_program.mjs';
import { yardstickHtml } from './yardstick.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const stage = path.resolve(process.argv[2] || 'build/stage');
const runs = Number(process.argv[3] || 5);
const product = process.argv[4] || 'demo';
const catalogueJson = path.resolve(here, '../../sample/catalogue.json');

// A script's short name: the last part of its address, without the query.
const scriptName = (url) => (url ? url.split('?')[0].split('/').pop() || url : '(program)');

// Sampled time of a CPU profile by script and by function (self time, ms).
function selfTimes(profile) {
  const byNode = new Map(profile.nodes.map((node) => [node.id, node]));
  const counts = new Map();
  for (const sample of profile.samples) counts.set(sample, (counts.get(sample) || 0) + 1);
  const interval = (profile.endTime - profile.startTime) / 1000 / Math.max(1, profile.samples.length);
  const scripts = new Map();
  const functions = new Map();
  for (const [id, count] of counts) {
    const frame = byNode.get(id).callFrame;
    const script = frame.url ? scriptName(frame.url) : frame.functionName || '(native)';
    const fn = `${frame.functionName || '(anonymous)'} ${scriptName(frame.url)}:${frame.lineNumber + 1}`;
    scripts.set(script, (scripts.get(script) || 0) + count * interval);
    functions.set(fn, (functions.get(fn) || 0) + count * interval);
  }
  return { scripts, functions };
}

function add(into, from) {
  for (const [key, value] of from) into.set(key, (into.get(key) || 0) + value);
}

function top(map, count, divisor) {
  return [...map].sort((a, b) => b[1] - a[1]).slice(0, count)
    .map(([key, value]) => `    ${(value / divisor).toFixed(1).padStart(7)} ms  ${key}`).join('\n');
}

// The main thread's work of one load by kind, from the trace's complete events.
const traceKinds = ['ParseHTML', 'EvaluateScript', 'v8.compile', 'FunctionCall', 'ParseAuthorStyleSheet',
  'UpdateLayoutTree', 'Layout', 'PrePaint', 'Paint', 'Layerize', 'MinorGC', 'MajorGC', 'FireAnimationFrame'];
function traceTimes(events) {
  // The page's main thread: the one that did most of that work (the trace holds other pages' too).
  const threads = new Map();
  for (const event of events) {
    if (event.ph !== 'X' || !event.dur || !traceKinds.includes(event.name)) continue;
    const thread = `${event.pid}/${event.tid}`;
    if (!threads.has(thread)) threads.set(thread, { total: 0, kinds: new Map(traceKinds.map((kind) => [kind, 0])) });
    const times = threads.get(thread);
    times.total += event.dur / 1000;
    times.kinds.set(event.name, times.kinds.get(event.name) + event.dur / 1000);
  }
  const busiest = [...threads.values()].sort((a, b) => b.total - a.total)[0];
  return busiest ? busiest.kinds : new Map();
}

async function profileLoads(context, url) {
  const scripts = new Map();
  const functions = new Map();
  let elapsed = 0;
  for (let i = 0; i <= runs; i++) {
    const page = await context.newPage();
    const session = await context.newCDPSession(page);
    await session.send('Profiler.enable');
    await session.send('Profiler.setSamplingInterval', { interval: 100 });
    await session.send('Profiler.start');
    const started = performance.now();
    await page.goto(url, { waitUntil: 'commit' });
    await page.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { polling: 'raf' });
    const took = performance.now() - started;
    const { profile } = await session.send('Profiler.stop');
    await page.close();
    if (i === 0) continue;  // the warm-up fills the cache
    elapsed += took;
    const times = selfTimes(profile);
    add(scripts, times.scripts);
    add(functions, times.functions);
  }
  return { scripts, functions, elapsed: elapsed / runs };
}

async function traceLoad(browser, context, url) {
  const page = await context.newPage();
  await browser.startTracing(page, { categories: ['devtools.timeline', 'v8', 'blink', 'disabled-by-default-devtools.timeline'] });
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { polling: 'raf' });
  const trace = JSON.parse((await browser.stopTracing()).toString());
  await page.close();
  return traceTimes(trace.traceEvents || trace);
}

const browser = await launchBrowser();
try {
  const folder = keepForRemoval(stageVariant(stage, catalogueJson, product === 'demo' ? () => {} : (fields) => { fields.tree = generatedTree(); }));
  const program = await startProgram(folder);
  try {
    const html = await (await fetch(program.url)).text();
    fs.writeFileSync(path.join(folder, '_internal', 'web', 'yardstick.html'), yardstickHtml(html));
    const address = new URL(program.url);
    const yardstickUrl = `${address.origin}/_internal/web/yardstick.html?token=${encodeURIComponent(address.searchParams.get('token'))}`;
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    for (const [name, url] of [['main page', program.url], ['yardstick', yardstickUrl]]) {
      const { scripts, functions, elapsed } = await profileLoads(context, url);
      const kinds = await traceLoad(browser, context, url);
      console.log(`${product}, ${name}: navigation → connected ${elapsed.toFixed(1)} ms per load (profiled, ${runs} loads)`);
      console.log('  sampled time by script:\n' + top(scripts, 8, runs));
      console.log('  by function (self):\n' + top(functions, 15, 1 * runs));
      console.log('  main thread by trace event (one load):\n' + top(kinds, traceKinds.length, 1));
    }
    await context.close();
  } finally {
    await program.stop();
  }
} finally {
  await browser.close();
  removeTemporary();
}
