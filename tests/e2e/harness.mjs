// Browser-test harness: Debian's chromium through playwright-core, a server
// program started per test file, screenshots, and waiting for conditions.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium not found on PATH (or set CHROMIUM)');
}

function launchOptions() {
  const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  return {
    executablePath: chromiumPath(),
    headless: true,
    // Playwright adds --no-sandbox itself unless the sandbox is asked for.
    chromiumSandbox: !isRoot,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  };
}

export async function launchBrowser() {
  return chromium.launch(launchOptions());
}

// A browser whose profile lives in a folder, as a browser kept between runs has it:
// unlike a new context of launchBrowser(), it keeps compiled scripts (the code cache).
export async function launchProfileBrowser(folder, contextOptions = {}) {
  return chromium.launchPersistentContext(folder, { ...launchOptions(), ...contextOptions });
}

// Starts a program that prints its address (with ?token=) as the first line of its output.
export async function startServer(program, args, options = {}) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  const log = [];
  child.stderr.on('data', (chunk) => log.push(chunk.toString()));
  const lines = readline.createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address from ' + program + '\n' + log.join(''))), 30000);
    lines.once('line', (line) => { clearTimeout(timer); resolve(line.trim()); });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(program + ' ended with ' + code + '\n' + log.join(''))); });
  });
  return {
    url,
    // The address without the run's secret, and the secret, for building other addresses.
    base: new URL(url).origin,
    token: new URL(url).searchParams.get('token'),
    log,
    async stop() {
      if (child.exitCode !== null) return;
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
  };
}

// Polls check() until it stops throwing; rethrows its last failure after the limit.
export async function eventually(check, limit = 10000) {
  const deadline = Date.now() + limit;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }
}

// The names of the events a page sends to the server, in order, as they go.
export function sentEventNames(page) {
  const names = [];
  page.on('websocket', (socket) => socket.on('framesent', (frame) => {
    const message = JSON.parse(String(frame.payload));
    if (message.type === 'event') names.push(message.name);
  }));
  return names;
}

export function screenshotter(folder) {
  fs.mkdirSync(folder, { recursive: true });
  return async (page, name) => {
    const file = path.join(folder, name + '.png');
    await page.screenshot({ path: file, fullPage: true });
    return file;
  };
}

const cases = [];
export function test(name, fn) {
  cases.push({ name, fn });
}

// A test runner that gives up on us (SIGTERM, SIGINT) still gets the browser and
// the server closed.
export function closeOnSignal(...closers) {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    process.once(signal, async () => {
      for (const close of closers) await close().catch(() => {});
      process.exit(1);
    });
  }
}

// Runs every case in order; the process fails when one does.
export async function run(context) {
  let failed = 0;
  for (const { name, fn } of cases) {
    const started = Date.now();
    try {
      await fn(context);
      console.log(`ok   ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name}\n${error && error.stack ? error.stack : error}`);
    }
  }
  console.log(`${cases.length - failed} of ${cases.length} passed`);
  return failed;
}
