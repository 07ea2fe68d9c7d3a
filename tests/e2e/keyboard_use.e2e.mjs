// The page by keyboard in the installed program (build/stage) with the demo product, a
// fresh HOME each start: the Tab order, the focus ring, Enter and Space on the tool
// buttons, the trees by their arrow keys, and the dialogs taking focus and giving it back.
// The rename dialog comes from the main page's test host.
// Usage: node keyboard_use.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER HOST_PROGRAM
import assert from 'node:assert/strict';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { openPage, programTest, runInBrowser } from './installed_program.mjs';
import { lessonHomes, lessonTreeLabel, openLessonTab } from './lesson_fixture.mjs';

const { stage, demo, shot, rest, temporary, start, cleanUp } = programTest();
const hostProgram = path.resolve(rest[0]);
const { makeLesson } = lessonHomes(stage, demo);

// What has the focus, in a word or two: "button:fullscreen", "tab:home", "node:<label>",
// "card:<label>".
const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  if (!element || element === document.body) return 'body';
  if (element.tagName === 'IFRAME') return 'frame';
  const role = element.getAttribute('role');
  if (role === 'treeitem') return 'node:' + element.querySelector('.q-tree__node-header-content').textContent.trim();
  if (role === 'tab') return 'tab:' + element.querySelector('.q-icon').textContent.trim();
  if (element.classList.contains('q-card')) return 'card:' + element.innerText.trim().split('\n').pop();
  if (element.classList.contains('q-btn')) {
    const icon = element.querySelector('.q-icon');
    return 'button:' + (icon ? icon.textContent.trim() : element.textContent.trim());
  }
  return element.tagName.toLowerCase() + (element.className ? '.' + String(element.className).split(' ').join('.') : '');
});

// The outline that the focused element shows.
const ring = (page) => page.evaluate(() => {
  const style = getComputedStyle(document.activeElement);
  return `${style.outlineStyle} ${style.outlineWidth}`;
});

// Tab from the start of the page until the focus comes round again.
async function tabCycle(page) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  const seen = [];
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press('Tab');
    const now = await focused(page);
    if (seen.length > 0 && now === seen[0]) break;
    if (now !== 'body') seen.push(now);
  }
  return seen;
}

const treeNodes = (page) => page.locator('#left_tree .q-tab-panel .q-tree').first();

test('Tab goes through the page in its reading order, every tool button on the way', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  // The first node is a folder: its cards, and no resource frame to tab into.
  await eventually(async () => assert.ok(await page.locator('content .q-card').first().isVisible()));
  const order = await tabCycle(page);
  const place = (name) => {
    const at = order.indexOf(name);
    assert.ok(at >= 0, `${name} in ${order.join(', ')}`);
    return at;
  };
  const reading = ['button:info', 'tab:home', 'button:filter_alt', 'button:unfold_more', 'button:add_to_queue',
    'button:more_horiz', 'button:fullscreen', 'button:keyboard_arrow_up', 'button:keyboard_arrow_down', 'button:reply'];
  const places = reading.map(place);
  assert.deepEqual([...places].sort((a, b) => a - b), places, `in reading order: ${order.join(', ')}`);
  assert.ok(order.some((name) => name.startsWith('node:')), 'the product tree has a tab stop');
  assert.ok(place('tab:home') < order.findIndex((name) => name.startsWith('node:')));
  assert.ok(order.findIndex((name) => name.startsWith('node:')) < place('button:filter_alt'));
  assert.equal(order.filter((name) => name === 'button:turned_in').length, 2, 'both bookmark buttons');
  assert.ok(!order.includes('button:brush'), 'the paint button is disabled over a folder');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the focus ring shows for the keyboard only; Enter and Space press the buttons', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const fold = page.locator('.q-btn').filter({ hasText: 'unfold_more' });
  await fold.click();
  assert.doesNotMatch(await ring(page), /solid 3px/, 'no ring after a click');
  assert.equal(await fold.evaluate((button) => getComputedStyle(button).outlineStyle), 'none');

  // The full-screen button, reached by Tab from the drawer toggle.
  await page.locator('.q-btn').filter({ hasText: 'more_horiz' }).focus();
  for (let i = 0; i < 3 && (await focused(page)) !== 'button:fullscreen'; i++) await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'button:fullscreen');
  assert.equal(await ring(page), 'solid 3px');
  // Once the tooltips' fading has ended.
  await eventually(async () => assert.equal(await page.evaluate(() => document.getAnimations().length), 0));
  await shot(page, 'keyboard-focus-ring');

  // The click unfolded the whole tree: Enter on the fold button folds it again, and
  // unfolds it; Space on the filter button shows the filter.
  const expanded = () => treeNodes(page).locator('[aria-expanded=true]').count();
  await eventually(async () => assert.ok((await expanded()) > 3));
  await fold.focus();
  await page.keyboard.press('Enter');
  await eventually(async () => assert.equal(await expanded(), 0));
  await page.keyboard.press('Enter');
  await eventually(async () => assert.ok((await expanded()) > 3));
  const filter = page.locator('input[placeholder="Фильтр"]');
  assert.equal(await filter.isVisible(), false);
  await page.locator('.q-btn').filter({ hasText: 'filter_alt' }).focus();
  await page.keyboard.press('Space');
  await eventually(async () => assert.ok(await filter.isVisible()));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the product tree by its arrow keys: along, into, out of, and Enter opens', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const tree = treeNodes(page);
  await tree.locator('[role=treeitem]').first().focus();
  assert.equal(await focused(page), 'node:Введение. Физика и её методы');
  const sent = page.sentEvents.length;
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(page), 'node:Что изучает физика', 'the first node is open: down goes into it');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(page), 'node:Измерение физических величин');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await focused(page), 'node:Введение. Физика и её методы', 'left from a leaf goes to its parent');
  await page.keyboard.press('ArrowLeft');
  await eventually(async () => assert.equal(await tree.locator('[aria-expanded=true]').count(), 0, 'and left again folds it'));
  await page.keyboard.press('ArrowRight');
  await eventually(async () => assert.equal(await tree.locator('[aria-expanded=true]').count(), 1));
  await page.keyboard.press('ArrowRight');
  assert.equal(await focused(page), 'node:Что изучает физика', 'right on an open node goes into it');
  assert.deepEqual(page.sentEvents.slice(sent).filter((name) => name !== 'update:expanded'), [],
    'the arrows moved in the tree only: no resource was opened');
  await page.keyboard.press('Enter');
  await eventually(async () => {
    const source = await page.evaluate(() => document.getElementById('center_iframe')?.getAttribute('src') || '');
    assert.ok(source.endsWith('#/r101'), source);
  });
  assert.deepEqual(page.problems, []);
  await page.close();
});

