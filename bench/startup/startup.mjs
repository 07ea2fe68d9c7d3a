// Start-up time and idle memory of the installed program, --no-window, each start
// with a fresh HOME. Prints figures; never fails on them.
//   server share: process start -> the address line (printed once it listens)
//   page share:   address line  -> the page's client connected in headless Chromium
//   resident memory (VmRSS) after the page connected and 2 s idle
// Usage: node bench/startup/startup.mjs [STAGE_FOLDER=build/stage] [RUNS=20]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { launchBrowser } from '../../tests/e2e/harness.mjs';

const stage = path.resolve(process.argv[2] || 'build/stage');
const runs = Number(process.argv[3] || 20);
const program = path.join(stage, 'kestrova');

function startProgram(home) {
  const started = performance.now();
  const child = spawn(program, ['--no-window'], { cwd: stage, env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const address = new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', (line) => resolve({ url: line.trim(), at: performance.now() }));
    child.once('exit', (code) => reject(new Error('kestrova ended with ' + code)));
  });
  return { child, started, address };
}

function residentMiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/^VmRSS:\s+(\d+) kB/m)[1]) / 1024;
}

async function stop(child) {
  if (child.exitCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await ended;
}

function summary(name, values, unit) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const fmt = (v) => v.toFixed(1);
  console.log(`${name.padEnd(34)} median ${fmt(median)} ${unit}  min ${fmt(sorted[0])}  max ${fmt(sorted.at(-1))}  (${values.length} runs)`);
}

const browser = await launchBrowser();
const server = [];
const page = [];
const total = [];
const resident = [];
try {
  for (let i = 0; i < runs; i++) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-home-'));
    const run = startProgram(home);
    try {
      const { url, at } = await run.address;
      const tab = await browser.newPage();
      await tab.goto(url);
      await tab.waitForFunction(() => window.pageClient && window.pageClient.connected);
      const connected = performance.now();
      server.push(at - run.started);
      page.push(connected - at);
      total.push(connected - run.started);
      if (i < 3) {
        // The figure is defined after 2 s of idling with the page connected.
        await new Promise((resolve) => setTimeout(resolve, 2000));
        resident.push(residentMiB(run.child.pid));
      }
      await tab.close();
    } finally {
      await stop(run.child);
      fs.rmSync(home, { recursive: true, force: true });
    }
  }
} finally {
  await browser.close();
}

console.log(`kestrova --no-window from ${stage}`);
summary('server share (start -> address)', server, 'ms');
summary('page share (address -> connected)', page, 'ms');
summary('start -> page connected', total, 'ms');
summary('resident memory at idle (VmRSS)', resident, 'MiB');
console.log('targets: server share < 150 ms, resident memory < 40 MiB');
