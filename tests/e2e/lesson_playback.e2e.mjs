// Giving the lesson in the installed program (build/stage): with the playback button
// on, the page keys walk the whole lesson in reading order across its folders (an
// empty one among them), the counter counts the whole lesson, the lesson tree follows
// the step, a resource's state comes back on its step, a reload keeps the step, edits
// keep the walk, and off again the keys move among the siblings as before.
// Usage: node lesson_playback.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';
import { lessonHomes, lessonItem as item, lessonPanel, lessonTreeLabel, openLessonTab } from './lesson_fixture.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const { temporary, start, cleanUp } = programRunner(stage, catalogueJson);
const { userFolder, makeMedia, writeLesson } = lessonHomes(stage, demo);

// Two parts with a nested folder, every kind of item and an empty folder; ids by label.
function makeGivenLesson(home) {
  const folder = userFolder(home);
  fs.mkdirSync(folder, { recursive: true });
  makeMedia(folder);
  const file = (name) => path.join(folder, name);
  for (const [name, text] of [['n1.t', '<p>Вступление</p>'], ['n2.t', '<p>Вопросы</p>'], ['n3.t', '<p>Итог</p>']])
    fs.writeFileSync(file(name), text);
  writeLesson(home, item('rootlesson', 'Мой урок', 'folder', null, [
    item('quiz00res', 'Цена деления', 'resource', '/resources/intro/scale-quiz.html'),
    item('part1fold', 'Часть первая', 'folder', null, [
      item('note1text', 'Вступление', 'text', file('n1.t')),
      item('pict1imag', 'Картинка', 'image', file('pic.png')),
      item('deep1fold', 'Вложенная папка', 'folder', null, [
        item('clip1vide', 'Ролик', 'video', file('clip.webm')),
        item('tone1audi', 'Звук', 'audio', file('sound.wav')),
      ]),
    ]),
    item('emptyfold', 'Пустая папка', 'folder', null, []),
    item('part2fold', 'Часть вторая', 'folder', null, [
      item('speed2res', 'Скорость', 'resource', '/resources/motion/speed.html'),
      item('note2text', 'Вопросы', 'text', file('n2.t')),
    ]),
    item('note3text', 'Итог', 'text', file('n3.t')),
  ]));
}

// The steps in reading order, with the view each shows.
const steps = [
  ['rootlesson', 'cards'], ['quiz00res', 'frame'], ['part1fold', 'cards'], ['note1text', 'editor'],
  ['pict1imag', 'picture'], ['deep1fold', 'cards'], ['clip1vide', 'video'], ['tone1audi', 'audio'],
  ['emptyfold', 'cards'], ['part2fold', 'cards'], ['speed2res', 'frame'], ['note2text', 'editor'], ['note3text', 'editor'],
];
const labels = {
  rootlesson: 'Мой урок', quiz00res: 'Цена деления', part1fold: 'Часть первая', note1text: 'Вступление',
  pict1imag: 'Картинка', deep1fold: 'Вложенная папка', clip1vide: 'Ролик', tone1audi: 'Звук', emptyfold: 'Пустая папка',
  part2fold: 'Часть вторая', speed2res: 'Скорость', note2text: 'Вопросы', note3text: 'Итог',
};
const idOf = Object.fromEntries(Object.entries(labels).map(([id, label]) => [label, id]));
const folders = ['rootlesson', 'part1fold', 'deep1fold', 'emptyfold', 'part2fold'];

const counter = (page) => page.locator('.q-drawer--right div.text-center');
const playbackButton = (page) => page.locator('#playback_button');
const playbackOn = async (page) => (await playbackButton(page).getAttribute('aria-pressed')) === 'true';
const focusNowhere = (page) => counter(page).click();

