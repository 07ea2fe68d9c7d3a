// Start-up and shutdown of the installed program (build/stage), each start with a
// fresh HOME: the address line, the main page in a browser, the log file, the
// shutdown on a signal, the lesson file across a stop without a page and when damaged,
// a damaged catalogue, no display, an unknown option, --help.
// Usage: node startup.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { eventually, launchBrowser, run, screenshotter, test } from './harness.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const product = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const lineFormat = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.\d{3}[+-]\d\d:\d\d (DEBUG|INFO|WARNING|ERROR) (.*)$/;
const logName = /^logs_(\d{4})_(\d\d)_(\d\d)_(\d\d)_(\d\d)_(\d\d)\.log$/;
const homes = [];

function freshHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-e2e-home-'));
  homes.push(home);
  return home;
}

const programDirectory = (home) => path.join(home, 'kestrova', product.short_name);

function within(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('timed out: ' + what)), ms); });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Starts the program from its own folder, as an installation runs it.
// prepare(home) runs before the program starts, to put files in the user's folder.
function start({ program = path.join(stage, 'kestrova'), args = ['--no-window'], env = {}, prepare = () => {} } = {}) {
  const home = freshHome();
  prepare(home);
  const child = spawn(program, args, {
    cwd: path.dirname(program),
    env: { ...process.env, HOME: home, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const out = [];
  const err = [];
  child.stdout.on('data', (chunk) => out.push(chunk));
  child.stderr.on('data', (chunk) => err.push(chunk));
  const stderr = () => Buffer.concat(err).toString();
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const firstLine = new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    exited.then(({ code, signal }) => reject(new Error(`ended (${code}, ${signal}) before its first line:\n${stderr()}`)));
  });
  firstLine.catch(() => {});
  return {
    home,
    exited: () => within(exited, 15000, 'the program to end'),
    firstLine: () => within(firstLine, 15000, 'the first line'),
    stdout: () => Buffer.concat(out).toString(),
    stderr,
    kill: (signal) => child.kill(signal),
  };
}

function logFiles(home) {
  const folder = path.join(programDirectory(home), 'logs');
  return fs.existsSync(folder) ? fs.readdirSync(folder).map((name) => path.join(folder, name)) : [];
}

function logLines(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter((line) => line !== '');
}

// Every entry under root, relative, sorted.
function entries(root) {
  const out = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      out.push(path.relative(root, full));
      if (entry.isDirectory()) walk(full);
    }
  };
  if (fs.existsSync(root)) walk(root);
  return out.sort();
}

const localMinutes = (y, mo, d, h, mi) => new Date(+y, +mo - 1, +d, +h, +mi).getTime() / 60000;

async function expectShutdown(started, signal) {
  started.kill(signal);
  const { code, signal: killedBy } = await started.exited();
  assert.equal(killedBy, null, 'ends by itself, not by the signal');
  assert.equal(code, 0);
  const [log] = logFiles(started.home);
  const lines = logLines(log);
  assert.match(lines.at(-1), / INFO Выключение$/);
  // The lesson file is a real tree file holding the lesson root.
  const lessonFile = path.join(programDirectory(started.home), 'my_lesson', 'my_lesson.m');
  const documentText = execFileSync(path.join(stage, 'kestrova-catalogue'), ['dump', lessonFile], { encoding: 'utf8' });
  const document = JSON.parse(documentText);
  assert.deepEqual(document.data.map((node) => [node.id, node.label, node.children]), [['rootlesson', 'Мой урок', []]]);
}

