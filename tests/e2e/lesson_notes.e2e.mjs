// Notes in the installed program (build/stage) that hold more than a few lines of
// HTML: uploaded plain texts shown character for character and their files left
// alone until edited; a note of several megabytes shown, typed into and kept; pictures
// pasted into a note kept, and picture addresses that would lead elsewhere dropped.
// Each start has a HOME of its own.
// Usage: node lesson_notes.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';
import { lessonHomes, lessonItem as item, lessonPanel, lessonTreeLabel as treeLabel, openLessonTab } from './lesson_fixture.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const { temporary, start, cleanUp } = programRunner(stage, catalogueJson);
const { userFolder, makeLesson } = lessonHomes(stage, demo);

const editor = (page) => page.locator('.q-editor__content');
const toast = (page, text) => page.locator('.q-notification').filter({ hasText: text });
// The editor's text as the user reads it: a no-break blank is a blank.
const shownText = async (page) => (await editor(page).innerText()).replace(/\u00a0/g, ' ');
// Its lines, one for each line box the editor holds.
const shownLines = (page) => editor(page).evaluate((box) => [...box.children].map((line) => line.textContent.replace(/\u00a0/g, ' ')));

// Away from the note: the folder of the fixture's lesson, shown as its one card.
async function showFolder(page) {
  await treeLabel(page, 'Папка с длинным названием, которое занимает не одну строку карточки').click();
  await eventually(async () => assert.equal(await page.locator('content > .q-card').count(), 1));
}

