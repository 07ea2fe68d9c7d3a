// The installed program with its native window, on a private X display (Xvfb and a
// window manager): the full-screen button and its keys put that window into full screen
// and take it out again. The button is pressed on a second view of the main page, in Chromium:
// the flags and the window belong to the process, not to one page.
// Usage: node native_window.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { runInBrowser } from './installed_program.mjs';
import { available, showsPage, startDisplay, windowByTitle, x } from './x_display.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
screenshotter(screenshotFolder);  // makes the folder
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const children = [];
const folders = [];

// The program's top-level window, found by its title.
const programWindow = (display) => windowByTitle(display, demo.name);
const windowState = (display, id) => x(display, 'xprop', ['-id', id, '_NET_WM_STATE']);

async function stopAll() {
  for (const child of children.reverse()) {
    if (child.exitCode !== null) continue;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await ended;
  }
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
}

test('the full-screen button and its keys put the native window into full screen and back', async (ctx) => {
  if (!available('Xvfb') || !available('openbox') || !available('xprop')) {
    console.log('skipped: no Xvfb, openbox or xprop');
    return;
  }
  const display = await startDisplay(children);
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-e2e-home-'));
  folders.push(home);
  // The test starts the program, so it may give the run's secret, as a script would.
  const token = crypto.randomBytes(16).toString('hex');
  const program = spawn(path.join(stage, 'kestrova'), [], {
    cwd: stage, env: { ...process.env, HOME: home, DISPLAY: display, WAYLAND_DISPLAY: '', KESTROVA_TOKEN: token }, stdio: 'ignore' });
  children.push(program);

  // With a window the address is only in the log.
  const logs = path.join(home, 'kestrova', demo.short_name, 'logs');
  const url = await eventually(() => {
    const log = fs.readdirSync(logs).map((name) => fs.readFileSync(path.join(logs, name), 'utf8')).join('');
    const found = log.match(/Сервер запущен: (http:\/\/localhost:\d+\/)/);
    assert.ok(found, log);
    return found[1];
  }, 20000);
  const id = await eventually(() => {
    const found = programWindow(display);
    assert.ok(found, 'the window is open');
    return found;
  }, 20000);
  // As a user would, the button is pressed once the window shows its page.
  await showsPage(display, path.join(screenshotFolder, 'native-window.png'));
  assert.doesNotMatch(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/);

  const page = await ctx.browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(`${url}?token=${token}`);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  const fullScreenButton = page.locator('.q-drawer--right .q-btn').filter({ hasText: /^fullscreen$/ });

  await fullScreenButton.click();
  await eventually(() => assert.match(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/));
  await showsPage(display, path.join(screenshotFolder, 'native-window-full-screen.png'));

  await fullScreenButton.click();
  await eventually(() => assert.doesNotMatch(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/));

  // The presenter keys send the button's own event: the window follows them too.
  await page.locator('.q-drawer--right div.text-center').click();
  for (const [enter, leave] of [['F11', 'Escape'], ['F5', 'F5']]) {
    await page.keyboard.press(enter);
    await eventually(() => assert.match(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/, enter));
    await page.keyboard.press(leave);
    await eventually(() => assert.doesNotMatch(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/, leave));
  }
  await page.close();
});

await runInBrowser(stopAll);
