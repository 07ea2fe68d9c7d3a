// The update offer of the main page against the tests' own update service on loopback
// (HTTPS, a CA of the test's own): no offer for the same or an older version, one
// check however many pages are built, none without the service, the offer for a newer one with "Отмена" and a reload, an update
// accepted (progress, the signed installer run with the installation folder, the
// program ending with the lesson saved), a damaged installer refused, the service gone
// before the run, a download that stalls (given up attempt by attempt), and one
// stopped with "Отмена".
// Usage: node updates.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER UPDATE_TEST_PROGRAM SOURCE_DIR
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { closeOnSignal, eventually, launchBrowser, run, screenshotter, test } from './harness.mjs';
import { stageVariant } from './stage_variant.mjs';
import {
  makeInstallerKeys, markerInstaller, offerDialog, openMainPage, packArchive, startUpdateService, startWithService,
  toast, waitDialog,
} from './update_service.mjs';

const [stage, catalogueJson, screenshotFolder, testProgram, sourceDir] =
  process.argv.slice(2).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const product = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-e2e-updates-run-'));
// A form body's worst: "&", "=" and a blank in both.
const account = 'учитель & co=1';
const password = 'p&ss=w rd+%';

const installation = stageVariant(stage, catalogueJson, () => {}, { program: testProgram });
const versionPath = `/api/products/get_version_by_uin/${product.uid}`;
const linksPath = `/api/files/get_product_urls_by_uin/${product.uid}`;

function offering(service, version, link, extra = {}) {
  service.configure({
    account,
    password,
    versions: { [product.uid]: [version] },
    links: { [product.uid]: [{ WinLink: null, LinuxLink: link, MacLink: null }] },
    ...extra,
  });
}

let homeNumber = 0;
// The program from its folder with a fresh HOME, reaching the service (and probe) given.
async function startProgram({ service, probe, publicKey = '', env = {} }) {
  const home = path.join(scratch, `home-${++homeNumber}`);
  fs.mkdirSync(home);
  const program = await startWithService(path.join(installation, 'kestrova'), ['--no-window'], service,
    { cwd: installation, home, probe, publicKey, account, password, env });
  const userFolder = path.join(home, 'kestrova', product.short_name);
  return {
    ...program,
    home,
    userFolder,
    log() {
      const folder = path.join(userFolder, 'logs');
      return fs.readdirSync(folder).map((name) => fs.readFileSync(path.join(folder, name), 'utf8')).join('');
    },
  };
}

const requestsTo = (service, prefix) => service.requests().filter((request) => request.path.startsWith(prefix));

// A signed installer in an archive, with padding so the download takes a few pieces.
function signedArchive(ctx, name, { marker, damage = false, padding = 3 << 20 }) {
  const folder = fs.mkdtempSync(path.join(scratch, 'installer-'));
  const installer = path.join(folder, 'kestrova-installer.run');
  fs.writeFileSync(installer, markerInstaller(marker));
  ctx.keys.sign(installer);
  if (damage) fs.appendFileSync(installer, '\ntouch /tmp/never\n');
  return packArchive(ctx.service, name, {
    'kestrova-installer.run': { copy: installer },
    'kestrova-installer.run.sig': { copy: installer + '.sig' },
    'payload.bin': crypto.randomBytes(padding),
  });
}

test('the same version or an older one at the service: the page is built and nothing is offered', async (ctx) => {
  for (const version of [product.version, '0.9.9', '1.0.x']) {
    offering(ctx.service, version, ctx.service.fileAddress('none.zip'));
    const program = await startProgram({ service: ctx.service });
    try {
      const page = await openMainPage(ctx.browser, program);
      await eventually(() => assert.match(program.log(), /INFO Новой версии нет: у сервиса обновлений /), 15000);
      assert.equal(await offerDialog(page).count(), 0, version);
      const asked = requestsTo(ctx.service, versionPath).at(-1);
      assert.equal(asked.token_ok, true, 'the version request carries a fresh token');
      assert.equal(requestsTo(ctx.service, '/api/auth/token').at(-1).login_ok, true, 'the account reached the service intact');
      assert.equal(requestsTo(ctx.service, linksPath).length, 0);
      assert.ok(!program.log().includes(password), 'the password is in the log');
      // The checks ran in processes of their own: neither the service's module nor libcurl
      // and its TLS library is mapped here (libzip brings libcrypto of its own).
      const mapped = fs.readFileSync(`/proc/${program.pid}/maps`, 'utf8');
      assert.doesNotMatch(mapped, /libcurl|libssl|kestrova-update\.so/, 'the checks left their libraries mapped');
      await page.close();
    } finally {
      await program.stop();
    }
  }
});