// The caret at the very start of the note, as a click before its first letter puts it.
async function caretAtStart(page) {
  await editor(page).evaluate((box) => {
    box.focus();
    let first = box;
    while (first.firstChild) first = first.firstChild;
    const range = document.createRange();
    range.setStart(first, 0);
    range.collapse(true);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
}

async function caretAtEnd(page) {
  await editor(page).evaluate((box) => {
    box.focus();
    const range = document.createRange();
    range.selectNodeContents(box);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
}

test('an uploaded text is shown character for character, untouched until edited, then kept as the editor wrote it', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  const uploader = lessonPanel(page).locator('.q-uploader');
  await page.locator('.q-page-sticky .q-btn:visible').filter({ hasText: /^add_circle$/ }).click();
  await eventually(async () => assert.ok(await uploader.isVisible()));
  await page.mouse.move(900, 900);  // off the button: its tooltip goes

  const texts = {
    'неравенство.txt': 'Сравните: m1<m2 и m2>m3',
    'план.txt': 'План урока\r\n1. Повторение\r\n\r\n2.  Новая   тема: <b>не жирным</b> & без тегов\r\n\tЗадачи на дом\r\n',
    'заметки.md': '# Заголовок\n\n* пункт <один>\n* пункт &amp; два\n',
  };
  // As the user reads it: each line a line, blanks and a tab's width kept.
  const readAs = (text) => text.replace(/\r\n/g, '\n').replace(/\n$/, '').replace(/\t/g, '    ').split('\n');
  const file = (name) => path.join(userFolder(program.home), name);
  for (const [name, text] of Object.entries(texts)) {
    await uploader.locator('input[type=file]').setInputFiles([{ name, mimeType: 'text/plain', buffer: Buffer.from(text) }]);
    await eventually(async () => assert.equal(await toast(page, `Вы добавили «${name}» в «Мой урок»`).count(), 1));
    // The lesson tab is open: the new item is shown at once.
    await eventually(async () => assert.deepEqual(await shownLines(page), readAs(text)));
    assert.equal(fs.readFileSync(file(name), 'utf8'), text, `${name} is left as it came`);
  }
  assert.equal(await editor(page).locator('b').count(), 0, 'markup in a text is text');
  await shot(page, 'lesson-notes-markdown-as-text');

  // Shown again from the tree: the same characters, the file as it came.
  await treeLabel(page, 'план.txt').click();
  await eventually(async () => assert.deepEqual(await shownLines(page), readAs(texts['план.txt'])));
  await shot(page, 'lesson-notes-text-lines');
  await treeLabel(page, 'неравенство.txt').click();
  await eventually(async () => assert.equal(await shownText(page), texts['неравенство.txt']));
  await shot(page, 'lesson-notes-inequality');
  for (const [name, text] of Object.entries(texts)) assert.equal(fs.readFileSync(file(name), 'utf8'), text, name);

  // Typed into: the file holds the editor's HTML from then on, and shows as that HTML.
  await caretAtEnd(page);
  await page.keyboard.type(', верно');
  await eventually(() => assert.match(fs.readFileSync(file('неравенство.txt'), 'utf8'), /m1&lt;m2 и m2&gt;m3,(?: |&nbsp;)верно/));
  await treeLabel(page, 'план.txt').click();
  await eventually(async () => assert.deepEqual(await shownLines(page), readAs(texts['план.txt'])));
  await treeLabel(page, 'неравенство.txt').click();
  await eventually(async () => assert.equal(await shownText(page), 'Сравните: m1<m2 и m2>m3, верно'));
  // Over a reload as well, when the lesson file is read anew.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await openLessonTab(page);
  await treeLabel(page, 'неравенство.txt').click();
  await eventually(async () => assert.equal(await shownText(page), 'Сравните: m1<m2 и m2>m3, верно'));
  await treeLabel(page, 'план.txt').click();
  await eventually(async () => assert.deepEqual(await shownLines(page), readAs(texts['план.txt'])));
  assert.equal(fs.readFileSync(file('план.txt'), 'utf8'), texts['план.txt']);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a note of several megabytes is shown, typed into, written whole and shown again', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const paragraphs = [];
  for (let size = 0, n = 1; size < 3 * 1024 * 1024; n++) {
    const paragraph = `<p>Абзац ${n}: тело падает с высоты h за время t, и g = 2h/t².</p>`;
    paragraphs.push(paragraph);
    size += Buffer.byteLength(paragraph);
  }
  const large = paragraphs.join('');
  const folder = makeLesson(home, { notes: { 'n1.t': large, 'n2.t': '<p>Вторая</p>' }, withMedia: false });
  const note = path.join(folder, 'n1.t');
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);

  const asked = Date.now();
  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(page).locator('p').count(), paragraphs.length), 30000);
  const shownIn = Date.now() - asked;
  assert.equal(await toast(page, 'Заметку не удалось показать').count(), 0);
  await caretAtStart(page);
  const typed = Date.now();
  await page.keyboard.type('Начало. ');
  await eventually(() => assert.match(fs.readFileSync(note, 'utf8'), /^<p>Начало\.(?: |&nbsp;)Абзац 1:/), 30000);
  const writtenIn = Date.now() - typed;
  const written = fs.readFileSync(note, 'utf8');
  assert.ok(Buffer.byteLength(written) > Buffer.byteLength(large), `${Buffer.byteLength(written)} bytes written`);
  assert.ok(written.endsWith(paragraphs.at(-1)), 'the whole note, to its last paragraph');
  // The page is as tall as the note: the screen's part of it.
  await page.screenshot({ path: path.join(screenshotFolder, 'lesson-notes-large-typed.png') });

  // Away and back: the note as typed, whole.
  await showFolder(page);
  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(page).locator('p').count(), paragraphs.length), 30000);
  assert.match((await editor(page).locator('p').first().innerText()).replace(/\u00a0/g, ' '), /^Начало\. Абзац 1:/);
  assert.equal(await page.evaluate(() => window.pageClient.connected), true);
  assert.deepEqual(page.problems, []);
  console.log(`  a ${(Buffer.byteLength(large) / 1048576).toFixed(1)} MiB note shown in ${shownIn} ms; `
    + `8 keys typed and written in ${writtenIn} ms`);
  await page.close();
});

