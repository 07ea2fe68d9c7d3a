// The installed program's server against other pages and other processes on the
// machine: the run's secret, framing, a flood of page requests from a foreign page,
// from a page on another port of localhost and from a page of our own origin, a flood
// of idle connections under the desktop's descriptor limit, and a process of another
// account.
// Usage: node local_server.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { programRunner, runInBrowser } from './installed_program.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const runner = programRunner(stage, catalogueJson);
const foreignServers = [];

const residentMiB = (pid) => Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024;

// One plain request from this process, which has neither the cookie nor the token.
function request(port, target, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const sent = http.request({ host: '127.0.0.1', port, path: target, method, headers: { Host: `localhost:${port}`, ...headers } },
      (answer) => {
        answer.resume();
        answer.on('end', () => resolve({ status: answer.statusCode, headers: answer.headers }));
      });
    sent.on('error', reject);
    sent.end();
  });
}

// A page on another origin (another port of loopback), as any site could serve.
async function foreignSite(html) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  foreignServers.push(server);
  return `http://127.0.0.1:${server.address().port}/`;
}

async function openMainPage(ctx, url) {
  const page = await ctx.browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { timeout: 20000 });
  return page;
}

test('without the cookie or the token every page, socket, upload and lesson file is refused; the window\'s address lets the page in', async (ctx) => {
  const program = await runner.start(stage);
  const port = program.port;
  const origin = { Origin: `http://localhost:${port}` };
  const cases = [
    ['GET', '/', {}], ['GET', '/?token=wrong', {}], ['GET', '/', { Cookie: `kestrova-${port}=wrong` }],
    ['POST', '/_upload/page/1', origin], ['GET', '/_download/page/file', {}], ['GET', '/_media/picture.png', {}],
    ['GET', '/_ws?page=x', { ...origin, Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' }],
  ];
  for (const [method, target, headers] of cases)
    assert.equal((await request(port, target, { method, headers })).status, 403, `${method} ${target} ${JSON.stringify(headers)}`);
  // The public files stay open.
  assert.equal((await request(port, '/_internal/web/client.js')).status, 200);

  const token = new URL(program.url).searchParams.get('token');
  assert.match(token, /^[0-9a-f]{32}$/);
  const entered = await request(port, `/?token=${token}`);
  assert.equal(entered.status, 200);
  const cookie = entered.headers['set-cookie'].join('; ');
  assert.match(cookie, new RegExp(`kestrova-${port}=${token}`));
  assert.match(cookie, /HttpOnly/);
  assert.match(cookie, /SameSite=Strict/);

  const page = await openMainPage(ctx, program.url);
  // Reloads and the 404 page's way back to "/" go without the token: the cookie does.
  await page.goto(`http://localhost:${port}/`);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await page.close();
  await program.stop();
});

test('another site cannot show the main page in a frame', async (ctx) => {
  const program = await runner.start(stage);
  const site = await foreignSite(`<p>decoy</p><iframe id="frame" src="${program.url}" width="800" height="600"></iframe>`);
  const page = await ctx.browser.newPage();
  await page.goto(site);
  const frameHandle = await page.locator('#frame').elementHandle();
  const frame = await eventually(async () => {
    const found = await frameHandle.contentFrame();
    assert.ok(found);
    return found;
  });
  await eventually(async () => {
    const inside = await frame.evaluate(() => ({ client: Boolean(window.pageClient), app: document.querySelector('#app') !== null }))
      .catch(() => ({ client: false, app: false }));   // an error page of the browser's own
    assert.deepEqual(inside, { client: false, app: false });
  });
  assert.doesNotMatch(program.log(), /Ошибка/);
  await page.close();
  await program.stop();
});

test('a foreign page that requests the main page again and again leaves the server under 64 MiB', async (ctx) => {
  const program = await runner.start(stage);
  const before = residentMiB(program.pid);
  const target = `http://localhost:${program.port}/`;
  const site = await foreignSite('<p>flood</p>');
  const page = await ctx.browser.newPage();
  await page.goto(site);
  const sent = await page.evaluate(async (address) => {
    let count = 0;
    const until = Date.now() + 8000;
    while (Date.now() < until) {
      const batch = [];
      for (let i = 0; i < 20; i++) batch.push(fetch(`${address}?x=${count++}`, { mode: 'no-cors' }).catch(() => {}));
      await Promise.all(batch);
    }
    return count;
  }, target);
  const after = residentMiB(program.pid);
  console.log(`     ${sent} requests from a foreign page: resident ${before.toFixed(1)} MiB -> ${after.toFixed(1)} MiB`);
  assert.ok(sent > 500, `only ${sent} requests sent`);
  assert.ok(after < 64, `resident ${after.toFixed(1)} MiB`);
  await page.close();
  await program.stop();
});

// Starts fetching address again and again from page, 20 at a time, with the cookies
// a page of that site may send, until stop() (or 20 s); stop() answers the count.
async function startFlood(page, address) {
  await page.evaluate((target) => {
    window.flood = { count: 0, stopped: false };
    const until = Date.now() + 20000;
    const worker = async () => {
      while (!window.flood.stopped && Date.now() < until) {
        await fetch(`${target}?flood=${window.flood.count++}`, { mode: 'no-cors', credentials: 'include' }).catch(() => {});
      }
    };
    window.flood.done = Promise.all(Array.from({ length: 20 }, worker));
  }, address);
  return {
    stop: () => page.evaluate(async () => {
      window.flood.stopped = true;
      await window.flood.done;
      return window.flood.count;
    }),
  };
}

// The window's page loaded anew while the flood runs: its time to a connected client.
async function loadDuringFlood(windowPage, flood, port) {
  // Once the flood is well under way.
  await eventually(async () => assert.ok(await flood.page.evaluate(() => window.flood.count) > 200));
  const started = Date.now();
  await windowPage.goto(`http://localhost:${port}/`);
  await windowPage.waitForFunction(() => window.pageClient && window.pageClient.connected, null, { timeout: 30000 });
  return Date.now() - started;
}

const pushedOut = (log) => (log.match(/слишком много страниц ждут клиента/g) || []).length;

// The window's page in a browser context of its own, which the flood's page shares.
async function windowInContext(ctx, program) {
  const context = await ctx.browser.newContext();
  const windowPage = await context.newPage();
  await windowPage.goto(program.url);
  await windowPage.waitForFunction(() => window.pageClient && window.pageClient.connected);
  return { context, windowPage };
}

test('a page on another port of localhost gets 403 for the main page, and the window\'s load stays quick meanwhile', async (ctx) => {
  const program = await runner.start(stage);
  const { context, windowPage } = await windowInContext(ctx, program);
  // Another port of localhost is the same site: the browser sends it the cookie.
  const site = (await foreignSite('<p>flood</p>')).replace('127.0.0.1', 'localhost');
  const floodPage = await context.newPage();
  const statuses = new Map();
  floodPage.on('response', (answer) => {
    if (new URL(answer.url()).port === String(program.port)) statuses.set(answer.status(), (statuses.get(answer.status()) || 0) + 1);
  });
  await floodPage.goto(site);
  const flood = { page: floodPage, ...(await startFlood(floodPage, `http://localhost:${program.port}/`)) };
  const loadTime = await loadDuringFlood(windowPage, flood, program.port);
  const sent = await flood.stop();
  console.log(`     ${sent} same-site requests for the main page: ${JSON.stringify([...statuses])}; the window's load took ${loadTime} ms`);
  assert.deepEqual([...statuses.keys()], [403]);
  assert.equal(pushedOut(program.log()), 0, 'pages were built for the flood');
  assert.ok(loadTime < 5000, `the window's load took ${loadTime} ms`);
  await context.close();
  await program.stop();
});

test('a page of our own origin that fetches the main page again and again never pushes out the window\'s load', async (ctx) => {
  const program = await runner.start(stage);
  const { context, windowPage } = await windowInContext(ctx, program);
  // A resource page, say, is of our own origin: its fetches carry the cookie, but only a
  // window's load gets the page built.
  const floodPage = await context.newPage();
  const statuses = new Map();
  floodPage.on('response', (answer) => {
    if (new URL(answer.url()).pathname === '/') statuses.set(answer.status(), (statuses.get(answer.status()) || 0) + 1);
  });
  await floodPage.goto(`http://localhost:${program.port}/resources/intro/what-is-physics.html`);
  const flood = { page: floodPage, ...(await startFlood(floodPage, `http://localhost:${program.port}/`)) };
  const loadTime = await loadDuringFlood(windowPage, flood, program.port);
  const sent = await flood.stop();
  const log = program.log();
  console.log(`     ${sent} same-origin fetches of the main page: ${JSON.stringify([...statuses])}; the window's load took ${loadTime} ms`);
  assert.deepEqual([...statuses.keys()], [403]);
  assert.equal(pushedOut(log), 0, 'pages were built for the fetches');
  assert.ok(loadTime < 5000, `the window's load took ${loadTime} ms`);
  assert.ok(await windowPage.locator('.q-tree').first().isVisible());
  await context.close();
  await program.stop();
});

test('1,100 idle connections under a limit of 1,024 descriptors: the page still loads', async (ctx) => {
  const folder = stage;
  const program = await runner.start(folder, {
    program: 'prlimit', args: ['--nofile=1024:1024', path.join(folder, 'kestrova'), '--no-window'] });
  const idle = [];
  for (let i = 0; i < 1100; i++) {
    const socket = net.connect(program.port, '127.0.0.1');
    socket.on('error', () => {});
    idle.push(socket);
  }
  await Promise.all(idle.map((socket) => new Promise((resolve) => {
    if (socket.readyState === 'open') resolve();
    socket.once('connect', resolve);
    socket.once('close', resolve);
  })));
  const page = await openMainPage(ctx, program.url);
  await page.close();
  for (const socket of idle) socket.destroy();
  assert.doesNotMatch(program.log(), /Too many open files|Слишком много открытых файлов/);
  await program.stop();
});

test('a process of another account is refused even with the right Origin', async () => {
  if (typeof process.getuid !== 'function' || process.getuid() !== 0) {
    console.log('     skipped: only root can start a process of "nobody"');
    return;
  }
  const program = await runner.start(stage);
  const port = program.port;
  // The other account sends what the page would send, without the secret it cannot read.
  const script = `
    const http = require('node:http');
    const ask = (method, path) => new Promise((resolve) => {
      const r = http.request({ host: '127.0.0.1', port: ${port}, path, method,
        headers: { Host: 'localhost:${port}', Origin: 'http://localhost:${port}', 'Content-Type': 'text/plain' } },
        (a) => { a.resume(); resolve(a.statusCode); });
      r.on('error', () => resolve(0));
      r.end(method === 'POST' ? 'x' : undefined);
    });
    (async () => console.log(JSON.stringify([await ask('GET', '/'), await ask('POST', '/_upload/p/1')])))();`;
  const output = execFileSync(process.execPath, ['-e', script], { uid: 65534, gid: 65534, encoding: 'utf8', cwd: '/' });
  assert.equal(execFileSync('id', ['-un'], { uid: 65534, gid: 65534, encoding: 'utf8' }).trim(), 'nobody');
  assert.deepEqual(JSON.parse(output), [403, 403]);
  await program.stop();
});

await runInBrowser(async () => {
  for (const server of foreignServers) server.close();
  await runner.cleanUp();
});
