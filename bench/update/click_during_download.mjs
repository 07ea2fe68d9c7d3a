// How fast the page answers a click while an update downloads: the time from a click
// on a tab of the left drawer to the server's change of the tool columns shown (a round
// trip through the server's loop), first on the idle page (the yardstick), then during the download of
// a large update archive from the tests' update service on loopback, round by round.
// Prints median and largest figures and their ratio. Not a test: it never fails on them.
//
// Usage (after a build):
//   node bench/update/click_during_download.mjs BUILD_DIR [ROUNDS] [MiB]
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';
import {
  makeInstallerKeys, markerInstaller, offerDialog, openMainPage, packArchive, startUpdateService, startWithService,
  toast, waitDialog,
} from '../../tests/e2e/update_service.mjs';

const buildDir = path.resolve(process.argv[2]);
const rounds = Number(process.argv[3] || 3);
const mib = Number(process.argv[4] || 200);
const sourceDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const catalogueJson = path.join(sourceDir, 'sample', 'catalogue.json');
const product = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-update-'));
const installation = stageVariant(path.join(buildDir, 'stage'), catalogueJson, () => {},
  { program: path.join(buildDir, 'tests', 'e2e', 'update_test_program') });

const service = await startUpdateService(sourceDir);
const keys = makeInstallerKeys(sourceDir, service.dir);
const installer = path.join(scratch, 'kestrova-installer.run');
fs.writeFileSync(installer, markerInstaller(path.join(scratch, 'marker')));
keys.sign(installer);
const payload = path.join(scratch, 'payload.bin');
const chunk = Buffer.alloc(1 << 20);
const out = fs.openSync(payload, 'w');
for (let i = 0; i < mib; i++) fs.writeSync(out, crypto.randomFillSync(chunk));
fs.closeSync(out);
packArchive(service, 'update.zip', {
  'kestrova-installer.run': { copy: installer },
  'kestrova-installer.run.sig': { copy: installer + '.sig' },
  'payload.bin': { copy: payload },
});
service.configure({
  account: 'a',
  password: 'p',
  versions: { [product.uid]: ['99.0.0'] },
  links: { [product.uid]: [{ LinuxLink: service.fileAddress('update.zip') }] },
});

const browser = await launchBrowser();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const largest = (values) => Math.max(...values);

// One click on the tab at index, timed in the page from the click to the server's
// answer shown: the bookmark tool column ("remove_circle") shown for the bookmark tab,
// hidden for the product tab.
function clickTab(page, index) {
  return page.evaluate((i) => new Promise((resolve) => {
    const column = [...document.querySelectorAll('i.q-icon')].find((icon) => icon.textContent === 'remove_circle');
    const answered = () => (column.offsetParent !== null) === (i === 1);
    const started = performance.now();
    const observer = new MutationObserver(() => {
      if (!answered()) return;
      observer.disconnect();
      resolve(performance.now() - started);
    });
    observer.observe(document.body, { attributes: true, childList: true, subtree: true });
    document.querySelectorAll('.q-tab')[i].click();
  }), index);
}

console.log(`archive ${mib} MiB; ${rounds} rounds`);
console.log('round  idle median  idle max  download median  download max  clicks  ratio (median)');
const all = { idle: [], busy: [] };
for (let round = 1; round <= rounds; round++) {
  const home = path.join(scratch, `home-${round}`);
  fs.mkdirSync(home);
  const program = await startWithService(path.join(installation, 'kestrova'), ['--no-window'], service,
    { cwd: installation, home, account: 'a', password: 'p', publicKey: keys.publicKey });
  const page = await openMainPage(browser, program);
  await offerDialog(page).waitFor();
  await page.keyboard.press('Escape');
  await offerDialog(page).waitFor({ state: 'detached' });
  const idle = [];
  for (let i = 0; i < 20; i++) idle.push(await clickTab(page, (i + 1) % 2));
  // The offer comes back with a reload; accepted, the wait dialog is closed to reach the tabs.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await offerDialog(page).getByRole('button', { name: 'Да хочу скачать обновление' }).click();
  await waitDialog(page).waitFor();
  await page.keyboard.press('Escape');
  await waitDialog(page).waitFor({ state: 'detached' });
  const busy = [];
  const done = toast(page, 'Обновление успешно закаченно');
  for (let i = 0; (await done.count()) === 0; i++) {
    const ms = await clickTab(page, (i + 1) % 2);
    if ((await done.count()) === 0) busy.push(ms);
  }
  await program.exited;
  all.idle.push(...idle);
  all.busy.push(...busy);
  const row = [round, median(idle), largest(idle), median(busy), largest(busy)].map((v, i) => (i ? v.toFixed(1) : v));
  console.log(`${String(row[0]).padEnd(7)}${row[1].padStart(11)}${row[2].padStart(10)}${row[3].padStart(17)}` +
    `${row[4].padStart(14)}${String(busy.length).padStart(8)}${(median(busy) / median(idle)).toFixed(2).padStart(16)}`);
  await page.close();
}
console.log(`all    ${median(all.idle).toFixed(1).padStart(11)}${largest(all.idle).toFixed(1).padStart(10)}` +
  `${median(all.busy).toFixed(1).padStart(17)}${largest(all.busy).toFixed(1).padStart(14)}` +
  `${String(all.busy.length).padStart(8)}${(median(all.busy) / median(all.idle)).toFixed(2).padStart(16)}`);
await browser.close();
await service.stop();
service.remove();
fs.rmSync(scratch, { recursive: true, force: true });
fs.rmSync(installation, { recursive: true, force: true });