// A picture the browser shows, of about the given size, as ffmpeg writes it.
function picture(folder, name, size) {
  const file = path.join(folder, name);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=teal:s=${size}`,
    '-vf', 'noise=alls=100:allf=t', '-frames:v', '1', file]);
  return fs.readFileSync(file);
}

test('pictures pasted into a note are kept; picture addresses that lead elsewhere are dropped', async (ctx) => {
  // Another server on localhost: nothing of the note may reach it.
  const hits = [];
  const listeners = [];
  const listen = (host, port) => new Promise((resolve) => {
    const server = http.createServer((request, response) => { hits.push(request.url); response.end(); });
    server.once('error', () => resolve(null));
    server.listen(port, host, () => { listeners.push(server); resolve(server.address().port); });
  });
  const otherPort = await listen('127.0.0.1', 0);
  await listen('::1', otherPort);

  const home = temporary('kestrova-e2e-home-');
  const scratch = temporary('kestrova-e2e-pictures-');
  const png = `data:image/png;base64,${picture(scratch, 'noise.png', '320x240').toString('base64')}`;
  const jpeg = `data:image/jpeg;base64,${picture(scratch, 'noise.jpg', '64x48').toString('base64')}`;
  const gif = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==';
  const svg = `data:image/svg+xml;base64,${Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" onload="window.noteRan=1"><circle r="5"/></svg>').toString('base64')}`;
  const elsewhere = [
    svg,
    'data:text/html;base64,PHNjcmlwdD53aW5kb3cubm90ZVJhbj0yPC9zY3JpcHQ+',
    '/_media/../?n=1',
    '/_media/%2e%2e/?n=2',
    '/_media/%2E%2E/%2e%2E/?n=3',
    '/_media\\..\\?n=4',
    '/_media/./../_internal/web/client.js?n=5',
    `http://localhost:${otherPort}/_media/x.png`,
    `//localhost:${otherPort}/_media/y.png`,
    `http://127.0.0.1:${otherPort}/_media/z.png`,
  ];
  const content = [
    '<p>Картинки в заметке:</p>',
    `<p><img src="${png}" alt="шум"></p>`,
    `<p><img src="${jpeg}"><img src="${gif}"></p>`,
    ...elsewhere.map((address) => `<p><img src="${address}"></p>`),
    '<p><a href="/_media/../?n=6">ссылка наружу</a> <a href="/_media/pic.png">своя картинка</a></p>',
    '<p><img src="/_media/pic.png" alt="своя"></p>',
  ].join('');
  const folder = makeLesson(home, { notes: { 'n1.t': content, 'n2.t': '' } });
  const note = path.join(folder, 'n1.t');
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  const requested = [];
  page.on('request', (request) => requested.push(request.url()));
  await openLessonTab(page);

  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(page).locator('img').count(), 3 + elsewhere.length + 1));
  const sources = () => editor(page).locator('img').evaluateAll((all) => all.map((img) => img.getAttribute('src')));
  assert.deepEqual(await sources(), [png, jpeg, gif, ...elsewhere.map(() => null), '/_media/pic.png']);
  assert.deepEqual(await editor(page).locator('a').evaluateAll((all) => all.map((a) => a.getAttribute('href'))),
    [null, '/_media/pic.png']);
  // The pasted pictures are on screen, under the page's policy for pictures.
  await eventually(async () => assert.deepEqual(await editor(page).locator('img').evaluateAll((all) => all
    .filter((img) => img.getAttribute('src')).map((img) => img.complete && img.naturalWidth)), [320, 64, 1, 640]));
  await shot(page, 'lesson-notes-pictures');

  // Typed into: the pictures go into the file as they came.
  const before = fs.statSync(note).size;
  await caretAtStart(page);
  await page.keyboard.type('Смотрите. ');
  await eventually(() => assert.match(fs.readFileSync(note, 'utf8'), /Смотрите\.(?: |&nbsp;)Картинки в заметке/));
  const written = fs.readFileSync(note, 'utf8');
  for (const kept of [png, jpeg, gif]) assert.ok(written.includes(`src="${kept}"`), kept.slice(0, 30));
  assert.ok(fs.statSync(note).size > png.length, `${fs.statSync(note).size} of ${before} bytes kept`);
  for (const dropped of elsewhere) assert.ok(!written.includes(dropped), dropped.slice(0, 40));

  // Shown again: the same pictures.
  await showFolder(page);
  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(page).locator('img[src^="data:image/png"]').count(), 1));
  await eventually(async () => assert.equal(await editor(page).locator('img[src^="data:image/png"]').evaluate((img) => img.naturalWidth), 320));

  // Nothing was asked of another server, nor of this one outside the lesson's media.
  assert.deepEqual(hits, []);
  const origin = new URL(program.url).origin;
  const strays = requested.filter((address) => /[?&]n=\d/.test(address) || (!address.startsWith(origin) && !address.startsWith('data:')));
  assert.deepEqual(strays, []);
  assert.equal(await page.evaluate(() => window.noteRan), undefined);
  assert.deepEqual(page.problems, []);
  for (const server of listeners) server.close();
  await page.close();
});

await runInBrowser(cleanUp);
