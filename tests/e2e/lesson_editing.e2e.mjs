// Editing «Мой урок» in the installed program: a resource added from the product tab
// (a topic refused), a folder, a text note, pictures and sounds through the upload box
// (its button's two looks), renaming with "Ок", Enter and "Отмена", moves into and
// out of a folder and at the edges, deleting, and a new lesson with both answers.
// After each kind of edit the lesson file and the tree view agree, and a reload
// shows the lesson kept.
// Usage: node lesson_editing.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';
import { lessonHomes, openLessonTab } from './lesson_fixture.mjs';
import { allNodes } from './stage_variant.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const screenshot = screenshotter(screenshotFolder);
// Taken once the page's transitions (a folder opening, a toast coming in) have ended.
async function shot(page, name) {
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((animation) => animation.effect && animation.effect.getTiming().iterations !== Infinity)
    .map((animation) => animation.finished.catch(() => {}))));
  return screenshot(page, name);
}
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const { temporary, start, cleanUp } = programRunner(stage, catalogueJson);
const { makeLesson, programFolder } = lessonHomes(stage, demo);
const node = (id) => [...allNodes(demo.tree)].find((n) => n.id === id);
const userFolder = (home) => path.join(home, 'kestrova', demo.short_name, 'my_lesson');

// A tiny picture that browsers show: one red pixel.
const picture = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');

const productPanel = (page) => page.locator('#left_tree .q-tab-panel').filter({ has: page.locator('input[placeholder="Фильтр"]') });
const lessonPanel = (page) => page.locator('#left_tree .q-tab-panel').filter({ has: page.locator('.q-uploader') });
const treeLabel = (panel, label) => panel.locator('.q-tree__node-header-content').getByText(label, { exact: true });
const toolButton = (page, icon) => page.locator('.q-page-sticky .q-btn:visible').filter({ hasText: new RegExp(`^${icon}$`) });
const tab = (page, i) => page.locator('.q-tab').nth(i);

async function expectToast(page, text, colour) {
  const toast = page.locator('.q-notification').filter({ hasText: text }).last();
  await eventually(async () => {
    assert.equal((await toast.locator('.q-notification__message').innerText()).trim(), text);
    assert.match(await toast.getAttribute('class'), new RegExp(`bg-${colour}`));
  });
  return toast;
}

// The toasts go, so that the next ones and the screenshots stand alone.
async function dismissToasts(page) {
  await page.evaluate(() => document.querySelectorAll('.q-notification').forEach((toast) => toast.remove()));
}

// A lesson tree written as text: labels, a folder's children in brackets.
function shapeOf(nodes) {
  return nodes.map((n) => n.label + (n.children && n.children.length ? `[${shapeOf(n.children)}]` : '')).join(', ');
}

