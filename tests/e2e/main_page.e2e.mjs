// The main page and the content view of the installed program (build/stage), each
// start with a fresh HOME: the header, the first node shown, a folder's cards, a
// resource in the scaled frame, the page's history, the 404 inside the frame, the
// about dialog, the rename dialog, and a product without nodes.
// Usage: node main_page.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER HOST_PROGRAM MAKER_NAME
import assert from 'node:assert/strict';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { openPage as openProgramPage, programTest, runInBrowser } from './installed_program.mjs';
import { moveToTop } from './stage_variant.mjs';

const { stage, demo, shot, rest: [hostArgument, makerName], variant, start, cleanUp } = programTest();
const hostProgram = path.resolve(hostArgument);

// The page in a window of 1440 × 900 unless told, every answer it had in page.answers.
const openPage = (ctx, url, viewport = { width: 1440, height: 900 }) => openProgramPage(ctx, url, {
  viewport,
  watch: (page) => {
    page.answers = [];
    page.on('response', (response) => page.answers.push({ url: response.url(), status: response.status() }));
  },
});

const titles = (page) => page.locator('.q-header .column > div');
const cards = (page) => page.locator('content > .q-card');
const paintButton = (page) => page.locator('.q-drawer--right .q-btn').filter({ hasText: 'brush' });
const rect = (locator) => locator.evaluate((element) => element.getBoundingClientRect().toJSON());
const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.5, `${what}: ${actual}, expected ${expected}`);

test('the first screen: the header titles, the first top-level node opened and its cards', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const first = demo.tree[0];

  assert.equal(await page.title(), demo.name);
  await eventually(async () => assert.equal(await titles(page).nth(1).innerText(), first.label));
  assert.equal(await titles(page).nth(0).isVisible(), false, 'a top-level node has no parent title');

  // The first top-level node is opened in the product tree.
  const productTree = page.locator('#left_tree .q-tab-panel').first();
  for (const child of first.children) assert.ok(await productTree.getByText(child.label, { exact: true }).isVisible(), child.label);
  assert.equal(await productTree.getByText(demo.tree[1].children[0].label).count(), 0, 'the other nodes stay closed');

  // Its children as cards, with the thumbnails beside their pages.
  await eventually(async () => assert.equal(await cards(page).count(), first.children.length));
  for (const [i, child] of first.children.entries()) {
    const card = cards(page).nth(i);
    const box = await rect(card);
    assert.deepEqual([box.width, box.height], [360, 320]);
    assert.equal(await card.innerText(), child.label);
    const picture = card.locator('img');
    await eventually(async () => assert.equal(await picture.getAttribute('src'),
      `http://localhost:${program.port}${child.url.replaceAll('.html', '.jpg')}`));
    await eventually(async () => assert.ok(await picture.evaluate((img) => img.complete && img.naturalWidth > 0), 'thumbnail shown'));
  }
  await eventually(async () => assert.equal(await paintButton(page).isDisabled(), true, 'no drawing over a folder'));

  // Shown and hidden as a build leaves them.
  for (const hidden of ['#video_view', '#audio_view', '#image_view', '#canvas', '.q-editor', '.q-slider', '.q-knob',
    '.q-uploader', 'input[placeholder="Фильтр"]', '#center_iframe']) {
    assert.equal(await page.locator(hidden).isVisible(), false, hidden);
  }
  await page.locator('.q-page-sticky .q-btn').filter({ hasText: 'filter_alt' }).hover();
  await eventually(async () => assert.equal(await page.locator('.q-tooltip').innerText(), 'Включить/выключить фильтр'));
  assert.equal(await page.locator('.q-page-sticky .q-btn').filter({ hasText: 'note_add' }).isVisible(), false);
  await page.mouse.move(700, 40);
  await eventually(async () => assert.equal(await page.locator('.q-tooltip').count(), 0));
  await shot(page, 'main-page-first-screen');

  // The bookmark and lesson tabs show their trees; a reload starts on the product tab again.
  await page.locator('.q-tab').nth(1).click();
  await eventually(async () => assert.ok(await page.getByText('Закладки', { exact: true }).isVisible()));
  assert.ok(await page.locator('.q-tab-panel').getByText('...', { exact: true }).isVisible());
  await page.locator('.q-tab').nth(2).click();
  await eventually(async () => assert.ok(await page.locator('.q-tab-panel').getByText('Мой урок', { exact: true }).isVisible()));
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await eventually(async () => assert.ok(await page.locator('.q-tab-panel').getByText(first.label, { exact: true }).isVisible()));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('history: the shown node gets one entry, showing it again adds none', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const first = demo.tree[0].id;
  await eventually(async () => assert.equal(await page.evaluate(() => location.search), `?cur_id=${first}`));
  assert.deepEqual(await page.evaluate(() => history.state), { page: `?cur_id=${first}` });
  const entries = await page.evaluate(() => history.length);
  // The reload builds the page anew and loads the same node again.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await eventually(async () => assert.equal(await cards(page).count(), demo.tree[0].children.length));
  assert.equal(await page.evaluate(() => history.length), entries);
  assert.equal(await page.evaluate(() => location.search), `?cur_id=${first}`);
  await page.close();
});