// What the page shows: the step selected in the lesson tree (and whether it is in
// view, its folders open), the view on screen, the counter, and whether the players play.
const shown = (page) => page.evaluate(() => {
  const seen = (element) => Boolean(element) && element.getClientRects().length > 0 && getComputedStyle(element).display !== 'none';
  const frame = document.getElementById('center_iframe');
  const views = {
    frame: seen(frame) && seen(frame.parentElement),
    picture: seen(document.getElementById('image_view')),
    video: seen(document.getElementById('video_view')),
    audio: seen(document.getElementById('audio_view')),
    editor: seen(document.querySelector('.q-editor')),
  };
  const cardArea = document.querySelector('content');
  if (seen(cardArea)) views.cards = true;
  const node = document.querySelector('#left_tree .q-tab-panel .q-tree__node--selected');
  const header = node && node.querySelector('.q-tree__node-header-content');
  const drawer = document.querySelector('#left_tree').getBoundingClientRect();
  const box = header ? header.getBoundingClientRect() : null;
  const arrow = node && node.querySelector(':scope > .q-tree__node-header .q-tree__arrow');
  return {
    selected: header ? header.innerText.split('\n').pop() : '',
    inView: Boolean(box) && seen(header) && box.top >= drawer.top && box.bottom <= drawer.bottom,
    open: arrow ? arrow.classList.contains('q-tree__arrow--rotate') : null,
    views: Object.keys(views).filter((name) => views[name]),
    counter: document.querySelector('.q-drawer--right div.text-center').innerText,
    playing: [...document.querySelectorAll('video, audio')].some((player) => !player.paused),
    frameAt: frame ? (frame.getAttribute('src') || '').split('#/').pop() : '',
  };
});

// Waits until the page shows the step with the counter given.
async function expectStep(page, id, count) {
  const view = steps.find(([step]) => step === id)[1];
  await eventually(async () => {
    const now = await shown(page);
    assert.equal(idOf[now.selected], id, `selected: ${JSON.stringify(now)}`);
    assert.equal(now.counter, count, `counter at ${id}`);
    assert.deepEqual(now.views, [view], `the view of ${id}: ${JSON.stringify(now)}`);
    if (view === 'frame') assert.equal(now.frameAt, id);
    assert.ok(now.inView, `${id} selected in view, its folders open: ${JSON.stringify(now)}`);
    if (folders.includes(id)) assert.notEqual(now.open, false, `${id} opened`);
    assert.equal(now.playing, false, 'no player plays by itself');
  });
}

async function startGiven(ctx) {
  const home = temporary('kestrova-e2e-home-');
  makeGivenLesson(home);
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await page.waitForFunction(() => window.kestrovaPresenterKeys);
  await openLessonTab(page);
  return { program, page };
}

async function turnPlayback(page, on) {
  await playbackButton(page).click();
  await eventually(async () => assert.equal(await playbackOn(page), on));
  await focusNowhere(page);
}

const cards = (page) => page.locator('content > .q-card');

// The tree's labels change colour with a transition: the picture is taken once only
// the selected one is purple.
async function shotOnceDrawn(page, name) {
  await eventually(async () => assert.deepEqual(await page.evaluate(() =>
    [...document.querySelectorAll('#left_tree .q-tree__node-header')]
      .filter((header) => getComputedStyle(header.querySelector('.q-tree__node-header-content')).color === 'rgb(156, 39, 176)')
      .map((header) => header.classList.contains('q-tree__node--selected'))), [true]));
  await shot(page, name);
}

test('Page Down walks the whole lesson and Page Up walks it back; Home, End; the tree follows', async (ctx) => {
  const { program, page } = await startGiven(ctx);
  await lessonTreeLabel(page, 'Мой урок').click();
  await eventually(async () => assert.equal(await cards(page).count(), 5));
  // Both parts closed: the walk opens them as it enters them.
  for (const label of ['Часть первая', 'Часть вторая']) {
    await lessonPanel(page).locator('.q-tree__node-header').filter({ hasText: label }).locator('.q-tree__arrow').first().click();
  }
  await eventually(async () => assert.equal(await lessonTreeLabel(page, 'Вступление').isVisible(), false));
  await turnPlayback(page, true);
  // Starting changes nothing shown; the counter counts the whole lesson.
  await expectStep(page, 'rootlesson', '1 | 13');
  const n = steps.length;

  const table = [];
  for (let press = 1; press <= 30; ++press) {
    const at = Math.min(press, n - 1);
    table.push([`PageDown ${press}`, steps[at][0], `${at + 1} | ${n}`]);
  }
  for (let press = 1; press <= 30; ++press) {
    table.push([`PageUp ${press}`, steps[Math.max(n - 1 - press, 0)][0], `${Math.max(n - press, 1)} | ${n}`]);
  }
  // Each press is made once the one before has shown its step.
  for (const [key, id, count] of table) {
    await page.keyboard.press(key.split(' ')[0]);
    await expectStep(page, id, count);
    if (key === 'PageDown 6') await shotOnceDrawn(page, 'lesson-playback-nested-folder');
    if (key === 'PageDown 8') await shotOnceDrawn(page, 'lesson-playback-empty-folder');
  }

  await page.keyboard.press('End');
  await expectStep(page, 'note3text', '13 | 13');
  await page.keyboard.press('Home');
  await expectStep(page, 'rootlesson', '1 | 13');
  // The buttons walk the same way.
  await page.locator('#next_button').click();
  await expectStep(page, 'quiz00res', '2 | 13');
  await page.locator('#next_button').click();
  await expectStep(page, 'part1fold', '3 | 13');
  await page.locator('#previous_button').click();
  await expectStep(page, 'quiz00res', '2 | 13');
  await shot(page, 'lesson-playback-resource');
  assert.deepEqual(page.problems, []);
  await page.close();
  await program.stop();
});