// Sends count requests for the main page with the run's cookie, 6 at a time, as a
// browser loads a note's pictures whose addresses lead to "/"; answers their statuses.
async function loadMainPageOften(program, count) {
  const url = new URL(program.url);
  const headers = { Host: url.host, Cookie: `kestrova-${url.port}=${url.searchParams.get('token')}` };
  const agent = new http.Agent({ keepAlive: true, maxSockets: 6 });
  const statuses = new Map();
  let next = 0;
  const worker = async () => {
    while (next < count) {
      const status = await new Promise((resolve) => {
        const sent = http.get({ host: '127.0.0.1', port: url.port, path: `/?n=${next++}`, headers, agent }, (answer) => {
          answer.resume();
          answer.on('end', () => resolve(answer.statusCode));
        });
        sent.on('error', () => resolve(0));
      });
      statuses.set(status, (statuses.get(status) || 0) + 1);
    }
  };
  await Promise.all(Array.from({ length: 6 }, worker));
  agent.destroy();
  return statuses;
}

const threadsOf = (pid) => Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/Threads:\s+(\d+)/)[1]);

test('3,000 page builds at once: one update check, its request processes one at a time, the offer from its answer', async (ctx) => {
  offering(ctx.service, '1.2.0', ctx.service.fileAddress('none.zip'));
  const program = await startProgram({ service: ctx.service });
  try {
    const before = ctx.service.requests().length;
    let mostThreads = 0;
    const watch = setInterval(() => { mostThreads = Math.max(mostThreads, threadsOf(program.pid)); }, 10);
    const started = Date.now();
    const statuses = await loadMainPageOften(program, 3000);
    // Whatever checks the builds set off have ended by now: the page a person opens
    // afterwards shows the offer, from the answer kept.
    const page = await openMainPage(ctx.browser, program);
    await offerDialog(page).waitFor();
    clearInterval(watch);
    const asked = ctx.service.requests().slice(before);
    const probes = asked.filter((request) => request.path === '/').length;
    const versions = asked.filter((request) => request.path === versionPath).length;
    const tokens = asked.filter((request) => request.path === '/api/auth/token').length;
    console.log(`     3,000 page builds in ${Date.now() - started} ms (${JSON.stringify([...statuses])}): ` +
      `${probes} probes, ${versions} version requests, ${probes + versions} request processes, at most ${mostThreads} threads`);
    assert.deepEqual([...statuses.keys()], [200]);
    assert.equal(probes, 1, 'probes');
    assert.deepEqual([versions, tokens], [1, 1], 'version and token requests');
    assert.ok(mostThreads < 32, `${mostThreads} threads at once`);
    assert.match(program.log(), /Доступна новая версия продукта: 1\.2\.0/);
    await page.close();
  } finally {
    await program.stop();
  }
});