const dump = (file) => JSON.parse(execFileSync(path.join(stage, 'kestrova-catalogue'), ['dump', file],
  { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
const lessonFile = (home) => dump(path.join(userFolder(home), 'my_lesson.m')).data;

// A node's label as its header shows it, after the icon.
const labelText = (content) => [...content.childNodes]
  .filter((child) => !(child.classList && child.classList.contains('q-icon'))).map((child) => child.textContent).join('').trim();

// The lesson tree view as the same text, read from the nesting of its nodes.
const viewShape = (page) => lessonPanel(page).locator('.q-tree').evaluate((tree, labelSource) => {
  const labelOf = new Function(`return ${labelSource}`)();
  const shape = (children) => [...children].filter((n) => n.classList.contains('q-tree__node')).map((n) => {
    const label = labelOf(n.querySelector(':scope > .q-tree__node-header .q-tree__node-header-content'));
    const below = n.querySelector(':scope > .q-tree__node-collapsible > .q-tree__children');
    const inner = below ? shape(below.children) : '';
    return label + (inner ? `[${inner}]` : '');
  }).join(', ');
  return shape(tree.children);
}, labelText.toString());

// The file and the view both show the lesson as expected.
async function expectLesson(page, home, expected) {
  await eventually(async () => {
    assert.equal(shapeOf(lessonFile(home)), expected);
    assert.equal(await viewShape(page), expected);
  });
}

const selectedLabel = (page) => lessonPanel(page).locator('.q-tree__node--selected .q-tree__node-header-content').first()
  .evaluate((content, labelSource) => new Function(`return ${labelSource}`)()(content), labelText.toString());

async function selectInLesson(page, label) {
  if ((await lessonPanel(page).locator('.q-tree__node--selected').count()) > 0 && (await selectedLabel(page)).trim() === label) return;
  await treeLabel(lessonPanel(page), label).click();
  await eventually(async () => assert.equal((await selectedLabel(page)).trim(), label));
}

// Opens a closed folder of the lesson view, as the user does with its arrow.
async function openFolder(page, label) {
  const arrow = lessonPanel(page).locator('.q-tree__node-header').filter({ has: page.locator('.q-tree__node-header-content').getByText(label, { exact: true }) })
    .first().locator('.q-tree__arrow');
  if (!/q-tree__arrow--rotate/.test(await arrow.getAttribute('class'))) await arrow.click();
  await eventually(async () => assert.match(await arrow.getAttribute('class'), /q-tree__arrow--rotate/));
}

async function toLessonTab(page) {
  await tab(page, 2).click();
  await eventually(async () => assert.ok(await toolButton(page, 'create_new_folder').isVisible()));
}

async function reloaded(page) {
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await toLessonTab(page);
}

const itemIn = (nodes, label) => [...allNodes(nodes)].find((n) => n.label === label);

test('resources, a folder, a note and uploads are added where the selection says, written at once and kept over a reload', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const resource = node('r101');
  const topic = node('t1');

  // From the product tab: a resource is added, a topic refused.
  await treeLabel(productPanel(page), resource.label).click();
  await toolButton(page, 'add_to_queue').click();
  await expectToast(page, `Вы добавили «${resource.label}» в «Мой урок»`, 'positive');
  await treeLabel(productPanel(page), topic.label).click();
  await eventually(async () => assert.equal(await page.locator('.q-header .column > div').nth(1).innerText(), topic.label));
  await toolButton(page, 'add_to_queue').click();
  await expectToast(page, 'В урок можно добавить только ресурс, но не тему', 'negative');
  const added = itemIn(lessonFile(program.home), resource.label);
  assert.equal(added.url, resource.url);
  assert.equal(added.type, 'resource');
  assert.equal(added.icon, 'web_asset');
  assert.equal(added.parent, 'rootlesson');
  assert.match(added.id, /^([b-df-hj-np-tv-z][aeiou][0-9][b-df-hj-np-tv-z][aeiou]){2}$/);
  await dismissToasts(page);

  // The lesson tab: a folder goes to the end of the root whatever is selected.
  await toLessonTab(page);
  await expectLesson(page, program.home, `Мой урок[${resource.label}]`);
  await selectInLesson(page, resource.label);
  await toolButton(page, 'create_new_folder').click();
  await expectToast(page, 'Вы добавили «Новая папка» в «Мой урок»', 'positive');
  await expectLesson(page, program.home, `Мой урок[${resource.label}, Новая папка]`);

  // The folder selected: the note goes into it, and its file is made empty.
  await selectInLesson(page, 'Новая папка');
  await toolButton(page, 'notes').click();
  await expectToast(page, 'Вы добавили «Текстовую заметку» в «Мой урок»', 'positive');
  await openFolder(page, 'Новая папка');
  await expectLesson(page, program.home, `Мой урок[${resource.label}, Новая папка[Текстовая заметка]]`);
  const note = itemIn(lessonFile(program.home), 'Текстовая заметка');
  assert.equal(note.url, path.join(userFolder(program.home), note.id + '.t'));
  assert.equal(fs.readFileSync(note.url, 'utf8'), '');
  await dismissToasts(page);

  // The upload box: the button shows it, pressed; the box offers the lesson's kinds.
  const uploadButton = toolButton(page, 'add_circle');
  const uploader = lessonPanel(page).locator('.q-uploader');
  assert.equal(await uploader.isVisible(), false);
  assert.match(await uploadButton.getAttribute('class'), /bg-white/);
  assert.match(await uploadButton.getAttribute('class'), /text-purple/);
  await uploadButton.click();
  await eventually(async () => assert.ok(await uploader.isVisible()));
  assert.match(await uploadButton.getAttribute('class'), /bg-purple/);
  assert.match(await uploadButton.getAttribute('class'), /text-white/);
  assert.equal(await uploader.locator('input[type=file]').getAttribute('accept'),
    '.jpeg,.jpg,.png,.mp3,.wav,.ogg,.mp4,.m4v,.webm,.txt,.md,.html');
  await shot(page, 'lesson-upload-box');

  // An item directly under the root selected: an upload goes to the end of the root
  // and takes the selection. Two files of one name both stay.
  const upload = async (name, mimeType, buffer) => {
    await uploader.locator('input[type=file]').setInputFiles([{ name, mimeType, buffer }]);
    await expectToast(page, `Вы добавили «${name}» в «Мой урок»`, 'positive');
  };
  await selectInLesson(page, resource.label);
  await upload('фото.png', 'image/png', picture);
  await expectLesson(page, program.home, `Мой урок[${resource.label}, Новая папка[Текстовая заметка], фото.png]`);
  await eventually(async () => assert.equal((await selectedLabel(page)).trim(), 'фото.png'));
  await upload('звук.ogg', 'audio/ogg', Buffer.from('OggS-первый'));
  await expectLesson(page, program.home,
    `Мой урок[${resource.label}, Новая папка[Текстовая заметка], фото.png, звук.ogg]`);
  await eventually(async () => assert.equal((await selectedLabel(page)).trim(), 'звук.ogg'));
  const photo = itemIn(lessonFile(program.home), 'фото.png');
  assert.deepEqual([photo.type, photo.icon, photo.url], ['image', 'landscape', path.join(userFolder(program.home), 'фото.png')]);
  assert.deepEqual(fs.readFileSync(photo.url), picture);
  const sound = itemIn(lessonFile(program.home), 'звук.ogg');
  assert.deepEqual([sound.type, sound.icon], ['audio', 'music_note']);

  await selectInLesson(page, 'Новая папка');
  await upload('фото.png', 'image/png', Buffer.from('второе'));
  await expectLesson(page, program.home,
    `Мой урок[${resource.label}, Новая папка[Текстовая заметка, фото.png], фото.png, звук.ogg]`);
  assert.deepEqual(fs.readFileSync(photo.url), picture);
  assert.equal(fs.readFileSync(path.join(userFolder(program.home), 'фото (2).png'), 'utf8'), 'второе');
  assert.deepEqual(fs.readdirSync(userFolder(program.home)).filter((name) => name.startsWith('.upload-')), []);
  await dismissToasts(page);
  await shot(page, 'lesson-items-added');

  // The button again: the box goes, its list emptied, the button looks as before.
  await uploadButton.click();
  await eventually(async () => assert.equal(await uploader.isVisible(), false));
  assert.match(await uploadButton.getAttribute('class'), /bg-white/);
  assert.match(await uploadButton.getAttribute('class'), /text-purple/);
  await uploadButton.click();
  await eventually(async () => assert.ok(await uploader.isVisible()));
  assert.equal(await uploader.locator('.q-uploader__file').count(), 0);
  await uploadButton.click();

  // A reload shows the lesson the file holds: everything was written at once.
  await reloaded(page);
  await expectLesson(page, program.home,
    `Мой урок[${resource.label}, Новая папка[Текстовая заметка, фото.png], фото.png, звук.ogg]`);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// The program on the lesson tab with its upload box open.
async function withUploadBox(ctx) {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await toLessonTab(page);
  await toolButton(page, 'add_circle').click();
  return { program, page, uploader: lessonPanel(page).locator('.q-uploader') };
}

test('a video arrives with its progress shown; one given up halfway leaves no file and no item', async (ctx) => {
  const { program, page, uploader } = await withUploadBox(ctx);
  const scratch = fs.mkdtempSync(path.join(program.home, 'video-'));
  const video = (name, size) => {
    const file = path.join(scratch, name);
    const bytes = Buffer.alloc(size);
    for (let i = 0; i < size; i += 4096) bytes.writeUInt32LE(i, i);  // every page of it differs
    fs.writeFileSync(file, bytes);
    return file;
  };
  const receiving = () => fs.readdirSync(userFolder(program.home)).filter((name) => name.startsWith('.upload-'));
  // The box's own figures, written as the other dialogs write them.
  const percent = async () => {
    const text = await uploader.locator('.q-uploader__header .q-uploader__subtitle').first().innerText();
    const found = /^\d+(,\d)? (Б|КБ|МБ|ГБ) \/ (\d+) %$/.exec(text.trim());
    return found ? Number(found[3]) : NaN;
  };

  // Sent slowly, so that the box shows the file on its way and the server holds it
  // in a hidden file meanwhile; then given up with the box's own button.
  const client = await page.context().newCDPSession(page);
  await client.send('Network.emulateNetworkConditions',
    { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 2 * 1024 * 1024 });
  await uploader.locator('input[type=file]').setInputFiles(video('прерванный.mp4', 24 * 1024 * 1024));
  await eventually(async () => {
    const done = await percent();
    assert.ok(done > 0 && done < 100, `progress ${done}`);
    assert.equal(receiving().length, 1);
  });
  await shot(page, 'lesson-upload-progress');
  await uploader.locator('.q-uploader__header .q-btn').filter({ hasText: /^clear$/ }).click();
  await eventually(async () => assert.deepEqual(receiving(), []));
  assert.equal(await viewShape(page), 'Мой урок');
  assert.ok(!fs.existsSync(path.join(userFolder(program.home), 'my_lesson.m')), 'the lesson was not written');
  assert.ok(!fs.existsSync(path.join(userFolder(program.home), 'прерванный.mp4')));

  await client.send('Network.emulateNetworkConditions',
    { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await uploader.locator('.q-uploader__header .q-btn').filter({ hasText: /^delete_sweep$|^clear_all$/ }).click().catch(() => {});
  const film = video('опыт.mp4', 96 * 1024 * 1024);
  await uploader.locator('input[type=file]').setInputFiles(film);
  await expectToast(page, 'Вы добавили «опыт.mp4» в «Мой урок»', 'positive');
  await expectLesson(page, program.home, 'Мой урок[опыт.mp4]');
  const item = itemIn(lessonFile(program.home), 'опыт.mp4');
  assert.equal(item.type, 'video');
  assert.ok(fs.readFileSync(item.url).equals(fs.readFileSync(film)), 'the video arrived whole');
  assert.deepEqual(receiving(), []);
  assert.deepEqual(page.problems.filter((problem) => !/Failed to load resource/.test(problem)), []);
  await page.close();
});

const headerFigures = (uploader) => uploader.locator('.q-uploader__header .q-uploader__subtitle').first();
const fileFigures = (uploader, name) => uploader.locator('.q-uploader__file').filter({ hasText: name })
  .locator('.q-uploader__subtitle');
const takes = 'Загружаются только картинки (.jpeg, .jpg, .png), видео (.mp4, .m4v, .webm), звук (.mp3, .wav, .ogg) и тексты (.txt, .md, .html)';

test('the upload box writes its figures in Russian, takes a ".jpg" and names every file it refuses', async (ctx) => {
  const { program, page, uploader } = await withUploadBox(ctx);
  await eventually(async () => assert.equal((await headerFigures(uploader).innerText()).trim(), '0 Б / 0 %'));

  const photo = Buffer.alloc(18 * 1024, 7);
  await uploader.locator('input[type=file]').setInputFiles([{ name: 'снимок.jpg', mimeType: 'image/jpeg', buffer: photo }]);
  await expectToast(page, 'Вы добавили «снимок.jpg» в «Мой урок»', 'positive');
  await expectLesson(page, program.home, 'Мой урок[снимок.jpg]');
  assert.equal(itemIn(lessonFile(program.home), 'снимок.jpg').type, 'image');
  await eventually(async () => {
    assert.equal((await fileFigures(uploader, 'снимок.jpg').innerText()).trim(), '18,0 КБ / 100 %');
    assert.equal((await headerFigures(uploader).innerText()).trim(), '18,0 КБ / 100 %');
  });
  await dismissToasts(page);

  // Refused by the box itself, each named with what the box takes: a picture whose
  // extension is in capitals, a document of no kind the lesson shows.
  for (const [name, mimeType] of [['ФОТО.JPG', 'image/jpeg'], ['план.pdf', 'application/pdf']]) {
    await uploader.locator('input[type=file]').setInputFiles([{ name, mimeType, buffer: Buffer.from('x') }]);
    await expectToast(page, `Файл «${name}» не загружен\n${takes}`, 'negative');
    await dismissToasts(page);
  }
  assert.equal(await uploader.locator('.q-uploader__file').count(), 1, 'a refused file joined the list');
  await expectLesson(page, program.home, 'Мой урок[снимок.jpg]');
  assert.deepEqual(fs.readdirSync(userFolder(program.home)).sort(), ['my_lesson.m', 'снимок.jpg']);

  // A bigger one on its way shows megabytes and the whole percent.
  const client = await page.context().newCDPSession(page);
  await client.send('Network.emulateNetworkConditions',
    { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 4 * 1024 * 1024 });
  const scratch = fs.mkdtempSync(path.join(program.home, 'video-'));
  const film = path.join(scratch, 'опыт.mp4');
  fs.writeFileSync(film, Buffer.alloc(24 * 1024 * 1024, 1));
  await uploader.locator('input[type=file]').setInputFiles(film);
  await eventually(async () => assert.match((await fileFigures(uploader, 'опыт.mp4').innerText()).trim(),
    /^24,0 МБ \/ ([1-9]|[1-9]\d) %$/));
  assert.match((await headerFigures(uploader).innerText()).trim(), /^24,0 МБ \/ \d+ %$/);
  await shot(page, 'lesson-upload-box-russian');
  await client.send('Network.emulateNetworkConditions',
    { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await expectToast(page, 'Вы добавили «опыт.mp4» в «Мой урок»', 'positive');
  await eventually(async () => assert.equal((await headerFigures(uploader).innerText()).trim(), '24,0 МБ / 100 %'));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('an upload the server could not keep is named in a toast with the server\'s reason', async (ctx) => {
  const { program, page, uploader } = await withUploadBox(ctx);
  // Nothing can be written where the lesson's files go: a file stands in its place.
  fs.rmSync(userFolder(program.home), { recursive: true, force: true });
  fs.writeFileSync(userFolder(program.home), '');
  await uploader.locator('input[type=file]').setInputFiles([{ name: 'фото.png', mimeType: 'image/png', buffer: picture }]);
  await expectToast(page, 'Файл «фото.png» не загружен\nНе удалось сохранить файл', 'negative');
  await eventually(async () => assert.equal(await uploader.locator('.q-uploader__file--failed').count(), 1));
  await shot(page, 'lesson-upload-failed');
  assert.deepEqual(page.problems.filter((problem) => !/Failed to load resource/.test(problem)), []);
  await page.close();
});

test('a 3 GiB video arrives with the server holding under 100 MiB', async (ctx) => {
  const { program, page, uploader } = await withUploadBox(ctx);
  // Sparse: nothing of it is on disk before it is sent.
  const film = path.join(fs.mkdtempSync(path.join(program.home, 'video-')), 'большой.mp4');
  const size = 3 * 1024 * 1024 * 1024;
  fs.closeSync(fs.openSync(film, 'w'));
  fs.truncateSync(film, size);
  const peakMiB = () => Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${program.pid}/status`, 'utf8'))[1]) / 1024;
  fs.writeFileSync(`/proc/${program.pid}/clear_refs`, '5');  // the peak counts from here
  await uploader.locator('input[type=file]').setInputFiles(film);
  await eventually(async () => assert.equal(await viewShape(page), 'Мой урок[большой.mp4]'), 120_000);
  const stored = path.join(userFolder(program.home), 'большой.mp4');
  assert.equal(fs.statSync(stored).size, size);
  const peak = peakMiB();
  console.log(`server's peak RSS during a 3 GiB upload: ${peak.toFixed(1)} MiB`);
  assert.ok(peak < 100, `peak RSS ${peak} MiB`);
  fs.rmSync(stored);
  fs.rmSync(film);
  await page.close();
});

test('renaming with "Ок", Enter and "Отмена"; the name kept over a reload', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await toLessonTab(page);
  await toolButton(page, 'create_new_folder').click();
  await expectLesson(page, program.home, 'Мой урок[Новая папка]');

  const dialog = page.locator('.q-dialog').filter({ hasText: 'Измените название и нажмите «ОК»' });
  const input = dialog.locator('input[placeholder="Введите название"]');
  async function openRename(label) {
    await selectInLesson(page, label);
    await toolButton(page, 'border_color').click();
    await eventually(async () => assert.equal(await input.inputValue(), label));
  }

  await openRename('Новая папка');
  await shot(page, 'lesson-rename-dialog');
  await input.fill('Опыты');
  await dialog.getByRole('button', { name: 'Ок' }).click();
  await expectLesson(page, program.home, 'Мой урок[Опыты]');
  await eventually(async () => assert.equal(await dialog.count(), 0));

  await openRename('Опыты');
  await input.fill('Опыты с водой');
  await input.press('Enter');
  await expectLesson(page, program.home, 'Мой урок[Опыты с водой]');

  await openRename('Опыты с водой');
  await input.fill('не то');
  await dialog.getByRole('button', { name: 'Отмена' }).click();
  await eventually(async () => assert.equal(await dialog.count(), 0));
  await expectLesson(page, program.home, 'Мой урок[Опыты с водой]');

  // The root's label changes like any other.
  await openRename('Мой урок');
  await input.fill('Урок 7');
  await dialog.getByRole('button', { name: 'Ок' }).click();
  await expectLesson(page, program.home, 'Урок 7[Опыты с водой]');

  await reloaded(page);
  await expectLesson(page, program.home, 'Урок 7[Опыты с водой]');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('moves carry an item into and out of a folder, stop at the edges and are kept over a reload; deleting removes its file', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await toLessonTab(page);
  const uploadButton = toolButton(page, 'add_circle');
  const uploader = lessonPanel(page).locator('.q-uploader');
  await uploadButton.click();
  await uploader.locator('input[type=file]').setInputFiles([
    { name: 'a.png', mimeType: 'image/png', buffer: picture },
  ]);
  await expectLesson(page, program.home, 'Мой урок[a.png]');
  await toolButton(page, 'create_new_folder').click();
  await expectLesson(page, program.home, 'Мой урок[a.png, Новая папка]');
  await selectInLesson(page, 'Мой урок');
  await uploader.locator('input[type=file]').setInputFiles([
    { name: 'b.mp3', mimeType: 'audio/mpeg', buffer: Buffer.from('ID3') },
  ]);
  await expectLesson(page, program.home, 'Мой урок[a.png, Новая папка, b.mp3]');
  await uploadButton.click();
  await dismissToasts(page);

  const up = toolButton(page, 'arrow_upward');
  const down = toolButton(page, 'arrow_downward');
  const steps = [
    // [item, button, lesson after the press]
    ['a.png', down, 'Мой урок[Новая папка[a.png], b.mp3]'],   // into the folder below, at its front
    // The last of a folder first in its parent steps out past the next node, to the end.
    ['a.png', down, 'Мой урок[Новая папка, b.mp3, a.png]'],
    ['b.mp3', up, 'Мой урок[Новая папка[b.mp3], a.png]'],     // into the folder above, at its end
    ['b.mp3', up, 'Мой урок[b.mp3, Новая папка, a.png]'],     // the folder's first steps out, before it
    ['b.mp3', up, 'Мой урок[b.mp3, Новая папка, a.png]'],     // the first of the root stays
    ['a.png', down, 'Мой урок[b.mp3, Новая папка, a.png]'],   // the last of the root stays
    ['Мой урок', up, 'Мой урок[b.mp3, Новая папка, a.png]'],  // the root never moves
    ['Мой урок', down, 'Мой урок[b.mp3, Новая папка, a.png]'],
    ['Новая папка', up, 'Мой урок[Новая папка, b.mp3, a.png]'],
    ['b.mp3', up, 'Мой урок[Новая папка[b.mp3], a.png]'],
  ];
  for (const [label, button, expected] of steps) {
    await selectInLesson(page, label);
    await button.click();
    await expectLesson(page, program.home, expected);
    // The selection stays on the moved item.
    assert.equal((await selectedLabel(page)).trim(), label);
  }

  // A move into a closed folder opens it, so the item stays in sight.
  await lessonPanel(page).locator('.q-tree__node-header').filter({ hasText: 'Новая папка' }).locator('.q-tree__arrow').click();
  await eventually(async () => assert.equal(await treeLabel(lessonPanel(page), 'b.mp3').isVisible(), false));
  await selectInLesson(page, 'a.png');
  await up.click();
  await expectLesson(page, program.home, 'Мой урок[Новая папка[b.mp3, a.png]]');
  await eventually(async () => assert.ok(await treeLabel(lessonPanel(page), 'a.png').isVisible()));
  assert.equal((await selectedLabel(page)).trim(), 'a.png');
  await shot(page, 'lesson-moved-into-folder');

  await reloaded(page);
  await expectLesson(page, program.home, 'Мой урок[Новая папка[b.mp3, a.png]]');

  // Deleting an item takes its file; a folder takes its items.
  const a = itemIn(lessonFile(program.home), 'a.png');
  await selectInLesson(page, 'a.png');
  await toolButton(page, 'delete').click();
  await expectLesson(page, program.home, 'Мой урок[Новая папка[b.mp3]]');
  assert.equal(fs.existsSync(a.url), false);
  await selectInLesson(page, 'Новая папка');
  await toolButton(page, 'delete').click();
  await expectLesson(page, program.home, 'Мой урок');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a new lesson asks first: "Отмена" keeps the lesson, "Я согласен" leaves only an empty root, also from deleting the root', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await toLessonTab(page);
  await toolButton(page, 'create_new_folder').click();
  await toolButton(page, 'notes').click();
  await expectLesson(page, program.home, 'Мой урок[Новая папка, Текстовая заметка]');
  await dismissToasts(page);

  const question = page.locator('.q-dialog').filter({ hasText: 'Обратите внимание: если вы не сохранили текущий урок он будет безвозвратно утерян' });
  await toolButton(page, 'note_add').click();
  await eventually(async () => assert.ok(await question.isVisible()));
  await eventually(async () => assert.equal(await page.locator('.q-dialog [class*="q-transition--"]').count(), 0));
  // Persistent: neither Escape nor a click beside it closes it.
  await page.keyboard.press('Escape');
  await page.mouse.click(20, 500);
  assert.ok(await question.isVisible());
  assert.match(await question.getByRole('button', { name: 'Я согласен' }).getAttribute('class'), /bg-negative/);
  assert.match(await question.getByRole('button', { name: 'Отмена' }).getAttribute('class'), /bg-positive/);
  const backdrop = await page.locator('.q-dialog__backdrop').evaluate((element) => getComputedStyle(element).backdropFilter);
  assert.match(backdrop, /blur/);
  await shot(page, 'lesson-new-lesson-dialog');
  await question.getByRole('button', { name: 'Отмена' }).click();
  await eventually(async () => assert.equal(await question.count(), 0));
  await expectLesson(page, program.home, 'Мой урок[Новая папка, Текстовая заметка]');

  // Deleting the root asks the same.
  await selectInLesson(page, 'Мой урок');
  await toolButton(page, 'delete').click();
  await eventually(async () => assert.ok(await question.isVisible()));
  await question.getByRole('button', { name: 'Я согласен' }).click();
  const toast = await expectToast(page, 'Вы «Новый урок» он будет храниться в разделе «Мой урок» до тех пор пока вы не создадите новый', 'positive');
  assert.match(await toast.getAttribute('class'), /q-notification--multi-line/);
  await expectLesson(page, program.home, 'Мой урок');
  await eventually(async () => assert.equal(await question.count(), 0));
  await shot(page, 'lesson-new-lesson');

  // A later add lands in the new root; the reload shows the new lesson was written.
  await toolButton(page, 'notes').click();
  await expectLesson(page, program.home, 'Мой урок[Текстовая заметка]');
  await reloaded(page);
  await expectLesson(page, program.home, 'Мой урок[Текстовая заметка]');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Which central view shows: a player, the picture, the editor, the frame, cards.
const centralViews = (page) => page.evaluate(() => {
  const seen = (element) => !!element && element.offsetParent !== null && getComputedStyle(element).display !== 'none';
  return {
    frame: seen(document.getElementById('center_iframe')),
    picture: seen(document.getElementById('image_view')),
    video: seen(document.getElementById('video_view')),
    audio: seen(document.getElementById('audio_view')),
    editor: seen(document.querySelector('.q-editor')),
    cards: document.querySelectorAll('content > .q-card').length,
  };
});
const nothingShown = { frame: false, picture: false, video: false, audio: false, editor: false, cards: 0 };
const headerTitle = (page) => page.locator('.q-header .column > div').nth(1).innerText();
const counterText = (page) => page.locator('.q-drawer--right div.text-center').innerText();

test('a deletion\'s toast offers «Отменить» for ten seconds: the item comes back with its file, or the file goes for good; what was shown of it is cleared', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const folder = makeLesson(home, { notes: { 'n1.t': '<p>Заметка</p>', 'n2.t': '' } });
  // Kept aside by a run that ended abruptly: the start removes it.
  const kept = path.join(programFolder(home), 'deleted');
  fs.mkdirSync(kept, { recursive: true });
  fs.writeFileSync(path.join(kept, '1-old.png'), 'x');
  const program = await start(stage, { home });
  assert.equal(fs.existsSync(kept), false, 'the leftovers went at the start');
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  const before = lessonFile(home);
  const clip = fs.readFileSync(path.join(folder, 'clip.webm'));

  await selectInLesson(page, 'Таблица настройки');
  await eventually(async () => assert.equal((await centralViews(page)).video, true));
  await dismissToasts(page);
  await toolButton(page, 'delete').click();
  const toast = await expectToast(page, 'Вы удалили «Таблица настройки» из «Мой урок»', 'positive');
  await expectLesson(page, home, 'Мой урок[Что изучает физика, Первая заметка, Оранжевая картинка, Звук ля, ' +
    'Папка с длинным названием, которое занимает не одну строку карточки[Вложенная заметка]]');
  // The deleted player is gone from the screen, its title and place with it.
  await eventually(async () => {
    assert.deepEqual(await centralViews(page), nothingShown);
    assert.equal(await headerTitle(page), demo.name, 'the main title, as at the start');
    assert.equal(await page.locator('.q-header .column > div').first().isVisible(), false);
    assert.equal(await counterText(page), '');
  });
  assert.equal(fs.existsSync(path.join(folder, 'clip.webm')), false, 'the file left the lesson folder');
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
  await shot(page, 'lesson-delete-undo-toast');

  await toast.getByRole('button', { name: 'Отменить' }).click();
  await eventually(() => assert.deepEqual(lessonFile(home), before), 5000);
  await expectLesson(page, home, shapeOf(before));
  assert.ok(fs.readFileSync(path.join(folder, 'clip.webm')).equals(clip), 'the file back, whole');
  await eventually(async () => assert.equal((await centralViews(page)).video, true), 5000);
  await eventually(async () => assert.equal(await headerTitle(page), 'Таблица настройки'));
  await eventually(async () => assert.equal(await toast.count(), 0), 5000);

  // Left alone: the toast goes after its ten seconds and the file with it.
  await selectInLesson(page, 'Звук ля');
  await toolButton(page, 'delete').click();
  const started = Date.now();
  const second = await expectToast(page, 'Вы удалили «Звук ля» из «Мой урок»', 'positive');
  await eventually(() => assert.deepEqual(fs.readdirSync(kept), ['1-sound.wav']));
  await eventually(async () => assert.equal(await second.count(), 0), 20000);
  assert.ok(Date.now() - started >= 9500, `shown ${Date.now() - started} ms`);
  await eventually(() => assert.deepEqual(fs.readdirSync(kept), []), 5000);
  assert.equal(fs.existsSync(path.join(folder, 'sound.wav')), false);

  // A new lesson: the old root's cards go with it.
  await selectInLesson(page, 'Мой урок');
  await eventually(async () => assert.equal((await centralViews(page)).cards, 5));
  await toolButton(page, 'note_add').click();
  const question = page.locator('.q-dialog').filter({ hasText: 'Обратите внимание' });
  await question.getByRole('button', { name: 'Я согласен' }).click();
  await eventually(async () => assert.equal(await question.count(), 0));
  await eventually(async () => assert.deepEqual(await centralViews(page), nothingShown));

  // At exit a deletion still open is made final.
  await selectInLesson(page, 'Мой урок');
  await toolButton(page, 'notes').click();
  await expectLesson(page, home, 'Мой урок[Текстовая заметка]');
  await selectInLesson(page, 'Текстовая заметка');
  await toolButton(page, 'delete').click();
  await eventually(() => assert.equal(fs.readdirSync(kept).length, 1));
  await program.stop();
  assert.equal(fs.existsSync(kept), false, 'the exit deleted what was kept');
  assert.deepEqual(page.problems.filter((problem) => !/WebSocket|ERR_CONNECTION/.test(problem)), []);
  await page.close();
});

test('while the lesson file cannot be written every edit says so and is taken back: the tree shown is the one on disk', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const resource = node('r101');
  await treeLabel(productPanel(page), resource.label).click();
  await toolButton(page, 'add_to_queue').click();
  await expectToast(page, `Вы добавили «${resource.label}» в «Мой урок»`, 'positive');
  await toLessonTab(page);
  await toolButton(page, 'create_new_folder').click();
  const shape = `Мой урок[${resource.label}, Новая папка]`;
  await expectLesson(page, program.home, shape);
  await dismissToasts(page);

  // The program's files cannot grow past 16 bytes, as on a full disk; this holds
  // root back too, unlike a read-only folder.
  execFileSync('prlimit', ['--pid', String(program.pid), '--fsize=16:unlimited']);
  // The toolkit's toasts fold one text shown twice into one: each is waited out, so
  // that the next failure shows a toast of its own.
  const failure = page.locator('.q-notification').filter({ hasText: 'Произошла ошибка при сохранения файла' });
  async function toldFailed(what) {
    await expectToast(page, 'Произошла ошибка при сохранения файла', 'negative');
    assert.equal(await page.locator('.q-notification.bg-positive').count(), 0, what);
  }
  async function refused(what, screenshotName) {
    await toldFailed(what);
    await expectLesson(page, program.home, shape);
    if (screenshotName) await shot(page, screenshotName);
    await eventually(async () => assert.equal(await failure.count(), 0), 20000);
  }

  await tab(page, 0).click();
  await eventually(async () => assert.ok(await toolButton(page, 'add_to_queue').isVisible()));
  await toolButton(page, 'add_to_queue').click();
  await toldFailed('resource');
  await eventually(async () => assert.equal(await failure.count(), 0), 20000);
  await toLessonTab(page);
  await expectLesson(page, program.home, shape);
  await toolButton(page, 'create_new_folder').click();
  await refused('folder');
  await selectInLesson(page, 'Новая папка');
  await toolButton(page, 'notes').click();
  await refused('note', 'lesson-save-refused');
  assert.deepEqual(fs.readdirSync(userFolder(program.home)).filter((name) => name.endsWith('.t')), []);

  const dialog = page.locator('.q-dialog').filter({ hasText: 'Измените название и нажмите «ОК»' });
  await selectInLesson(page, resource.label);
  await toolButton(page, 'border_color').click();
  await eventually(async () => assert.equal(await dialog.locator('input').inputValue(), resource.label));
  await dialog.locator('input').fill('Другое имя');
  await dialog.getByRole('button', { name: 'Ок' }).click();
  await refused('rename');
  await selectInLesson(page, 'Новая папка');
  await toolButton(page, 'arrow_upward').click();
  await refused('move');
  await selectInLesson(page, resource.label);
  await toolButton(page, 'delete').click();
  await refused('delete');
  const question = page.locator('.q-dialog').filter({ hasText: 'Обратите внимание: если вы не сохранили текущий урок он будет безвозвратно утерян' });
  await toolButton(page, 'note_add').click();
  await eventually(async () => assert.ok(await question.isVisible()));
  await question.getByRole('button', { name: 'Я согласен' }).click();
  await refused('new lesson');

  // Room again: the reload shows the same lesson, and edits are written again.
  execFileSync('prlimit', ['--pid', String(program.pid), '--fsize=unlimited:unlimited']);
  await reloaded(page);
  await expectLesson(page, program.home, shape);
  await toolButton(page, 'create_new_folder').click();
  await expectToast(page, 'Вы добавили «Новая папка» в «Мой урок»', 'positive');
  await expectLesson(page, program.home, `${shape.slice(0, -1)}, Новая папка]`);
  assert.deepEqual(page.problems, []);
  await page.close();
});

runInBrowser(cleanUp);
