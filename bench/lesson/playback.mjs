// How long a step of the lesson's playback takes on a lesson of 5,000 items, against
// a click on the same item in the lesson tree: from the key press (or the click) to
// the counter and the tree's selection showing the item. The lesson: 50 folders of
// 99 pictures each (one small file), so the figures are those of the walk, the
// counter and the tree, not of a resource page. Prints median and 95th percentile.
// Not a test: it prints figures and never fails on them.
//
// Usage (after a build, which lays out build/stage):
//   node bench/lesson/playback.mjs build/stage sample/catalogue.json [STEPS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { figures, removeTemporary, startProgram } from '../main_page/bench_program.mjs';
import { lessonHomes, lessonItem as item } from '../../tests/e2e/lesson_fixture.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const steps = Number(process.argv[4] || 60);
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const { userFolder, writeLesson } = lessonHomes(stage, demo);

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-home-'));
const folder = userFolder(home);
fs.mkdirSync(folder, { recursive: true });
const picture = path.join(folder, 'pic.png');
execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=orange:s=64x40', '-frames:v', '1', picture]);
const parts = Array.from({ length: 50 }, (_, f) => item(`fold${String(f).padStart(6, '0')}`, `Часть ${f + 1}`, 'folder', null,
  Array.from({ length: 99 }, (_, i) => item(`p${String(f).padStart(3, '0')}${String(i).padStart(6, '0')}`, `Картинка ${f + 1}.${i + 1}`, 'image', picture))));
writeLesson(home, item('rootlesson', 'Мой урок', 'folder', null, parts));
const total = 1 + 50 * 100;

const program = await startProgram(stage, home);
const browser = await launchBrowser();
const ms = (value) => `${value.toFixed(1)} ms`;

try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(program.url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected && window.kestrovaPresenterKeys);
  await page.locator('.q-tab').nth(2).click();
  await page.locator('#left_tree .q-tab-panel .q-uploader').waitFor({ state: 'attached' });
  const shows = (label, count) => page.waitForFunction(([label, count]) => {
    const selected = document.querySelector('#left_tree .q-tab-panel .q-tree__node--selected .q-tree__node-header-content');
    return selected && selected.innerText.endsWith(label) && document.querySelector('.q-drawer--right div.text-center').innerText === count;
  }, [label, count], { polling: 'raf' });
  const label = (f, i) => `Картинка ${f + 1}.${i + 1}`;

  // Clicks on the pictures of the second part, one after another, playback off.
  const clicks = [];
  for (let i = 0; i < steps; ++i) {
    const node = page.locator('#left_tree .q-tab-panel .q-tree__node-header-content').getByText(label(1, i), { exact: true });
    await node.scrollIntoViewIfNeeded();
    const started = performance.now();
    // The element's own click: Playwright's checks before a click would be timed too.
    await node.evaluate((element) => element.click());
    await shows(label(1, i), `${i + 1} | 99`);
    clicks.push(performance.now() - started);
  }

  // Playback from the first picture of the third part, one Page Down after another.
  await page.locator('#left_tree .q-tab-panel .q-tree__node-header-content').getByText(label(2, 0), { exact: true }).click();
  await shows(label(2, 0), '1 | 99');
  await page.locator('#playback_button').click();
  const first = 1 + 2 * 100 + 1;  // the root, two parts of a folder and 99 pictures each, the third folder
  await shows(label(2, 0), `${first + 1} | ${total}`);
  await page.locator('.q-drawer--right div.text-center').click();
  const presses = [];
  for (let i = 1; i <= steps; ++i) {
    const started = performance.now();
    await page.keyboard.press('PageDown');
    await shows(label(2, i), `${first + 1 + i} | ${total}`);
    presses.push(performance.now() - started);
  }

  const click = figures(clicks);
  const press = figures(presses);
  console.log(`Урок из ${total} пунктов, по ${steps} замеров`);
  console.log(`щелчок по пункту в дереве: медиана ${ms(click.median)}, 95% ${ms(click.p95)}`);
  console.log(`шаг Page Down в режиме урока: медиана ${ms(press.median)}, 95% ${ms(press.p95)}`);
  console.log(`отношение медиан (шаг / щелчок): ${(press.median / click.median).toFixed(2)}`);
} finally {
  await browser.close();
  await program.stop();
  removeTemporary();
}
