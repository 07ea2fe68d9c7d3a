// The presenter keys in the installed program (build/stage) with the demo product, a
// fresh HOME each start: every key on the main page and inside the resource frame, the
// black screen, and the keys that are left alone (text fields, the note editor, a page
// that handled the key itself, Ctrl/Alt/Meta, a slide stepper and a quiz of the
// resource's own, focused players and other elements that use the arrows).
// Usage: node presenter_keys.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { eventually, test } from './harness.mjs';
import { openPage as openProgramPage, programTest, runInBrowser } from './installed_program.mjs';
import { lessonHomes, lessonPanel, lessonTreeLabel, openLessonTab } from './lesson_fixture.mjs';
import { allNodes } from './stage_variant.mjs';

const { stage, demo, shot, temporary, variant, start, cleanUp } = programTest();
const { makeLesson } = lessonHomes(stage, demo);

const label = (id) => [...allNodes(demo.tree)].find((n) => n.id === id).label;

// The program's page once its presenter keys are listening.
async function openPage(ctx, url) {
  const page = await openProgramPage(ctx, url);
  await page.waitForFunction(() => window.kestrovaPresenterKeys);
  return page;
}

const productTree = (page) => page.locator('#left_tree .q-tab-panel').filter({ has: page.locator('input[placeholder="Фильтр"]') });
const clickNode = (page, id) => productTree(page).locator('.q-tree__node-header-content').getByText(label(id), { exact: true }).click();
const counter = (page) => page.locator('.q-drawer--right div.text-center');
const inner = (page) => page.frameLocator('#center_iframe');

// The node the frame shows, once its page has loaded.
async function waitShown(page, id) {
  await eventually(async () => {
    const shown = await page.evaluate(() => {
      const root = document.getElementById('center_iframe')?.contentDocument?.documentElement;
      return root ? `${root.dataset.node || ''}:${root.dataset.loaded || ''}` : '';
    });
    assert.match(shown, new RegExp(`^${id}:.+`));
  });
}

// Focus on nothing in particular: a click on the counter label.
const focusNowhere = (page) => counter(page).click();

const fullScreenLayout = (page) => page.evaluate(() => document.querySelector('.q-header').getClientRects().length === 0);
// The layout and the document's own full screen, once the browser has done what the page asked.
async function fullScreenIs(page, on, key) {
  await eventually(async () => assert.deepEqual(await page.evaluate(() => [
    document.querySelector('.q-header').getClientRects().length === 0,
    document.fullscreenElement === document.documentElement,
  ]), [on, on], key));
}
const blackScreen = (page) => page.evaluate(() => Boolean(document.getElementById('black_screen')));

// Presses a key that must be left alone, then a key that is taken: the taken key's
// event is the only one sent, and the move lands where that key alone leads.
async function refused(page, press, { then = 'PageDown', lands }) {
  const sent = page.sentEvents.length;
  await press();
  await page.keyboard.press(then);
  await eventually(() => assert.ok(page.sentEvents.length > sent, 'the taken key was sent'));
  await waitShown(page, lands);
  const sentFor = { Home: 'first', End: 'last' }[then] || 'click';
  assert.deepEqual(page.sentEvents.slice(sent), [sentFor], 'nothing was sent for the key left alone');
}

