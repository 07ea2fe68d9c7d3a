// The whole update path on this machine: version A installed per user by its own
// installer (scripts/make-update), version B's update archive made the same way and
// offered by the tests' update service on loopback, the offer accepted in the browser,
// B installed in A's place and running, the user's data kept; then a damaged update
// refused by the running B, which stays installed and working.
// Both versions are the program reaching the service its environment names (the
// tests' own), with the catalogue's version set: A 1.0.0, B 1.1.0.
// Usage: node update_path.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER UPDATE_TEST_PROGRAM SOURCE_DIR BUILD_DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { closeOnSignal, eventually, launchBrowser, run, screenshotter, test } from './harness.mjs';
import { stageVariant } from './stage_variant.mjs';
import {
  makeInstallerKeys, offerDialog, openMainPage, startUpdateService, startWithService, toast,
} from './update_service.mjs';

const [stage, catalogueJson, screenshotFolder, testProgram, sourceDir, buildDir] =
  process.argv.slice(2).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const product = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-e2e-update-path-'));
const home = path.join(scratch, 'home');
const installed = path.join(home, '.local', 'share', 'kestrova');
const userFolder = path.join(home, 'kestrova', product.short_name);
const account = 'kestrova';
const password = 'пароль & ключ=1';

// A build folder for make-update: a stage of the version given, and this build's
// desktop files.
function versionBuild(version) {
  const folder = path.join(scratch, 'build-' + version);
  fs.mkdirSync(folder);
  const variant = stageVariant(stage, catalogueJson, (fields) => { fields.version = version; }, { program: testProgram });
  fs.copyFileSync(path.join(stage, '_internal', 'kestrova-window.so'), path.join(variant, '_internal', 'kestrova-window.so'));
  fs.rmSync(path.join(variant, 'catalogue.json'));
  fs.renameSync(variant, path.join(folder, 'stage'));
  fs.symlinkSync(path.join(buildDir, 'package'), path.join(folder, 'package'));
  return folder;
}

// Makes the version's signed installer and update archive; their paths.
function makeUpdate(version, keyFile) {
  const out = path.join(scratch, 'update-' + version);
  execFileSync(path.join(sourceDir, 'scripts', 'make-update'), [versionBuild(version), keyFile, out], { stdio: 'pipe' });
  return { installer: path.join(out, 'kestrova-installer.run'), archive: path.join(out, 'kestrova-update.zip') };
}

const installedVersion = () => JSON.parse(execFileSync(path.join(installed, 'kestrova-catalogue'),
  ['dump', path.join(installed, '_internal', 'app.data')], { encoding: 'utf8' }))[0].fields.version;

function offer(service, version, archiveName, mode = '') {
  service.configure({
    account,
    password,
    versions: { [product.uid]: [version] },
    links: { [product.uid]: [{ WinLink: null, LinuxLink: service.fileAddress(archiveName, mode), MacLink: null }] },
  });
}

// The installed program, started from its launcher as the desktop entry does.
const startInstalled = (ctx) => startWithService(path.join(home, '.local', 'bin', 'kestrova'), ['--no-window'],
  ctx.service, { home, env: { XDG_DATA_HOME: '' }, publicKey: ctx.keys.publicKey, account, password });

const leftovers = () => fs.readdirSync(path.dirname(installed)).filter((name) => name.startsWith('kestrova.'));
const logText = () => fs.readdirSync(path.join(userFolder, 'logs'))
  .map((name) => fs.readFileSync(path.join(userFolder, 'logs', name), 'utf8')).join('');