test('without a window: the address first, the page connects, one log file of this start, SIGTERM shuts down', async (ctx) => {
  const startedAt = Date.now();
  const started = start();
  const address = await started.firstLine();
  assert.match(address, /^http:\/\/localhost:\d+\/\?token=[0-9a-f]{32}$/);
  assert.equal(started.stdout().split('\n')[0], address);

  const page = await ctx.browser.newPage({ viewport: { width: 1280, height: 900 } });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  const response = await page.goto(address);
  assert.equal(response.status(), 200);
  assert.equal(response.headers()['accept-ranges'], 'bytes');
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  assert.equal(await page.title(), product.name);
  // The header names the node shown first: the product tree's first top-level node.
  await eventually(async () => assert.ok((await page.locator('.q-header').innerText()).includes(product.tree[0].label)));
  // The theme is the product's, not Quasar's default blue.
  const primary = await page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--q-primary').trim());
  assert.equal(primary.toLowerCase(), product.color.fields.primary.toLowerCase());
  const iconWidth = await page.locator('.q-header img').evaluate((img) => img.complete ? img.naturalWidth : 0);
  assert.ok(iconWidth > 0, 'the product icon is shown');
  await eventually(async () => assert.ok((await page.locator('.q-page').innerText()).includes(product.tree[0].children[0].label)));
  await shot(page, 'startup-main-page');
  assert.deepEqual(problems, [], 'errors in the page');

  // The lesson's search index is made by a worker once the page is built: its folder
  // comes when it is done, and what is inside is the search library's own.
  const made = () => entries(path.join(started.home, 'kestrova'))
    .filter((e) => !e.includes(path.sep + 'logs' + path.sep) && !e.includes(path.sep + 'lesson_search' + path.sep));
  await eventually(async () => assert.deepEqual(made(), [product.short_name, path.join(product.short_name, 'lesson_search'),
    path.join(product.short_name, 'logs'), path.join(product.short_name, 'my_lesson')]));
  const files = logFiles(started.home);
  assert.equal(files.length, 1);
  const named = path.basename(files[0]).match(logName);
  assert.ok(named, path.basename(files[0]));
  const [, y, mo, d, h, mi] = named;
  const minutes = localMinutes(y, mo, d, h, mi);
  assert.ok(Math.abs(minutes - Math.floor(startedAt / 60000)) <= 1, 'named for the local time of the start');
  const lines = logLines(files[0]);
  assert.ok(lines.length > 0);
  for (const line of lines) assert.match(line, lineFormat);

  // The page stays connected: the shutdown does not wait for the browser.
  await expectShutdown(started, 'SIGTERM');
  await page.close();
});

test('SIGINT shuts down the same way, and only once however many signals come', async () => {
  const started = start();
  await started.firstLine();
  started.kill('SIGINT');
  started.kill('SIGTERM');
  await expectShutdown(started, 'SIGINT');
  const lines = logLines(logFiles(started.home)[0]);
  assert.equal(lines.filter((line) => line.endsWith(' INFO Выключение')).length, 1);
});

for (const [what, prepare] of [
  ['missing', () => {}],
  ['damaged', (folder) => fs.writeFileSync(path.join(folder, '_internal', 'app.data'), 'no catalogue')],
]) {
  test(`a ${what} catalogue: the message on standard error, status 0, only the home folder made`, async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-e2e-program-'));
    homes.push(folder);
    fs.mkdirSync(path.join(folder, '_internal'));
    fs.copyFileSync(path.join(stage, 'kestrova'), path.join(folder, 'kestrova'));
    fs.chmodSync(path.join(folder, 'kestrova'), 0o755);
    prepare(folder);
    const started = start({ program: path.join(folder, 'kestrova') });
    const { code } = await started.exited();
    assert.equal(code, 0);
    assert.match(started.stderr(), /^\S+ ERROR Данные приложения повреждены$/m);
    assert.doesNotMatch(started.stdout(), /http:/);
    assert.deepEqual(entries(started.home), ['kestrova']);
  });
}

// The user's folder, made before the start, with the lesson file in it.
function withLessonFile(home, write) {
  const folder = path.join(programDirectory(home), 'my_lesson');
  fs.mkdirSync(folder, { recursive: true });
  write(path.join(folder, 'my_lesson.m'));
}