test('without the service: nothing listening, and a probe that never answers; the page at once, no dialog', async (ctx) => {
  // A socket that accepts and never answers stands for a black-holed address.
  const held = [];
  const silent = net.createServer((socket) => held.push(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const closed = net.createServer();
  await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const closedPort = closed.address().port;
  await new Promise((resolve) => closed.close(resolve));
  try {
    for (const probe of [`https://localhost:${closedPort}/`, `https://127.0.0.1:${silent.address().port}/`]) {
      offering(ctx.service, '9.9.9', ctx.service.fileAddress('none.zip'));
      const before = ctx.service.requests().length;
      const program = await startProgram({ service: ctx.service, probe });
      try {
        const page = await openMainPage(ctx.browser, program);
        if (probe.includes(String(silent.address().port))) {
          // Built while the probe still waits for its answer.
          assert.equal(held.filter((socket) => !socket.destroyed).length, 1, 'the probe is still waiting');
        }
        await eventually(() => assert.match(program.log(), /ERROR /), 15000);
        assert.equal(await offerDialog(page).count(), 0);
        assert.equal(await page.locator('.q-notification').count(), 0, 'no message');
        assert.equal(ctx.service.requests().length, before, 'the service was asked without the probe');
        await page.close();
      } finally {
        await program.stop();
      }
    }
  } finally {
    for (const socket of held) socket.destroy();
    await new Promise((resolve) => silent.close(resolve));
  }
});

test('a newer version: the offer over the page; "Отмена" closes it, a reload brings it back', async (ctx) => {
  offering(ctx.service, '1.2.0', ctx.service.fileAddress('none.zip'));
  const program = await startProgram({ service: ctx.service });
  try {
    const page = await openMainPage(ctx.browser, program);
    const offer = offerDialog(page);
    await offer.waitFor();
    const texts = (await offer.innerText()).split('\n').map((line) => line.trim()).filter((line) => line);
    assert.deepEqual(texts, ['Доступна новая версия продукта:', '1.2.0', `Текущая версия: ${product.version}`,
      'Да хочу скачать обновление', 'Отмена']);
    // Once its opening transition is over.
    await eventually(async () => assert.equal(await page.locator('.q-dialog [class*="q-transition--"]').count(), 0));
    const box = await offer.boundingBox();
    assert.ok(Math.abs(box.width - 720) < 1, `the card is ${box.width} px wide`);
    assert.match(await page.locator('.q-dialog__backdrop').evaluate((b) => getComputedStyle(b).backdropFilter), /blur/);
    // The page is there under the offer.
    assert.ok(await page.locator('.q-tree').first().isVisible());
    await shot(page, 'update-offer');

    await offer.getByRole('button', { name: 'Отмена' }).click();
    await offer.waitFor({ state: 'detached' });
    assert.equal(requestsTo(ctx.service, linksPath).length, 0, 'nothing was fetched');

    await page.reload();
    await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
    await offerDialog(page).waitFor();
    // Escape closes it too.
    await page.keyboard.press('Escape');
    await offerDialog(page).waitFor({ state: 'detached' });
    assert.equal(requestsTo(ctx.service, linksPath).length, 0);
    await page.close();
  } finally {
    await program.stop();
  }
});

test('accepting: progress in the wait dialog, the page still answers, the installer runs, the program ends', async (ctx) => {
  const marker = path.join(scratch, 'installed-marker');
  signedArchive(ctx, 'update.zip', { marker });
  // The first transfer breaks halfway; the next attempt is held until the halfway
  // state has been looked at, then resumes.
  const link = ctx.service.fileAddress('update.zip', 'break');
  offering(ctx.service, '1.2.0', link, { hold_resumed: true });
  const program = await startProgram({ service: ctx.service, publicKey: ctx.keys.publicKey });
  try {
    await acceptAndWatch(ctx, program, marker, () => offering(ctx.service, '1.2.0', link));
  } finally {
    await program.stop();
  }
});

// A persistent dialog answers an attempt to close it by shaking its card: what it
// does is seen, not guessed from a pause.
async function refusedToClose(page, attempt) {
  await page.evaluate(() => {
    window.dialogShaken = false;
    const observer = new MutationObserver(() => {
      if (document.querySelector('.q-dialog__inner.q-animate--scale')) window.dialogShaken = true;
    });
    observer.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'] });
  });
  await attempt();
  await page.waitForFunction(() => window.dialogShaken);
}

// The wait dialog's bar says what its text says.
async function barShowsTheText(wait) {
  await eventually(async () => {
    const track = await wait.locator('.q-linear-progress').boundingBox();
    const bar = await wait.locator('.q-linear-progress__model').boundingBox();
    const percent = Number((await wait.locator('[data-test="update-progress"]').innerText()).match(/\((\d+) %\)/)[1]);
    assert.ok(Math.abs((100 * bar.width) / track.width - percent) < 2, `a bar of ${bar.width} of ${track.width} for ${percent} %`);
  });
}

async function acceptAndWatch(ctx, program, marker, resume) {
  const page = await openMainPage(ctx.browser, program);
  await offerDialog(page).waitFor();
  await offerDialog(page).getByRole('button', { name: 'Да хочу скачать обновление' }).click();
  await offerDialog(page).waitFor({ state: 'detached' });
  const wait = waitDialog(page);
  await wait.waitFor();
  assert.match(await wait.innerText(), /Идётся загрузка обновления/);
  // Halfway, while the resumed transfer is held.
  await eventually(async () => assert.match(await wait.locator('[data-test="update-progress"]').innerText(),
    /^\d+,\d из 3,0 МБ \((4\d|5\d) %\)$/), 15000);
  await eventually(async () => assert.equal(await page.locator('.q-dialog [class*="q-transition--"]').count(), 0));
  await barShowsTheText(wait);
  await shot(page, 'update-progress');
  // Escape leaves the wait dialog up (it stands for the download), and the program
  // answers meanwhile: a second page is built while the transfer is held.
  await refusedToClose(page, () => page.keyboard.press('Escape'));
  assert.ok(await wait.isVisible());
  const other = await openMainPage(ctx.browser, program);
  await other.close();
  resume();

  await toast(page, 'Обновление успешно закаченно').waitFor({ timeout: 20000 });
  assert.match(await toast(page, 'Обновление успешно закаченно').getAttribute('class'), /bg-positive/);
  await eventually(() => assert.equal(fs.readFileSync(marker, 'utf8'), installation), 10000);
  const ranges = requestsTo(ctx.service, '/files/').map((request) =>
    (request.headers.find(([name]) => name.toLowerCase() === 'range') || [null, null])[1]);
  assert.equal(ranges.length, 2, 'one broken transfer and one resumed');
  assert.equal(ranges[0], null);
  assert.match(ranges[1], /^bytes=\d+-$/);
  const { code, signal } = await program.exited;
  assert.deepEqual({ code, signal }, { code: 0, signal: null }, 'the program ended by itself');
  const log = program.log();
  assert.match(log, /INFO Выключение\n$/);
  assert.ok(fs.existsSync(path.join(program.userFolder, 'my_lesson', 'my_lesson.m')), 'the lesson was saved');
  assert.ok(!fs.existsSync(path.join(program.home, 'kestrova', 'update', 'update.zip')), 'the archive was kept');
  assert.ok(!log.includes(password));
  await page.close();
}

test('a damaged installer is never run: "Ошибка обновления", and the program goes on', async (ctx) => {
  const marker = path.join(scratch, 'damaged-marker');
  signedArchive(ctx, 'damaged.zip', { marker, damage: true, padding: 1000 });
  offering(ctx.service, '1.2.0', ctx.service.fileAddress('damaged.zip'));
  const program = await startProgram({ service: ctx.service, publicKey: ctx.keys.publicKey });
  try {
    const page = await openMainPage(ctx.browser, program);
    await offerDialog(page).waitFor();
    await offerDialog(page).getByRole('button', { name: 'Да хочу скачать обновление' }).click();
    await toast(page, 'Ошибка обновления').waitFor({ timeout: 20000 });
    assert.match(await toast(page, 'Ошибка обновления').getAttribute('class'), /bg-negative/);
    await waitDialog(page).waitFor({ state: 'detached' });
    // Once the toast has come in.
    await toast(page, 'Ошибка обновления').evaluate((element) =>
      Promise.all(element.closest('.q-notifications__list').getAnimations({ subtree: true }).map((a) => a.finished)));
    await shot(page, 'update-refused');
    assert.match(program.log(), /ERROR Ошибка обновления\n.* ERROR установщик не прошёл проверку/);
    assert.ok(!fs.existsSync(marker), 'the damaged installer ran');
    assert.ok(program.running(), 'the program ended');
    // It goes on: a reload builds the page, with the offer again.
    await page.reload();
    await offerDialog(page).waitFor();
    await page.close();
  } finally {
    await program.stop();
  }
});

test('a download that gets no byte: each attempt gives up after the stall time, then "Ошибка обновления"', async (ctx) => {
  signedArchive(ctx, 'silent.zip', { marker: path.join(scratch, 'silent-marker'), padding: 1000 });
  offering(ctx.service, '1.2.0', ctx.service.fileAddress('silent.zip', 'slow'));
  const before = requestsTo(ctx.service, '/files/').length;
  const program = await startProgram({ service: ctx.service, publicKey: ctx.keys.publicKey,
    env: { KESTROVA_TEST_UPDATE_STALL_TIMEOUT: '1000' } });
  try {
    const page = await openMainPage(ctx.browser, program);
    await offerDialog(page).waitFor();
    await offerDialog(page).getByRole('button', { name: 'Да хочу скачать обновление' }).click();
    await waitDialog(page).waitFor();
    // Five attempts of a second each, with the pauses between them.
    await toast(page, 'Ошибка обновления').waitFor({ timeout: 60000 });
    await waitDialog(page).waitFor({ state: 'detached' });
    assert.equal(requestsTo(ctx.service, '/files/').length - before, 5, 'the attempts are bounded');
    assert.match(program.log(), /ERROR Ошибка обновления\n.* ERROR архив обновления не загружен/);
    assert.ok(program.running());
    await page.close();
  } finally {
    await program.stop();
  }
});

test('"Отмена" in the wait dialog stops a download halfway, removes what it fetched, and the program goes on', async (ctx) => {
  const marker = path.join(scratch, 'cancelled-marker');
  signedArchive(ctx, 'halfway.zip', { marker });
  // Half the archive, then the service holds the transfer open without a byte more.
  offering(ctx.service, '1.2.0', ctx.service.fileAddress('halfway.zip', 'stall-half'));
  const before = requestsTo(ctx.service, '/files/').length;
  const program = await startProgram({ service: ctx.service, publicKey: ctx.keys.publicKey });
  const updateFolder = path.join(program.home, 'kestrova', 'update');
  const archive = path.join(updateFolder, 'update.zip');
  try {
    const page = await openMainPage(ctx.browser, program);
    await offerDialog(page).waitFor();
    await offerDialog(page).getByRole('button', { name: 'Да хочу скачать обновление' }).click();
    const wait = waitDialog(page);
    await wait.waitFor();
    await eventually(async () => assert.match(await wait.locator('[data-test="update-progress"]').innerText(),
      /^\d+,\d из 3,0 МБ \((4\d|5\d) %\)$/), 15000);
    await eventually(() => assert.ok(fs.statSync(archive).size > 1 << 20, 'half the archive is on disk'));
    await eventually(async () => assert.equal(await page.locator('.q-dialog [class*="q-transition--"]').count(), 0));
    await barShowsTheText(wait);
    await shot(page, 'update-wait-cancel');
    // A click beside the dialog leaves it up, as Escape does.
    await refusedToClose(page, () => page.mouse.click(10, 10));
    assert.ok(await wait.isVisible());

    await wait.getByRole('button', { name: 'Отмена' }).click();
    await wait.waitFor({ state: 'detached' });
    await eventually(() => assert.match(program.log(), /INFO Загрузка обновления отменена\n/));
    assert.ok(!fs.existsSync(archive), 'the partial archive is left');
    assert.ok(!fs.existsSync(updateFolder), 'the update folder is left');
    assert.doesNotMatch(program.log(), /Ошибка обновления/);
    assert.equal(await toast(page, 'Ошибка обновления').count(), 0);
    assert.equal(requestsTo(ctx.service, '/files/').length - before, 1, 'no attempt after the stop');
    assert.ok(!fs.existsSync(marker));
    assert.ok(program.running());
    // As before the offer: a reload offers the update again.
    await page.reload();
    await offerDialog(page).waitFor();
    await page.close();
  } finally {
    await program.stop();
  }
});

test('the service gone between the offer and the run: "Ошибка обновления", nothing downloaded', async (ctx) => {
  offering(ctx.service, '1.2.0', ctx.service.fileAddress('update.zip'));
  const program = await startProgram({ service: ctx.service, publicKey: ctx.keys.publicKey });
  try {
    const page = await openMainPage(ctx.browser, program);
    await offerDialog(page).waitFor();
    await ctx.service.stop();
    await offerDialog(page).getByRole('button', { name: 'Да хочу скачать обновление' }).click();
    await toast(page, 'Ошибка обновления').waitFor({ timeout: 20000 });
    await waitDialog(page).waitFor({ state: 'detached' });
    assert.match(program.log(), /ERROR Ошибка обновления\n.* ERROR ссылки на обновление не получены/);
    assert.ok(program.running());
    await page.close();
  } finally {
    await program.stop();
  }
});

const service = await startUpdateService(sourceDir);
const keys = makeInstallerKeys(sourceDir, service.dir);
const browser = await launchBrowser();
closeOnSignal(() => browser.close(), () => service.stop());
const failed = await run({ browser, service, keys });
await browser.close();
await service.stop();
service.remove();
fs.rmSync(installation, { recursive: true, force: true });
fs.rmSync(scratch, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