const cards = (page) => page.locator('content > .q-card');
const frameSource = (page) => page.evaluate(() => document.getElementById('center_iframe')?.getAttribute('src') || '');

// Enter or Space on the focused card: the card's click is the only event sent.
async function pressCard(page, key, shown) {
  const sent = page.sentEvents.length;
  await page.keyboard.press(key);
  await eventually(async () => assert.ok(await shown(), `${key} opened the card`));
  assert.deepEqual(page.sentEvents.slice(sent), ['click'], `${key} sent the click`);
}

test('the folder cards: Tab reaches each in order with the ring, Enter and Space open them as a click', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  makeLesson(home, { notes: { 'n1.t': '<p>Заметка</p>', 'n2.t': '<p>Вложенная</p>' } });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  // The first topic is shown at the start: a card per resource.
  const topic = demo.tree[0].children;
  await eventually(async () => assert.equal(await cards(page).count(), topic.length));
  const order = await tabCycle(page);
  const first = order.indexOf('card:' + topic[0].label);
  assert.deepEqual(order.slice(first, first + topic.length), topic.map((node) => 'card:' + node.label),
    `one stop per card, in the grid's order: ${order.join(', ')}`);
  assert.ok(order.indexOf('button:add_to_queue') < first && first < order.indexOf('button:more_horiz'),
    `in the page area, after the tree's column: ${order.join(', ')}`);

  await page.locator('.q-btn').filter({ hasText: 'add_to_queue' }).focus();
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'card:' + topic[0].label);
  assert.equal(await ring(page), 'solid 3px');
  await eventually(async () => assert.equal(await page.evaluate(() => document.getAnimations().length), 0));
  await shot(page, 'keyboard-folder-card-ring');
  await pressCard(page, 'Enter', async () => (await frameSource(page)).endsWith(`#/${topic[0].id}`));

  // Back to the topic by the up button; Space on the last card.
  await page.locator('.q-btn').filter({ hasText: 'reply' }).click();
  // The cards were only hidden while the resource showed: wait until the up's answer
  // shows them again, or the focus lands on a card that is not on screen.
  await eventually(async () => {
    assert.equal(await cards(page).count(), topic.length);
    assert.ok(await cards(page).last().isVisible(), 'the cards are shown again');
    assert.equal(await page.locator('#center_iframe').isVisible(), false, 'the resource is gone');
  });
  await cards(page).last().focus();
  await pressCard(page, 'Space', async () => (await frameSource(page)).endsWith(`#/${topic.at(-1).id}`));

  // The lesson's cards: Enter on its folder shows the folder, Space on the note in it
  // shows the note.
  await openLessonTab(page);
  await lessonTreeLabel(page, 'Мой урок').click();
  await eventually(async () => assert.equal(await cards(page).count(), 6));
  await cards(page).nth(5).focus();
  await pressCard(page, 'Enter', async () => (await cards(page).count()) === 1);
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'card:Вложенная заметка', 'Tab goes on from the opened folder to its cards');
  await pressCard(page, 'Space', () => page.locator('.q-editor').isVisible());
  await eventually(async () => assert.equal(await page.locator('.q-editor__content').innerText(), 'Вложенная'));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('dialogs take the focus and give it back', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const dialog = page.locator('.q-dialog');
  await page.locator('.q-header .q-btn').focus();
  await page.keyboard.press('Enter');
  await eventually(async () => assert.ok(await dialog.isVisible()));
  await eventually(async () => assert.ok(await page.evaluate(() => Boolean(document.activeElement.closest('.q-dialog')))));
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await dialog.count(), 0));
  await eventually(async () => assert.equal(await focused(page), 'button:info'));
  await page.close();

  const host = await start(stage, { program: hostProgram, args: [stage] });
  const hosted = await openPage(ctx, host.url);
  const ask = hosted.locator('[data-test=ask-name]');
  const input = hosted.locator('.q-dialog input');
  await ask.focus();
  await hosted.keyboard.press('Enter');
  await eventually(async () => assert.ok(await input.evaluate((element) => element === document.activeElement)));
  await hosted.keyboard.type('Урок с клавиатуры');
  await hosted.keyboard.press('Enter');
  await eventually(async () => assert.equal(await hosted.locator('[data-test=rename-answer]').innerText(), 'Ответ: "Урок с клавиатуры"'));
  await eventually(async () => assert.equal(await hosted.locator('.q-dialog').count(), 0));
  await eventually(async () => assert.equal(await hosted.evaluate(() => document.activeElement.dataset.test), 'ask-name'));
  assert.deepEqual(hosted.problems, []);
  await hosted.close();
});

runInBrowser(cleanUp);