test('A installed per user, B offered and accepted in the browser: B in A\'s place, running, the data kept', async (ctx) => {
  fs.mkdirSync(path.join(userFolder, 'my_lesson'), { recursive: true });
  fs.writeFileSync(path.join(userFolder, 'my_lesson', 'note.t'), 'урок учителя');
  execFileSync(ctx.a.installer, [], { env: { ...process.env, HOME: home, XDG_DATA_HOME: '' }, stdio: 'pipe' });
  assert.equal(installedVersion(), '1.0.0');

  fs.copyFileSync(ctx.b.archive, path.join(ctx.service.root, 'b.zip'));
  offer(ctx.service, '1.1.0', 'b.zip');
  const a = await startInstalled(ctx);
  try {
    const page = await openMainPage(ctx.browser, a);
    const dialog = offerDialog(page);
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /1\.1\.0[\s\S]*Текущая версия: 1\.0\.0/);
    await dialog.getByRole('button', { name: 'Да хочу скачать обновление' }).click();
    await toast(page, 'Обновление успешно закаченно').waitFor({ timeout: 30000 });
    const { code } = await a.exited;
    assert.equal(code, 0, 'A ended by itself');
    await page.close();
  } finally {
    await a.stop();
  }
  // The installer, started by A with A's folder, puts B there after A has gone.
  // Its last word comes after the swap and the desktop entry.
  await eventually(() => assert.match(a.output(), new RegExp(`kestrova-installer: установлено в ${installed}`)), 60000);
  assert.equal(installedVersion(), '1.1.0');
  assert.deepEqual(leftovers(), []);
  assert.equal(fs.readFileSync(path.join(userFolder, 'my_lesson', 'note.t'), 'utf8'), 'урок учителя');
  assert.ok(fs.existsSync(path.join(userFolder, 'my_lesson', 'my_lesson.m')), 'A saved the lesson on its way out');

  const b = await startInstalled(ctx);
  try {
    const page = await openMainPage(ctx.browser, b);
    // B is what the service has: it offers nothing.
    await eventually(() => assert.match(logText(), /Новой версии нет: у сервиса обновлений "1\.1\.0"/), 15000);
    assert.equal(await offerDialog(page).count(), 0);
    await shot(page, 'update-path-b-installed');
    await page.close();
  } finally {
    await b.stop();
  }
});

test('a damaged update of the running B is refused: B stays installed and working', async (ctx) => {
  const damaged = makeUpdate('1.2.0', ctx.keys.keyFile);
  // A byte of the installer changed after signing: the signature no longer holds.
  const unpacked = fs.mkdtempSync(path.join(scratch, 'damaged-'));
  execFileSync('unzip', ['-q', damaged.archive, '-d', unpacked]);
  const installer = path.join(unpacked, 'kestrova-installer.run');
  const bytes = fs.readFileSync(installer);
  bytes[bytes.length - 100] ^= 0xff;
  fs.writeFileSync(installer, bytes);
  const archive = path.join(ctx.service.root, 'damaged.zip');
  execFileSync('zip', ['-q', '-j', '-X', archive, installer, installer + '.sig']);
  offer(ctx.service, '1.2.0', 'damaged.zip');
  const before = crypto.createHash('sha256').update(fs.readFileSync(path.join(installed, 'kestrova'))).digest('hex');

  const b = await startInstalled(ctx);
  try {
    const page = await openMainPage(ctx.browser, b);
    await offerDialog(page).waitFor();
    await offerDialog(page).getByRole('button', { name: 'Да хочу скачать обновление' }).click();
    await toast(page, 'Ошибка обновления').waitFor({ timeout: 30000 });
    assert.ok(b.running(), 'B ended');
    assert.match(logText(), /ERROR установщик не прошёл проверку/);
    // Still working: the page builds again.
    await page.reload();
    await offerDialog(page).waitFor();
    await page.close();
  } finally {
    await b.stop();
  }
  assert.equal(installedVersion(), '1.1.0');
  assert.equal(crypto.createHash('sha256').update(fs.readFileSync(path.join(installed, 'kestrova'))).digest('hex'), before);
  assert.deepEqual(leftovers(), []);
});

const service = await startUpdateService(sourceDir);
const keys = makeInstallerKeys(sourceDir, service.dir);
const a = makeUpdate('1.0.0', keys.keyFile);
const b = makeUpdate('1.1.0', keys.keyFile);
const browser = await launchBrowser();
closeOnSignal(() => browser.close(), () => service.stop());
const failed = await run({ browser, service, keys, a, b });
await browser.close();
await service.stop();
service.remove();
fs.rmSync(scratch, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
