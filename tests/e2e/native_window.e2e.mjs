// The installed program with its native window, on a private X display (Xvfb and a
// window manager): the full-screen button and its keys put that window into full screen
// and take it out again. The button is pressed on a second view of the main page, in Chromium:
// the flags and the window belong to the process, not to one page. On a projector's
// 1024 × 768 the window starts with the drawer closed over the page.
// Usage: node native_window.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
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
// The page's layout in full screen: no header.
const pageInFullScreen = (page) => page.evaluate(() => document.querySelector('.q-header').getClientRects().length === 0);

async function stopAll() {
  for (const child of children.reverse()) {
    if (child.exitCode !== null) continue;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await ended;
  }
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
}

// The program with its window on a display of its own (a screen of that size), once
// the window shows its page, kept in that file; null without the programs this needs.
async function windowedProgram(size = '1600x1000', shotName = 'native-window.png') {
  if (!available('Xvfb') || !available('openbox') || !available('xprop') || !available('xdotool')) {
    console.log('skipped: no Xvfb, openbox, xprop or xdotool');
    return null;
  }
  const display = await startDisplay(children, size);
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
  // As a user would, the window is used once it shows its page.
  await showsPage(display, path.join(screenshotFolder, shotName));
  return { display, id, address: `${url}?token=${token}` };
}

test('the full-screen button and its keys put the native window into full screen and back', async (ctx) => {
  const windowed = await windowedProgram();
  if (!windowed) return;
  const { display, id, address } = windowed;
  assert.doesNotMatch(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/);

  const page = await ctx.browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(address);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  const fullScreenButton = page.locator('.q-drawer--right .q-btn').filter({ hasText: /^fullscreen$/ });

  await fullScreenButton.click();
  await eventually(() => assert.match(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/));
  await showsPage(display, path.join(screenshotFolder, 'native-window-full-screen.png'));

  await fullScreenButton.click();
  await eventually(() => assert.doesNotMatch(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/));

  // The presenter keys send the button's own event: the window follows them too.
  // Escape leaves only a page that shows full screen, and the window may get there
  // before the page's own layout does: each key waits for both.
  await page.locator('.q-drawer--right div.text-center').click();
  for (const [enter, leave] of [['F11', 'Escape'], ['F5', 'F5']]) {
    await page.keyboard.press(enter);
    await eventually(() => assert.match(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/, enter));
    await eventually(async () => assert.equal(await pageInFullScreen(page), true, enter));
    await page.keyboard.press(leave);
    await eventually(() => assert.doesNotMatch(windowState(display, id), /_NET_WM_STATE_FULLSCREEN/, leave));
    await eventually(async () => assert.equal(await pageInFullScreen(page), false, leave));
  }
  await page.close();
});

// Where the window's client area stands on the screen, and its size.
function clientArea(display, id) {
  const info = x(display, 'xwininfo', ['-id', id]);
  const number = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { left: number('Absolute upper-left X'), top: number('Absolute upper-left Y'), width: number('Width'), height: number('Height') };
}

const xdotool = (display, ...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } });

test('after a click in the native window\'s tree the remote\'s keys move on', async (ctx) => {
  const windowed = await windowedProgram();
  if (!windowed) return;
  const { display, id, address } = windowed;
  // The node's place, from the same page laid out in a view of the window's size.
  const area = clientArea(display, id);
  const view = await ctx.browser.newPage({ viewport: { width: area.width, height: area.height } });
  await view.goto(address);
  await view.waitForFunction(() => window.pageClient && window.pageClient.connected);
  const first = demo.tree[0].children[0];
  const box = await view.locator('#left_tree .q-tree__node-header-content').getByText(first.label, { exact: true }).boundingBox();
  // What the program shows now, as a page built afresh tells it: the header's title.
  const shownNow = async () => {
    await view.reload();
    await view.waitForFunction(() => window.pageClient && window.pageClient.connected);
    return view.locator('.q-header .column > div').nth(1).innerText();
  };

  xdotool(display, 'mousemove', '--sync', String(Math.round(area.left + box.x + box.width / 2)),
    String(Math.round(area.top + box.y + box.height / 2)), 'click', '1');
  await eventually(async () => assert.equal(await shownNow(), first.label, 'the click chose the node'), 20000);
  const siblings = demo.tree[0].children;
  for (const [key, lands] of [['Next', siblings[1]], ['End', siblings.at(-1)], ['Home', siblings[0]]]) {
    xdotool(display, 'key', key);
    await eventually(async () => assert.equal(await shownNow(), lands.label, key), 20000);
  }
  execFileSync('import', ['-display', display, '-window', 'root', path.join(screenshotFolder, 'native-window-remote-after-tree-click.png')]);
  await view.close();
});

test('on a projector\'s 1024 × 768 the drawer lies over the page, closed as the window starts', async () => {
  const file = path.join(screenshotFolder, 'native-window-1024x768.png');
  const windowed = await windowedProgram('1024x768', path.basename(file));
  if (!windowed) return;
  const { display } = windowed;
  // Kept once two screens in a row are the same: the thumbnails have loaded and faded in.
  let last = '';
  await eventually(() => {
    execFileSync('import', ['-display', display, '-window', 'root', file]);
    const now = execFileSync('convert', [file, '-format', '%#', 'info:'], { encoding: 'utf8' });
    const same = now === last;
    last = now;
    assert.ok(same, 'the screen is still');
  }, 30000);
  // Beside the page, the drawer would fill the window's left part with its colour.
  const drawerColour = execFileSync('convert', [file, '-crop', '240x400+60+200', '+repage', '-fuzz', '4%',
    '-fill', 'black', '-opaque', demo.color.fields.secondary, '-fill', 'white', '+opaque', 'black',
    '-format', '%[fx:1-mean]', 'info:'], { encoding: 'utf8' });
  assert.ok(Number(drawerColour) < 0.3, `the drawer's colour over ${drawerColour} of the window's left part`);
});

await runInBrowser(stopAll);