test('on the main page: next, previous, first, last, full screen and the black screen', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r101');
  await waitShown(page, 'r101');
  await focusNowhere(page);
  await page.evaluate(() => { window.notReloaded = true; });

  const moves = [
    ['PageDown', 'r102', '2 | 3'], ['ArrowRight', 'r103', '3 | 3'], ['ArrowRight', 'r103', '3 | 3'],
    ['PageUp', 'r102', '2 | 3'], ['ArrowLeft', 'r101', '1 | 3'], ['End', 'r103', '3 | 3'], ['Home', 'r101', '1 | 3'],
  ];
  for (const [key, lands, count] of moves) {
    await page.keyboard.press(key);
    await waitShown(page, lands);
    await eventually(async () => assert.equal(await counter(page).innerText(), count, key));
  }
  // Home and End go as events of the previous and next buttons.
  assert.deepEqual(page.sentEvents.filter((name) => name === 'first' || name === 'last'), ['last', 'first']);

  for (const [enter, leave] of [['F5', 'Escape'], ['F11', 'F11'], ['F5', 'F5']]) {
    await page.keyboard.press(enter);
    await fullScreenIs(page, true, enter);
    await page.keyboard.press(leave);
    await fullScreenIs(page, false, leave);
  }
  // Escape outside full screen is not taken.
  await refused(page, () => page.keyboard.press('Escape'), { lands: 'r102' });
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'F5 did not reload the page');

  // Black: "B", then any key brings the picture back and does nothing else.
  await page.keyboard.press('F5');
  await fullScreenIs(page, true);
  const quiet = page.sentEvents.length;
  await page.keyboard.press('b');
  assert.equal(await blackScreen(page), true);
  const file = await shot(page, 'presenter-keys-black-screen');
  await page.keyboard.press('PageDown');
  assert.equal(await blackScreen(page), false);
  await page.keyboard.press('.');
  assert.equal(await blackScreen(page), true);
  await page.mouse.click(800, 500);
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), true, 'the click only brought the picture back');
  await page.keyboard.press('Shift+B');
  assert.equal(await blackScreen(page), true, 'a capital B blacks out too');
  await page.keyboard.press('Escape');
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), true, 'that Escape only brought the picture back');
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r103');
  assert.deepEqual(page.sentEvents.slice(quiet), ['click'], 'the black screen\'s keys and click sent nothing');
  await page.keyboard.press('Escape');
  await fullScreenIs(page, false);
  assert.ok(fs.statSync(file).size > 0);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// The label of the tree node that has the focus (its header or the focus helper in
// it), or what else has it.
const focusedNode = (page) => page.evaluate(() => {
  const element = document.activeElement;
  const node = element && element.closest('[role="treeitem"]');
  if (!node) return element ? `${element.tagName}.${element.className}` : '';
  return node.querySelector('.q-tree__node-header-content').innerText.trim().split('\n').pop();
});

