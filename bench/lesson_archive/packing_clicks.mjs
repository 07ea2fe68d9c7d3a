// How fast the page answers a click while a lesson archive is being packed: the
// click on the drawer's toggle, sent as the page sends it, until the drawer's new
// state is back in the page. Rounds alternate between the program packing the
// lesson ("Сохранить урок") and the same program idle, each round a fresh save, so
// both sides meet the same machine. Prints medians, 95th percentiles and their ratio.
// Not a test: it prints figures and never fails on them.
//
// Usage (after a build, which lays out build/stage):
//   node bench/lesson_archive/packing_clicks.mjs build/stage sample/catalogue.json [MEGABYTES] [ROUNDS]
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { figures, removeTemporary, startProgram } from '../main_page/bench_program.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const megabytes = Number(process.argv[4] || 512);
const rounds = Number(process.argv[5] || 3);
const shortName = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields.short_name;

// A lesson of one video of random bytes (packing it is all deflate's work) and one of
// zeros (all reading).
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-home-'));
const folder = path.join(home, 'kestrova', shortName, 'my_lesson');
fs.mkdirSync(folder, { recursive: true });
const half = Math.floor(megabytes / 2) * 1024 * 1024;
const random = fs.openSync(path.join(folder, 'random.webm'), 'w');
for (let written = 0; written < half; written += 16 * 1024 * 1024) fs.writeSync(random, crypto.randomBytes(16 * 1024 * 1024));
fs.closeSync(random);
fs.writeFileSync(path.join(folder, 'zeros.webm'), Buffer.alloc(half));
const item = (id, name) => ({ id, label: name, url: path.join(folder, name), type: 'video', parent: 'rootlesson', icon: 'movie' });
fs.writeFileSync(path.join(home, 'lesson.json'), JSON.stringify({ cur_id: null, name_cur: null, name_par: null, url: null,
  data: [{ id: 'rootlesson', label: 'Мой урок', url: null, type: 'folder', parent: null, icon: 'album',
    children: [item('bench0001', 'random.webm'), item('bench0002', 'zeros.webm')] }] }));
execFileSync(path.join(stage, 'kestrova-catalogue'), ['make', path.join(home, 'lesson.json'), path.join(folder, 'my_lesson.m')]);

const program = await startProgram(stage, home);
const { url } = program;
const browser = await launchBrowser();

const ms = (value) => `${value.toFixed(1)} ms`;

// One click on the drawer's toggle, sent as the page sends it, and the time until the
// server's answer, the drawer's new state, arrives on the page's socket ("socket"), and
// until the page has drawn it ("drawn", polled each animation frame, which the dialog's
// blurred backdrop makes slow in a browser without a GPU).
const click = (page) => page.evaluate(() => new Promise((resolve) => {
  const records = Object.values(window.pageClient.elements);
  const toggle = records.find((r) => r.tag === 'q-btn' && r.props && r.props.icon === 'more_horiz');
  const drawer = records.find((r) => r.props && r.props.id === 'left_tree');
  const before = window.pageClient.elements[drawer.id].props.modelValue;
  const socket = window.pageClient.socket;
  const started = performance.now();
  let answered;
  const listen = (event) => {
    const message = JSON.parse(event.data);
    if (message.type !== 'update' || !message.elements.some((record) => record.id === drawer.id)) return;
    answered = performance.now() - started;
    socket.removeEventListener('message', listen);
  };
  socket.addEventListener('message', listen);
  socket.send(JSON.stringify({ type: 'event', id: toggle.id, name: 'click', args: [] }));
  const poll = () => {
    if (answered !== undefined && window.pageClient.elements[drawer.id].props.modelValue !== before)
      resolve({ socket: answered, drawn: performance.now() - started });
    else requestAnimationFrame(poll);
  };
  poll();
}));
function report(indent, packed, quiet) {
  for (const side of ['socket', 'drawn']) {
    const p = figures(packed.map((c) => c[side]));
    const q = figures(quiet.map((c) => c[side]));
    console.log(`${indent}${side}: while packing median ${ms(p.median)}, p95 ${ms(p.p95)}; idle median ${ms(q.median)}, ` +
      `p95 ${ms(q.p95)}; ratio of medians ${(p.median / q.median).toFixed(2)}x`);
  }
}
const packing = (page) => page.locator('.q-dialog').filter({ hasText: 'Упаковка урока' });

try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 }, acceptDownloads: true });
  await page.goto(url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await page.locator('.q-tab').nth(2).click();
  const whilePacking = [];
  const idle = [];
  for (let round = 1; round <= rounds; ++round) {
    const packed = [];
    const downloaded = page.waitForEvent('download', { timeout: 600000 });
    const started = Date.now();
    await page.locator('.q-page-sticky .q-btn').filter({ has: page.locator('i', { hasText: /^download$/ }) }).click();
    await packing(page).waitFor();
    while (await packing(page).count() > 0) {
      packed.push(await click(page));
      await page.waitForTimeout(50);
    }
    const packSeconds = (Date.now() - started) / 1000;
    await (await downloaded).cancel();
    // As many clicks with the program idle, right after.
    const quiet = [];
    for (let i = 0; i < packed.length; ++i) {
      quiet.push(await click(page));
      await page.waitForTimeout(50);
    }
    whilePacking.push(...packed);
    idle.push(...quiet);
    console.log(`round ${round}: packing ${megabytes} MiB took ${packSeconds.toFixed(1)} s; ${packed.length} clicks each side`);
    report('  ', packed, quiet);
  }
  console.log(`all ${whilePacking.length} clicks each side (target: the page answers within 100 ms while packing):`);
  report('  ', whilePacking, idle);
} finally {
  await browser.close();
  await program.stop();
  removeTemporary();
}