test('a folder\'s cards: the icons of the types, the larger folder label, a missing thumbnail', async (ctx) => {
  const children = [
    { id: 'c1', label: 'Таблица без адреса', url: null, type: 'table' },
    { id: 'c2', label: 'Модель без адреса', url: null, type: 'model' },
    { id: 'c3', label: 'Папка с очень длинным названием, которое никак не помещается в две строки карточки и даже в четыре строки её не уместить целиком', url: null, type: 'folder', children: [] },
    { id: 'c4', label: 'Объёмная модель', url: null, type: 'obj3d' },
    { id: 'c5', label: 'Справочник', url: null, type: 'compendium' },
    { id: 'c6', label: 'Урок', url: null, type: 'lesson' },
    { id: 'c7', label: 'Без типа', url: null },
    { id: 'c8', label: 'Сила трения: страницы и картинки нет', url: '/resources/forces/friction.html', type: 'lesson' },
  ];
  const folder = variant((fields) => {
    fields.tree.unshift({ id: 'cards', label: 'Карточки', url: null, type: 'folder', parent: null,
      children: children.map((child) => ({ ...child, parent: 'cards' })) });
  });
  const program = await start(folder);
  const page = await openPage(ctx, program.url, { width: 1600, height: 1000 });
  await eventually(async () => assert.equal(await cards(page).count(), children.length));
  const expectedIcons = ['table_chart', 'extension', 'folder_open', '3d_rotation', 'import_contacts', 'list_alt', 'folder_open', 'list_alt'];
  for (const [i, child] of children.entries()) {
    const card = cards(page).nth(i);
    await eventually(async () => assert.equal(await card.locator('.q-icon').innerText(), expectedIcons[i], child.label));
    const label = card.locator('.q-card__section > div');
    const look = await label.evaluate((element) => {
      const style = getComputedStyle(element);
      return { size: style.fontSize, lines: style.webkitLineClamp, color: style.color, cut: element.scrollHeight > element.clientHeight };
    });
    assert.equal(look.color, 'rgb(255, 255, 255)');
    assert.deepEqual([look.size, look.lines], child.type === 'folder' ? ['24px', '4'] : ['18px', '2'], child.label);
    if (child.id === 'c3') assert.ok(look.cut, 'the long label is cut');
  }
  // The missing thumbnail: its address as for any page, the type's icon in its place.
  const missing = cards(page).nth(7);
  const thumbnail = `http://localhost:${program.port}/resources/forces/friction.jpg`;
  await eventually(async () => assert.deepEqual(page.answers.filter((answer) => answer.url === thumbnail), [{ url: thumbnail, status: 404 }]));
  await eventually(async () => assert.ok(await missing.locator('.q-icon').isVisible()));
  assert.equal(await missing.locator('img').count(), 0, 'no broken picture');
  await shot(page, 'main-page-card-grid');
  await page.close();
});