test('after a click in a tree or on a card the page keys move on, and the tree keeps its arrows', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  makeLesson(home, { notes: { 'n1.t': '', 'n2.t': '' }, withMedia: false });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r101');
  await waitShown(page, 'r101');
  assert.equal(await focusedNode(page), label('r101'), 'the click left the focus on the node');
  const moves = [['PageDown', 'r102', '2 | 3'], ['End', 'r103', '3 | 3'], ['PageUp', 'r102', '2 | 3'], ['Home', 'r101', '1 | 3']];
  for (const [key, lands, count] of moves) {
    await page.keyboard.press(key);
    await waitShown(page, lands);
    await eventually(async () => assert.equal(await counter(page).innerText(), count, key));
  }
  assert.equal(await focusedNode(page), label('r101'), 'the keys moved the resource, not the focus');

  // The arrows stay the tree's: they move no resource.
  const sent = page.sentEvents.length;
  for (const key of ['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft']) await page.keyboard.press(key);
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r102');
  assert.deepEqual(page.sentEvents.slice(sent).filter((name) => name !== 'update:expanded'), ['click'], 'only Page Down moved');

  // From a card of the topic's grid.
  await productTree(page).locator('.q-tree__node-header-content').getByText(demo.tree[0].label, { exact: true }).click();
  await eventually(async () => assert.equal(await page.locator('content > .q-card').count(), 3));
  await page.locator('content > .q-card').nth(1).click();
  await waitShown(page, 'r102');
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r103');
  await page.keyboard.press('Home');
  await waitShown(page, 'r101');

  // In the lesson tree: the next item of the lesson.
  await openLessonTab(page);
  await lessonTreeLabel(page, 'Первая заметка').click();
  // The resource, the note and the folder: the lesson without media.
  await eventually(async () => assert.equal(await counter(page).innerText(), '2 | 3'));
  assert.equal(await focusedNode(page), 'Первая заметка');
  await page.keyboard.press('PageUp');
  await waitShown(page, 'les01res');
  await eventually(async () => assert.equal(await counter(page).innerText(), '1 | 3'));
  await page.keyboard.press('End');
  await eventually(async () => assert.equal(await counter(page).innerText(), '3 | 3'));
  await eventually(async () => assert.equal(await page.locator('content > .q-card').count(), 1), 'the folder\'s card');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('full screen in and out on a slow page, each key as soon as the layout has changed', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r101');
  await waitShown(page, 'r101');
  await focusNowhere(page);
  // A slow machine: the browser's full screen comes and goes well after the layout.
  const session = await page.context().newCDPSession(page);
  await session.send('Emulation.setCPUThrottlingRate', { rate: 8 });
  const sent = page.sentEvents.length;
  const pairs = [['F5', 'Escape'], ['F11', 'F11'], ['F5', 'F5']];
  for (let round = 0; round < 5; round++) {
    for (const [enter, leave] of pairs) {
      await page.keyboard.press(enter);
      await eventually(async () => assert.equal(await fullScreenLayout(page), true, `${enter} in round ${round}`));
      await page.keyboard.press(leave);
      await eventually(async () => assert.equal(await fullScreenLayout(page), false, `${leave} in round ${round}`));
    }
  }
  await session.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await fullScreenIs(page, false);
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r102');
  assert.deepEqual(page.sentEvents.slice(sent), Array(5 * pairs.length * 2 + 1).fill('click'), 'a click for each key, none of the page\'s own');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('keys left alone on the main page: text fields, modifiers, a key handled already', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r101');
  await waitShown(page, 'r101');

  // The product tree's filter: what is typed is the field's.
  await page.locator('.q-btn').filter({ hasText: 'filter_alt' }).click();
  const filter = page.locator('input[placeholder="Фильтр"]');
  await filter.click();
  const sent = page.sentEvents.length;
  for (const key of ['b', '.', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageDown', 'PageUp']) await filter.press(key);
  assert.equal(await filter.inputValue(), 'b.');
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), false);
  await eventually(() => assert.ok(page.sentEvents.length > sent));
  assert.deepEqual([...new Set(page.sentEvents.slice(sent))], ['update:modelValue'], 'only the filter text was sent');
  await filter.fill('');

  // With Ctrl, Alt or Meta held: each chord, then a key alone from r101 on.
  await focusNowhere(page);
  const chords = [
    ['Control+PageDown', 'ArrowRight', 'r102'], ['Alt+ArrowRight', 'ArrowRight', 'r103'],
    ['Meta+Home', 'ArrowLeft', 'r102'], ['Control+b', 'ArrowLeft', 'r101'], ['Alt+F5', 'End', 'r103'],
  ];
  for (const [chord, then, lands] of chords) await refused(page, () => page.keyboard.press(chord), { then, lands });
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), false);

  // A listener of the page's own that handled the key first.
  await page.evaluate(() => document.addEventListener('keydown', (event) => {
    if (event.key === 'PageDown' && !window.letPageDownThrough) event.preventDefault();
  }));
  await refused(page, () => page.keyboard.press('PageDown'), { then: 'PageUp', lands: 'r102' });
  await page.evaluate(() => { window.letPageDownThrough = true; });
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r103');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('inside the resource frame: its stepper and quiz keep their keys, the rest are forwarded', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r102');
  await waitShown(page, 'r102');
  const frame = inner(page);
  const step = () => frame.locator('[data-counter]').innerText();
  // A click into the resource: the keys now go to its document.
  await frame.locator('h1').click();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'center_iframe');

  // The page's own stepper takes → while it has steps, then the key moves on.
  const sent = page.sentEvents.length;
  for (let i = 2; i <= 6; i++) {
    await page.keyboard.press('ArrowRight');
    await eventually(async () => assert.equal(await step(), `Шаг ${i} из 6`));
  }
  await page.keyboard.press('PageUp');
  await eventually(async () => assert.equal(await step(), 'Шаг 5 из 6'));
  assert.deepEqual(page.sentEvents.slice(sent), [], 'the stepper\'s keys stayed in the page');
  await page.keyboard.press('End');
  await waitShown(page, 'r103');

  // The quiz: its input keeps what is typed, arrows and all.
  const answer = inner(page).locator('input.num').first();
  await answer.click();
  const before = page.sentEvents.length;
  await answer.press('b');
  await answer.press('ArrowLeft');
  await answer.press('.');
  await answer.press('PageUp');
  await answer.press('Home');
  assert.equal(await answer.inputValue(), '.b');
  assert.equal(await blackScreen(page), false);
  assert.deepEqual(page.sentEvents.slice(before), []);

  // A click beside the inputs, and the keys are forwarded again.
  await inner(page).locator('h1').click();
  await page.keyboard.press('b');
  assert.equal(await blackScreen(page), true);
  await page.keyboard.press('b');
  assert.equal(await blackScreen(page), false, 'a key in the frame brings the picture back');
  await page.keyboard.press('F5');
  await fullScreenIs(page, true);
  await inner(page).locator('h1').click();
  await page.keyboard.press('Escape');
  await fullScreenIs(page, false);
  await inner(page).locator('h1').click();
  await page.keyboard.press('Home');
  await waitShown(page, 'r101');
  // The page loaded by the move gets the forwarding too.
  await inner(page).locator('h1').click();
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r102');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Where each focused element stands after the keys a player seeks with: ahead, at its
// end, back a little, at its start. Media by their time, the rest by their value.
const seekKeys = ['ArrowRight', 'End', 'ArrowLeft', 'Home'];
async function seeksByItsKeys(page, element) {
  const position = () => element.evaluate((e) => ('currentTime' in e ? [e.currentTime, e.duration]
    : 'value' in e && e.type === 'range' ? [Number(e.value), Number(e.max)] : [Number(e.dataset.value), 10]));
  await element.evaluate((e) => {
    if ('currentTime' in e) e.currentTime = 2; else if (e.type === 'range') e.value = 5; else e.dataset.value = 5;
  });
  await eventually(async () => assert.equal((await position())[0], await element.evaluate((e) => ('currentTime' in e ? 2 : 5))));
  await element.focus();
  const [start, end] = await position();
  const expected = [(at) => at > start, (at) => Math.abs(at - end) < 0.01, (at) => at < end, (at) => at === 0];
  for (const [index, key] of seekKeys.entries()) {
    await page.keyboard.press(key);
    await eventually(async () => assert.ok(expected[index]((await position())[0]), `${key}: ${await position()}`));
  }
}

