// Starts the installed program (build/stage, or a variant of it) for browser tests,
// each start with a HOME of its own, and removes what the tests made when they end.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { closeOnSignal, eventually, launchBrowser, run, screenshotter, sentEventNames } from './harness.mjs';
import { stageVariant } from './stage_variant.mjs';

export function programRunner(stage, catalogueJson) {
  const shortName = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields.short_name;
  const folders = [];
  const running = [];

  function temporary(prefix) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    folders.push(folder);
    return folder;
  }

  function variant(edit) {
    const folder = stageVariant(stage, catalogueJson, edit);
    folders.push(folder);
    return folder;
  }

  // The first line the program prints is its address; it ends on SIGTERM.
  async function start(folder, { program = path.join(folder, 'kestrova'), args = ['--no-window'],
                                 home = temporary('kestrova-e2e-home-') } = {}) {
    const child = spawn(program, args, { cwd: folder, env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'pipe'] });
    const errors = [];
    child.stderr.on('data', (chunk) => errors.push(chunk.toString()));
    const url = await new Promise((resolve, reject) => {
      readline.createInterface({ input: child.stdout }).once('line', resolve);
      child.once('exit', (code) => reject(new Error(`${program} ended with ${code}\n${errors.join('')}`)));
    });
    const started = {
      url,
      pid: child.pid,
      home,
      port: Number(new URL(url).port),
      log() {
        const logs = path.join(home, 'kestrova', shortName, 'logs');
        if (!fs.existsSync(logs)) return errors.join('');
        return fs.readdirSync(logs).sort().map((name) => fs.readFileSync(path.join(logs, name), 'utf8')).join('');
      },
      async stop() {
        if (child.exitCode !== null) return;
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      },
    };
    running.push(started);
    return started;
  }

  async function cleanUp() {
    for (const program of running) await program.stop();
    for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
  }

  return { temporary, variant, start, cleanUp };
}

// What a browser test of the installed program starts from, out of its command line
// STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER [ITS OWN ...]: the folders, the demo
// product's catalogue fields, the screenshotter, the program runner and, in rest, the
// test's own arguments as given.
export function programTest(argv = process.argv) {
  const [stage, catalogueJson, screenshotFolder] = argv.slice(2, 5).map((arg) => path.resolve(arg));
  return {
    stage,
    catalogueJson,
    demo: JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields,
    shot: screenshotter(screenshotFolder),
    rest: argv.slice(5),
    ...programRunner(stage, catalogueJson),
  };
}

// A page of the program in the browser, connected: its script errors collected in
// page.problems, its console lines in page.consoleLines and the names of the events it
// sends in page.sentEvents. The options are the browser context's (viewport, hasTouch,
// acceptDownloads, ...) and watch(page), a test's own recording, set up before the
// page loads.
export async function openPage(ctx, url, { watch, ...contextOptions } = {}) {
  const page = await ctx.browser.newPage({ viewport: { width: 1600, height: 1000 }, ...contextOptions });
  page.problems = [];
  page.consoleLines = [];
  page.sentEvents = sentEventNames(page);
  page.on('pageerror', (error) => page.problems.push(error.message));
  page.on('console', (message) => {
    page.consoleLines.push(message.text());
    if (message.type() === 'error') page.problems.push(message.text());
  });
  if (watch) watch(page);
  await page.goto(url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  return page;
}

// Waits until the resource frame shows that node's page (its address ends in "#/" and
// the node's id) and the page has told it has loaded.
export async function waitFrame(page, id) {
  await eventually(async () => {
    const loaded = await page.evaluate((node) => {
      const frame = document.getElementById('center_iframe');
      const root = frame && frame.contentDocument && frame.contentDocument.documentElement;
      return Boolean(frame && frame.getAttribute('src').endsWith('#/' + node) && root && root.dataset.loaded);
    }, id);
    assert.ok(loaded, `the frame shows ${id}`);
  });
}

// Runs the registered cases in one browser and exits with their outcome.
export async function runInBrowser(cleanUp) {
  const browser = await launchBrowser();
  closeOnSignal(() => browser.close(), cleanUp);
  let failed = 1;
  try {
    failed = await run({ browser });
  } finally {
    await browser.close();
    await cleanUp();
  }
  process.exit(failed === 0 ? 0 : 1);
}