test('Escape ends the playback; off, the keys move among the siblings as before', async (ctx) => {
  const { program, page } = await startGiven(ctx);
  await lessonTreeLabel(page, 'Звук').click();
  await expectStep(page, 'tone1audi', '2 | 2');
  await turnPlayback(page, true);
  await expectStep(page, 'tone1audi', '8 | 13');
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await playbackOn(page), false));
  await expectStep(page, 'tone1audi', '2 | 2');
  // At the last of its folder, next goes nowhere.
  await page.keyboard.press('PageDown');
  await page.keyboard.press('PageUp');
  await expectStep(page, 'clip1vide', '1 | 2');
  // Pressed again it ends too.
  await turnPlayback(page, true);
  await expectStep(page, 'clip1vide', '7 | 13');
  await turnPlayback(page, false);
  await expectStep(page, 'clip1vide', '1 | 2');
  // Started with nothing selected: the lesson's start.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await openLessonTab(page);
  await turnPlayback(page, true);
  await expectStep(page, 'rootlesson', '1 | 13');
  await page.close();
  await program.stop();
});

test('a resource step gets its state back; a reload keeps the step; edits keep the walk', async (ctx) => {
  const { program, page } = await startGiven(ctx);
  await lessonTreeLabel(page, 'Цена деления').click();
  await turnPlayback(page, true);
  await expectStep(page, 'quiz00res', '2 | 13');
  const input = page.frameLocator('#center_iframe').locator('input.num').first();
  await input.fill('0,25');
  await focusNowhere(page);
  await page.keyboard.press('PageDown');
  await expectStep(page, 'part1fold', '3 | 13');
  await page.keyboard.press('PageUp');
  await expectStep(page, 'quiz00res', '2 | 13');
  await eventually(async () => assert.equal(await input.inputValue(), '0,25'));
  assert.doesNotMatch(program.log(), /Ошибка сериализации/);

  // A reload in the middle: the same step, still being given.
  await page.keyboard.press('Home');
  await expectStep(page, 'rootlesson', '1 | 13');
  for (const [id, count] of [['quiz00res', '2 | 13'], ['part1fold', '3 | 13'], ['note1text', '4 | 13'], ['pict1imag', '5 | 13'], ['deep1fold', '6 | 13'], ['clip1vide', '7 | 13']]) {
    await page.keyboard.press('PageDown');
    await expectStep(page, id, count);
  }
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected && window.kestrovaPresenterKeys);
  await eventually(async () => assert.equal(await page.locator('.q-tab--active .q-icon').innerText(), 'menu_book'));
  await expectStep(page, 'clip1vide', '7 | 13');
  assert.equal(await playbackOn(page), true);
  await shot(page, 'lesson-playback-after-reload');
  await focusNowhere(page);
  await page.keyboard.press('PageDown');
  await expectStep(page, 'tone1audi', '8 | 13');

  // The step deleted: the walk goes on to the next one.
  const deleteButton = page.locator('.q-page-sticky .q-btn').filter({ has: page.locator('i', { hasText: /^delete$/ }) });
  await deleteButton.click();
  await expectStep(page, 'emptyfold', '8 | 12');
  // The step moved: it stays the step, counted where it now stands.
  const moveUp = page.locator('.q-page-sticky .q-btn').filter({ has: page.locator('i', { hasText: /^arrow_upward$/ }) });
  await page.keyboard.press('PageUp');
  await expectStep(page, 'clip1vide', '7 | 12');
  await moveUp.click();
  await expectStep(page, 'clip1vide', '6 | 12');
  await focusNowhere(page);
  await page.keyboard.press('PageDown');
  await expectStep(page, 'deep1fold', '7 | 12');
  assert.deepEqual(page.problems, []);
  await page.close();
  await program.stop();
});

await runInBrowser(cleanUp);