test('a focused video or audio player seeks by its keys; the page keys and the black screen still work over it', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  makeLesson(home, { notes: { 'n1.t': '', 'n2.t': '' } });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  for (const [label, id, next] of [['Таблица настройки', 'video_view', '#audio_view'], ['Звук ля', 'audio_view', 'content > .q-card']]) {
    await lessonTreeLabel(page, label).click();
    const player = page.locator('#' + id);
    await eventually(async () => assert.ok(await player.evaluate((p) => p.readyState >= 1 && p.duration > 3 && p.offsetParent !== null)));
    const sent = page.sentEvents.length;
    await seeksByItsKeys(page, player);
    assert.deepEqual(page.sentEvents.slice(sent), [], `the ${id} kept its keys`);
    await page.keyboard.press('b');
    assert.equal(await blackScreen(page), true, 'b over the player');
    await page.keyboard.press('b');
    assert.equal(await blackScreen(page), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), id);
    await page.keyboard.press('PageDown');
    await eventually(async () => assert.ok(await page.locator(next).first().isVisible(), `Page Down from ${label}`));
    assert.deepEqual(page.sentEvents.slice(sent), ['click'], `only Page Down was sent from ${label}`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

// A resource page of players and of elements that use the arrows themselves, none of
// them marking the keys as handled.
const playersPage = `<!doctype html>
<html><head><meta charset="utf-8"><title>Плееры</title></head>
<body style="width:1280px;height:800px;margin:0;background:#fff">
<h1>Плееры и списки</h1>
<video controls src="clip.webm" width="320"></video>
<audio controls src="sound.wav"></audio>
<input type="range" min="0" max="10" value="5">
<div role="listbox" aria-orientation="horizontal" tabindex="0" data-value="5">Список</div>
<div role="spinbutton" tabindex="0" data-value="5">Число</div>
<script>
  document.documentElement.dataset.node = decodeURIComponent(location.hash.slice(2));
  window.addEventListener('load', () => { document.documentElement.dataset.loaded = 'yes'; });
  const steps = { ArrowRight: 1, ArrowLeft: -1, Home: -10, End: 10 };
  for (const widget of document.querySelectorAll('[role]')) {
    widget.addEventListener('keydown', (event) => {
      if (event.key in steps) widget.dataset.value = Math.min(10, Math.max(0, Number(widget.dataset.value) + steps[event.key]));
    });
  }
</script>
</body></html>
`;

test('inside the frame: focused players and elements that use the arrows keep them', async (ctx) => {
  const folder = variant((fields) => {
    const node = [...allNodes(fields.tree)].find((n) => n.id === 'r101');
    node.url = '/resources/intro/players.html';
  });
  const intro = path.join(folder, 'resources', 'intro');
  fs.writeFileSync(path.join(intro, 'players.html'), playersPage);
  fs.copyFileSync(path.join(intro, 'what-is-physics.jpg'), path.join(intro, 'players.jpg'));
  const ffmpeg = (...args) => execFileSync('ffmpeg', ['-loglevel', 'error', '-y', ...args]);
  ffmpeg('-f', 'lavfi', '-i', 'testsrc=duration=8:size=320x240:rate=10', '-c:v', 'libvpx', '-b:v', '300k', path.join(intro, 'clip.webm'));
  ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:duration=8', path.join(intro, 'sound.wav'));
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r101');
  await waitShown(page, 'r101');
  const frame = inner(page);
  await eventually(async () => assert.ok(await frame.locator('video').evaluate((v) => v.readyState >= 1)));
  await eventually(async () => assert.ok(await frame.locator('audio').evaluate((a) => a.readyState >= 1)));
  const sentBefore = page.sentEvents.length;
  for (const selector of ['video', 'audio', 'input[type=range]', '[role=listbox]', '[role=spinbutton]']) {
    const sent = page.sentEvents.length;
    await seeksByItsKeys(page, frame.locator(selector));
    assert.deepEqual(page.sentEvents.slice(sent), [], `${selector} kept its keys`);
  }
  // Over the focused video the remote's Page Down still moves on.
  await frame.locator('video').focus();
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r102');
  assert.deepEqual(page.sentEvents.slice(sentBefore), ['click'], 'only Page Down was sent');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('typing into the note editor edits the note: letters, b and ".", arrows, Home, End, Page Up and Down', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const folder = makeLesson(home, { notes: { 'n1.t': '<p>Текст</p>', 'n2.t': '' }, withMedia: false });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  await lessonTreeLabel(page, 'Первая заметка').click();
  const editor = page.locator('.q-editor__content');
  await eventually(async () => assert.equal(await editor.innerText(), 'Текст'));
  await editor.click();
  const sent = page.sentEvents.length;
  const steps = [
    ['End', ' b.'], ['Home', 'b'], ['ArrowRight', ''], ['ArrowRight', '.'], ['ArrowLeft', 'B'],
    ['PageUp', ''], ['PageDown', ''], ['End', ' .'],
  ];
  for (const [key, typed] of steps) {
    await page.keyboard.press(key);
    if (typed) await page.keyboard.type(typed);
  }
  // The editor may keep a blank as a no-break space.
  const plain = (text) => text.replace(/&nbsp;|\u00a0/g, ' ');
  const note = 'bТеB.кст b. .';
  await eventually(async () => assert.equal(plain(await editor.innerText()), note));
  await eventually(() => assert.ok(plain(fs.readFileSync(path.join(folder, 'n1.t'), 'utf8')).includes(note), 'the note file'));
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), false);
  assert.deepEqual([...new Set(page.sentEvents.slice(sent))], ['update:modelValue'], 'only the note\'s text was sent');
  await eventually(async () => assert.equal(await lessonPanel(page).locator('.q-tree__node--selected').innerText().then((t) => t.split('\n').pop()), 'Первая заметка'));
  await shot(page, 'presenter-keys-note-typed');
  assert.deepEqual(page.problems, []);
  await page.close();
});

runInBrowser(cleanUp);