test('a stop before any page has loaded leaves the lesson there was byte for byte', async () => {
  let lessonFile;
  const started = start({
    prepare: (home) => withLessonFile(home, (file) => {
      lessonFile = file;
      const json = path.join(home, 'lesson.json');
      // In the order the program itself writes a tree file.
      fs.writeFileSync(json, JSON.stringify({ cur_id: 'f1', name_cur: 'Опыты', name_par: null, data: [
        { id: 'rootlesson', label: 'Мой урок', url: null, type: 'folder', parent: null, icon: 'album', children: [
          { id: 'f1', label: 'Опыты', url: null, type: 'folder', parent: 'rootlesson', icon: 'folder', children: [] }] }],
        url: null }));
      execFileSync(path.join(stage, 'kestrova-catalogue'), ['make', json, file]);
    }),
  });
  const before = fs.readFileSync(lessonFile);
  await started.firstLine();
  started.kill('SIGTERM');
  const { code } = await started.exited();
  assert.equal(code, 0);
  assert.ok(fs.readFileSync(lessonFile).equals(before), 'the lesson file is unchanged');
});

test('a damaged lesson is kept aside at the start, logged, and named in a toast on the page', async (ctx) => {
  const damaged = Buffer.from('not a lesson at all');
  const started = start({ prepare: (home) => withLessonFile(home, (file) => fs.writeFileSync(file, damaged)) });
  const address = await started.firstLine();
  const folder = path.join(programDirectory(started.home), 'my_lesson');
  const asides = fs.readdirSync(folder).filter((name) => /^my_lesson\.m\.damaged-\d{8}-\d{6}$/.test(name));
  assert.equal(asides.length, 1, fs.readdirSync(folder).join(', '));
  assert.ok(fs.readFileSync(path.join(folder, asides[0])).equals(damaged));

  const page = await ctx.browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(address);
  const text = `Файл «my_lesson.m» повреждён и сохранён как «${asides[0]}»`;
  const toast = page.locator('.q-notification').filter({ hasText: text });
  await eventually(async () => assert.match(await toast.getAttribute('class'), /bg-negative/));
  await page.close();

  started.kill('SIGTERM');
  assert.equal((await started.exited()).code, 0);
  assert.ok(fs.readFileSync(path.join(folder, asides[0])).equals(damaged), 'the copy is left alone');
  const lines = logLines(logFiles(started.home)[0]);
  assert.ok(lines.some((line) => / WARNING Файл .*my_lesson\.m .*перенесён в .*\.damaged-/.test(line)), lines.join('\n'));
});

test('a window without a display: serves alone and says on standard error where to open it', async () => {
  const started = start({ args: [], env: { DISPLAY: '', WAYLAND_DISPLAY: '' } });
  const address = await started.firstLine();
  assert.match(address, /^http:\/\/localhost:\d+\/\?token=[0-9a-f]{32}$/);
  await eventually(async () => assert.ok(started.stderr().includes(address), started.stderr()));
  await expectShutdown(started, 'SIGTERM');
});

test('an unknown option: a usage message in Russian, status 2, nothing made', async () => {
  const started = start({ args: ['--no-such-option'] });
  const { code } = await started.exited();
  assert.equal(code, 2);
  assert.match(started.stderr(), /Использование: kestrova \[--no-window\]/);
  assert.equal(started.stdout(), '');
  assert.deepEqual(entries(started.home), []);
});

test('--help: the usage on standard output, status 0, nothing made', async () => {
  const started = start({ args: ['--help'] });
  const { code } = await started.exited();
  assert.equal(code, 0);
  assert.match(started.stdout(), /^Использование: kestrova \[--no-window\]\n/);
  assert.match(started.stdout(), /--help/);
  assert.equal(started.stderr(), '');
  assert.deepEqual(entries(started.home), []);
});

const browser = await launchBrowser();
let failed = 1;
try {
  failed = await run({ browser });
} finally {
  await browser.close();
  for (const home of homes) fs.rmSync(home, { recursive: true, force: true });
}
process.exit(failed === 0 ? 0 : 1);