test('a resource in the frame: its attributes, the scale for the space, the canvas over it', async (ctx) => {
  const folder = variant((fields) => moveToTop(fields, 'r322'));
  const program = await start(folder);
  const page = await openPage(ctx, program.url, { width: 1600, height: 900 });
  const frame = page.locator('#center_iframe');
  await eventually(async () => assert.equal(await frame.count(), 1));
  const attributes = await frame.evaluate((element) => Object.fromEntries([...element.attributes].map((a) => [a.name, a.value])));
  assert.deepEqual({ ...attributes, style: undefined }, {
    src: `http://localhost:${program.port}/resources/forces/gravity.html#/r322`,
    frameborder: '0', scrolling: 'no', width: '1280', height: '800', id: 'center_iframe',
    referrerpolicy: 'strict-origin-when-cross-origin', style: undefined,
  });
  assert.equal(await frame.evaluate((element) => getComputedStyle(element).position), 'absolute');
  await eventually(async () => assert.equal(await paintButton(page).isDisabled(), false, 'drawing over a resource'));
  assert.equal(await titles(page).nth(1).innerText(), 'Сила тяжести и вес тела');
  assert.equal(await cards(page).count(), 0);
  // The page itself is there, the contract's template element included.
  const inner = page.frameLocator('#center_iframe');
  await eventually(async () => assert.equal(await inner.locator('#m-template-main').count(), 1));

  // The two worked examples: the frame's container for a main area 1000 and 1600 wide.
  const areaWidth = async () => (await rect(page.locator('.q-page'))).width;
  const besides = 1600 - await areaWidth();
  for (const [width, expected] of [[1000, [1000, 625]], [1600, [1270.4, 794]]]) {
    await page.setViewportSize({ width: width + besides, height: 900 });
    await eventually(async () => {
      near(await areaWidth(), width, 'main area');
      const holder = await rect(frame.locator('xpath=..'));
      near(holder.width, expected[0], 'container width');
      near(holder.height, expected[1], 'container height');
      const shown = await rect(frame);
      near(shown.width, expected[0], 'frame width');
      near(shown.left, holder.left, 'frame left');
    });
  }
  await shot(page, 'main-page-resource');

  // The drawing canvas, once shown, lies exactly over the frame.
  await page.evaluate(() => {
    document.getElementById('canvas').parentElement.classList.remove('hidden');
    window.kestrovaScaleAll();
  });
  const [canvasBox, frameBox] = [await rect(page.locator('#canvas')), await rect(frame)];
  for (const side of ['left', 'top', 'width', 'height']) near(canvasBox[side], frameBox[side], `canvas ${side}`);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a resource whose file is missing shows the short 404 page inside the frame', async (ctx) => {
  const folder = variant((fields) => moveToTop(fields, 'r323'));
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await eventually(async () => assert.match(await page.locator('#center_iframe').getAttribute('src'), /\/resources\/forces\/friction\.html#\/r323$/));
  const inner = page.frameLocator('#center_iframe');
  await eventually(async () => assert.ok(await inner.getByText('Ресурс не найден').isVisible()));
  assert.equal(await inner.getByText('Понятно').count(), 0, 'the short page, without the button');
  await page.close();
});

test('the about dialog: names, version, build year; "Ок" gives Yes, Escape and a click beside give null', async (ctx) => {
  const folder = variant((fields) => { fields.date_build = '01.09.2026'; });
  for (const [where, year, date] of [[stage, '2024', '20.05.2024'], [folder, '2026', '01.09.2026']]) {
    const program = await start(where);
    const page = await openPage(ctx, program.url);
    const dialog = page.locator('.q-dialog');
    const info = page.locator('.q-header .q-btn');
    await info.click();
    await eventually(async () => assert.ok(await dialog.isVisible()));
    const text = await dialog.innerText();
    for (const line of [demo.p_name, `Версия ${demo.version}`, `Дата сборки ${date}`, makerName,
      `© ${year} ${makerName}. Все права защищены.`]) assert.ok(text.includes(line), `${line} in\n${text}`);
    if (where !== stage) {
      await page.close();
      continue;
    }
    // Once its opening transition is over.
    await eventually(async () => assert.equal(await page.locator('.q-dialog [class*="q-transition--"]').count(), 0));
    await shot(page, 'main-page-about');
    await dialog.getByRole('button', { name: 'Ок' }).click();
    await eventually(async () => assert.match(program.log(), /INFO Окно «О программе» закрыто: Yes$/m));
    await eventually(async () => assert.equal(await dialog.count(), 0));
    await info.click();
    await eventually(async () => assert.ok(await dialog.isVisible()));
    await page.keyboard.press('Escape');
    await eventually(async () => assert.equal((program.log().match(/закрыто: null$/gm) || []).length, 1));
    // Gone first: a dialog still leaving would pass for the next one opening.
    await eventually(async () => assert.equal(await dialog.count(), 0));
    await info.click();
    await eventually(async () => assert.ok(await dialog.isVisible()));
    // A click during the opening transition does not reach the backdrop.
    await eventually(async () => assert.equal(await page.locator('.q-dialog [class*="q-transition--"]').count(), 0));
    await page.mouse.click(5, 890);
    await eventually(async () => assert.equal((program.log().match(/закрыто: null$/gm) || []).length, 2));
    await page.close();
  }
});

test('the rename dialog: "Ок" and Enter give the text, "Отмена" gives No, a click beside keeps it open', async (ctx) => {
  const host = await start(stage, { program: hostProgram, args: [stage] });
  const page = await openPage(ctx, host.url);
  const dialog = page.locator('.q-dialog');
  const input = dialog.locator('input');
  const answer = page.locator('[data-test=rename-answer]');
  const cases = [
    { fill: 'Мой первый урок', act: () => dialog.getByRole('button', { name: 'Ок' }).click(), expected: '"Мой первый урок"' },
    { fill: 'Урок по Enter', act: () => input.press('Enter'), expected: '"Урок по Enter"' },
    { fill: 'Не этот', act: () => dialog.getByRole('button', { name: 'Отмена' }).click(), expected: '"No"' },
  ];
  for (const { fill, act, expected } of cases) {
    await page.locator('[data-test=ask-name]').click();
    await eventually(async () => assert.ok(await dialog.isVisible()));
    assert.equal(await input.getAttribute('placeholder'), 'Введите название');
    await input.fill(fill);
    await act();
    await eventually(async () => assert.equal(await answer.innerText(), `Ответ: ${expected}`));
    await eventually(async () => assert.equal(await dialog.count(), 0));
  }
  await page.locator('[data-test=ask-name]').click();
  await eventually(async () => assert.ok(await dialog.isVisible()));
  assert.ok((await dialog.innerText()).includes('Измените название и нажмите «ОК»'));
  await page.mouse.click(5, 890);
  await page.keyboard.press('Escape');
  // Had either closed it, the answer would be null and there would be no button.
  await dialog.getByRole('button', { name: 'Отмена' }).click();
  await eventually(async () => assert.equal(await answer.innerText(), 'Ответ: "No"'));
  await page.close();
});

test('a product tree without nodes: the page is the error page with status 500', async (ctx) => {
  const folder = variant((fields) => { fields.tree = []; });
  const program = await start(folder);
  const page = await ctx.browser.newPage();
  const response = await page.goto(program.url);
  assert.equal(response.status(), 500);
  await eventually(async () => assert.ok(await page.getByText('Извините возникла проблема.').isVisible()));
  await eventually(async () => assert.match(program.log(), /ERROR Ошибка обработки запроса \//));
  await page.close();
});

await runInBrowser(cleanUp);
