// The installed program in its native window (WebKitGTK) on a private X display: a
// lesson's resource items whose addresses would lead to another server of the machine
// are shown as a missing resource there too, and that server hears nothing. The
// window is driven by real clicks; where to click is read off the same page, at the
// window's size, in Chromium, from a second run with a lesson of its own.
// Usage: node native_window_addresses.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER X_CLICK
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';
import { foreignAddresses, listenOnLoopback, writeLesson } from './lesson_addresses.mjs';
import { lessonTreeLabel, openLessonTab } from './lesson_fixture.mjs';
import { available, screenPixels, showsPage, startDisplay, windowArea, windowByTitle } from './x_display.mjs';

const [stage, catalogueJson, screenshotFolder, xClick] = process.argv.slice(2, 6).map((arg) => path.resolve(arg));
screenshotter(screenshotFolder);  // makes the folder
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const runner = programRunner(stage, catalogueJson);
const children = [];
const listeners = [];

// Shares of the colours that tell the pages apart, in an area of the screen.
function colours(display, area) {
  const pixels = screenPixels(display, area);
  const share = { white: 0, dark: 0, red: 0, green: 0 };
  for (let i = 0; i + 2 < pixels.length; i += 3) {
    const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
    if (r > 230 && g > 230 && b > 230) share.white += 1;
    else if (r < 90 && g < 90 && b < 90) share.dark += 1;
    else if (r > 150 && g < 60 && b < 60) share.red += 1;
    else if (g > 120 && r < 60 && b < 60) share.green += 1;
  }
  for (const key of Object.keys(share)) share[key] /= pixels.length / 3;
  return share;
}

const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

test('in the native window a foreign resource address shows a missing resource and reaches no other server', async (ctx) => {
  if (!available('Xvfb') || !available('openbox') || !available('xwininfo')) {
    console.log('skipped: no Xvfb, openbox or xwininfo');
    return;
  }
  const stranger = await listenOnLoopback();
  listeners.push(stranger);
  // The installation with a resource page of one colour, and the window's module.
  const installation = runner.variant(() => {});
  fs.writeFileSync(path.join(installation, 'resources', 'green.html'),
    '<!DOCTYPE html><body style="margin:0;background:#0a0;width:1280px;height:800px"></body>');
  fs.copyFileSync(path.join(stage, '_internal', 'kestrova-window.so'), path.join(installation, '_internal', 'kestrova-window.so'));
  // A page of the product between two foreign addresses: each step shows a new page.
  const items = [];
  foreignAddresses(stranger.port).forEach((item, i) => {
    items.push({ id: `green${i}`, label: `Зелёная страница ${i}`, url: '/resources/green.html' }, item);
  });
  items.push({ id: 'greenlast', label: 'Зелёная страница в конце', url: '/resources/green.html' });
  const lessonHome = () => {
    const home = runner.temporary('kestrova-e2e-home-');
    writeLesson(installation, demo, home, items, items[0].id);
    return home;
  };

  const display = await startDisplay(children);
  const token = crypto.randomBytes(16).toString('hex');
  const windowed = spawn(path.join(installation, 'kestrova'), [], {
    cwd: installation,
    env: { ...process.env, HOME: lessonHome(), DISPLAY: display, WAYLAND_DISPLAY: '', KESTROVA_TOKEN: token },
    stdio: 'ignore',
  });
  children.push(windowed);
  const id = await eventually(() => {
    const found = windowByTitle(display, demo.name);
    assert.ok(found, 'the window is open');
    return found;
  }, 20000);
  await showsPage(display, path.join(screenshotFolder, 'native-window-addresses-start.png'));
  const area = windowArea(display, id);

  // The same page at the window's size in Chromium: where the tab, the next button and
  // the frame are.
  const measured = await runner.start(installation, { home: lessonHome() });
  const page = await openPage(ctx, measured.url);
  await page.setViewportSize({ width: area.width, height: area.height });
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  const lessonTab = await page.locator('.q-tab').nth(2).boundingBox();
  await openLessonTab(page);
  const nextButton = await page.locator('#next_button').boundingBox();
  await lessonTreeLabel(page, items[1].label).click();
  await eventually(async () => assert.ok(await page.locator('#center_iframe').count() === 1));
  const frame = await page.locator('#center_iframe').evaluate((element) => {
    const box = element.getBoundingClientRect();
    return { x: box.x, y: box.y, width: box.width, height: box.height };
  });
  await page.close();
  await measured.stop();

  const click = (point) => execFileSync(xClick, [display, String(Math.round(area.x + point.x)), String(Math.round(area.y + point.y))]);
  // Where the missing resource's heading is, well inside the frame.
  const heading = { x: area.x + frame.x + frame.width * 0.2, y: area.y + frame.y + frame.height * 0.03,
    width: frame.width * 0.6, height: frame.height * 0.25 };

  click(centre(lessonTab));
  for (let step = 1; step < items.length; step += 1) {
    const item = items[step];
    click(centre(nextButton));
    await eventually(() => {
      assert.deepEqual(stranger.requests, [], `${item.url ?? item.label}: the other server was asked`);
      const shown = colours(display, heading);
      if (item.id.startsWith('green')) {
        assert.ok(shown.green > 0.8, `${item.label}: the product's page is shown ${JSON.stringify(shown)}`);
      } else {
        // White with dark letters: the page of a missing resource.
        assert.ok(shown.white > 0.5 && shown.dark > 0.002 && shown.red < 0.01 && shown.green < 0.01,
          `${item.url}: a missing resource is shown ${JSON.stringify(shown)}`);
      }
    }, 20000);
    if (item.id === 'user') execFileSync('import', ['-display', display, '-window', 'root', path.join(screenshotFolder, 'native-window-address-refused.png')]);
  }
  assert.deepEqual(stranger.requests, []);
});

await runInBrowser(async () => {
  for (const child of children.reverse()) {
    if (child.exitCode !== null) continue;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await ended;
  }
  for (const listener of listeners) await listener.close();
  await runner.cleanUp();
});
