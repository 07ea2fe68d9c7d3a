// The lesson's items shown in the installed program (build/stage): a resource, notes,
// a picture, a video, an audio file and a folder, from the tree and from the folder's
// cards; notes typed and kept, notes from elsewhere cleaned; the lesson saved as an
// archive and loaded into another HOME; damaged and hostile archives refused with the
// lesson unchanged. Each start has a HOME of its own.
// Usage: node lesson_view.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { openPage as openProgramPage, programTest, runInBrowser } from './installed_program.mjs';
import { lessonHomes, lessonItem as item, lessonPanel, lessonTreeLabel as treeLabel, openLessonTab } from './lesson_fixture.mjs';

const { stage, demo, shot, temporary, start, cleanUp } = programTest();

const { programFolder, userFolder, resource, makeLesson } = lessonHomes(stage, demo);

// The page, taking downloads, with the answers of the lesson's media in page.media.
const openPage = (ctx, url) => openProgramPage(ctx, url, {
  acceptDownloads: true,
  watch: (page) => {
    page.media = [];
    page.on('response', (response) => {
      const address = new URL(response.url());
      if (address.pathname.startsWith('/_media/')) page.media.push({ path: address.pathname, status: response.status() });
    });
  },
});

// The label of the selected node, without its icon's name.
const selectedLabel = async (page) => (await lessonPanel(page).locator('.q-tree__node--selected .q-tree__node-header-content').innerText()).split('\n').pop();
const lessonButton = (page, icon) => page.locator('.q-page-sticky .q-btn').filter({ has: page.locator('i', { hasText: new RegExp(`^${icon}$`) }) });
const cards = (page) => page.locator('content > .q-card');
const editor = (page) => page.locator('.q-editor__content');
const toast = (page, text) => page.locator('.q-notification').filter({ hasText: text });

// Which of the central views is on screen.
const shownViews = (page) => page.evaluate(() => {
  const seen = (element) => !!element && element.offsetParent !== null && getComputedStyle(element).display !== 'none';
  const frame = document.getElementById('center_iframe');
  return {
    frame: seen(frame) && frame.parentElement.offsetParent !== null,
    picture: seen(document.getElementById('image_view')),
    video: seen(document.getElementById('video_view')),
    audio: seen(document.getElementById('audio_view')),
    editor: seen(document.querySelector('.q-editor')),
    cards: document.querySelectorAll('content > .q-card').length,
  };
});

async function expectShown(page, view) {
  await eventually(async () => {
    const shown = await shownViews(page);
    for (const name of ['frame', 'picture', 'video', 'audio', 'editor'])
      assert.equal(shown[name], name === view, `${name} ${name === view ? 'shown' : 'hidden'}: ${JSON.stringify(shown)}`);
  });
}

test('each kind of item is shown from the tree and from the cards; a note typed into is kept', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const folder = makeLesson(home, { notes: { 'n1.t': '<p>Текст первой заметки</p>', 'n2.t': '' } });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);

  // The lesson root: one card per child, in order, with the thumbnail or the type's icon.
  await treeLabel(page, 'Мой урок').click();
  await eventually(async () => assert.equal(await cards(page).count(), 6));
  const cardLooks = await cards(page).evaluateAll((all) => all.map((card) => {
    const picture = card.querySelector('.q-img img');
    return picture ? `picture ${picture.getAttribute('src')}` : card.querySelector('.q-icon').textContent;
  }));
  assert.equal(cardLooks[0], `picture ${program.url.replace(/\/\?.*$/, '')}${resource.url.replace('.html', '.jpg')}`);
  assert.deepEqual(cardLooks.slice(1), ['notes', 'landscape', 'smart_display', 'music_note', 'folder_open']);
  const folderLabel = cards(page).nth(5).locator('.text-white.text-center').last();
  assert.equal(await folderLabel.evaluate((label) => getComputedStyle(label).webkitLineClamp), '4');
  await shot(page, 'lesson-view-root-cards');

  // Each kind from the tree.
  await treeLabel(page, resource.label).click();
  await expectShown(page, 'frame');
  await eventually(async () => assert.ok((await page.locator('#center_iframe').getAttribute('src')).endsWith(`${resource.url}#/les01res`)));

  await treeLabel(page, 'Оранжевая картинка').click();
  await expectShown(page, 'picture');
  await eventually(async () => assert.ok(await page.locator('#image_view img').evaluate((img) => img.complete && img.naturalWidth === 640)));
  assert.equal(await page.locator('#image_view img').getAttribute('src'), '/_media/pic.png');
  await shot(page, 'lesson-view-picture');

  await treeLabel(page, 'Таблица настройки').click();
  await expectShown(page, 'video');
  const video = page.locator('#video_view');
  await eventually(async () => assert.ok(await video.evaluate((v) => v.readyState >= 1 && v.duration > 7)));
  // The video seeks: its file is served in ranges.
  await video.evaluate((v) => new Promise((resolve) => { v.addEventListener('seeked', resolve, { once: true }); v.currentTime = 6; }));
  assert.ok(page.media.some((answer) => answer.path === '/_media/clip.webm' && answer.status === 206), JSON.stringify(page.media));
  await video.evaluate((v) => { v.muted = true; return v.play(); });
  await shot(page, 'lesson-view-video');

  // Showing another item pauses the video.
  await treeLabel(page, 'Звук ля').click();
  await expectShown(page, 'audio');
  assert.equal(await video.evaluate((v) => v.paused), true);
  await eventually(async () => assert.ok(await page.locator('#audio_view').evaluate((a) => a.readyState >= 1 && a.duration > 3)));
  assert.equal(await page.locator('#audio_view').getAttribute('src'), '/_media/sound.wav');
  await shot(page, 'lesson-view-audio');

  // The note: shown, typed into, written whole with each change.
  await treeLabel(page, 'Первая заметка').click();
  await expectShown(page, 'editor');
  await eventually(async () => assert.equal(await editor(page).innerText(), 'Текст первой заметки'));
  await editor(page).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' и дописанный текст');
  await eventually(() => assert.match(fs.readFileSync(path.join(folder, 'n1.t'), 'utf8'), /Текст первой заметки и дописанный текст/));
  await shot(page, 'lesson-view-note');

  // Away and back: the typed text. Typing while the picture shows writes nowhere.
  await treeLabel(page, 'Оранжевая картинка').click();
  await expectShown(page, 'picture');
  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(page).innerText(), 'Текст первой заметки и дописанный текст'));
  assert.equal(fs.readFileSync(path.join(folder, 'pic.png')).subarray(1, 4).toString(), 'PNG');

  // The folder's card shows the folder; the note's card shows the note and selects it
  // in the tree.
  await treeLabel(page, 'Мой урок').click();
  await eventually(async () => assert.equal(await cards(page).count(), 6));
  await cards(page).nth(5).click();
  await eventually(async () => assert.equal(await cards(page).count(), 1));
  assert.equal(await cards(page).first().locator('.q-icon').innerText(), 'notes');
  await cards(page).first().click();
  await expectShown(page, 'editor');
  await eventually(async () => assert.equal(await selectedLabel(page), 'Вложенная заметка'));
  await eventually(async () => assert.equal(await editor(page).innerText(), ''));
  assert.equal(fs.readFileSync(path.join(folder, 'n2.t'), 'utf8'), '');
  await eventually(async () => assert.equal(await page.locator('.q-header .column > div').nth(1).innerText(), 'Вложенная заметка'));

  // A reload shows the note as typed.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await openLessonTab(page);
  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(page).innerText(), 'Текст первой заметки и дописанный текст'));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a note from elsewhere is shown cleaned and nothing of it runs; a note not in UTF-8 is shown empty and kept', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const hostile = [
    '<p>Чужая заметка</p>',
    '<img src=x onerror="window.noteRan=1">',
    '<svg onload="window.noteRan=2"><circle r="5"></circle></svg>',
    '<a href="javascript:window.noteRan=3">ссылка</a>',
    '<iframe src="/" onload="window.noteRan=4"></iframe>',
    '<style>body { display: none }</style>',
    '<script>window.noteRan = 5</script>',
    '<div style="position: fixed; inset: 0; background: red; text-align: center">поверх страницы</div>',
    '<img src="/_media/pic.png" alt="своя">',
    '<table><tr><td><b>ячейка</b></td></tr></table>',
  ].join('');
  const notUtf8 = Buffer.from([0x3c, 0x70, 0x3e, 0xff, 0xfe, 0xc3, 0x28, 0x3c, 0x2f, 0x70, 0x3e]);
  const folder = makeLesson(home, { notes: { 'n1.t': hostile, 'n2.t': notUtf8 } });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  const bodyDisplay = await page.evaluate(() => getComputedStyle(document.body).display);

  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.match(await editor(page).innerText(), /Чужая заметка/));
  const content = await editor(page).evaluate((box) => ({
    html: box.innerHTML,
    images: [...box.querySelectorAll('img')].map((img) => img.getAttribute('src')),
    links: [...box.querySelectorAll('a')].map((a) => a.getAttribute('href')),
    dangerous: box.querySelectorAll('svg, iframe, style, script, [onerror], [onload]').length,
    positioned: [...box.querySelectorAll('[style]')].map((element) => element.getAttribute('style')),
  }));
  assert.deepEqual(content.images, [null, '/_media/pic.png'], content.html);
  assert.deepEqual(content.links, [null], content.html);
  assert.equal(content.dangerous, 0, content.html);
  assert.deepEqual(content.positioned, ['text-align: center;'], content.html);
  assert.match(content.html, /<td><b>ячейка<\/b><\/td>/);
  await page.waitForTimeout(300);  // onerror and onload would have fired by now
  assert.equal(await page.evaluate(() => window.noteRan), undefined);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).display), bodyDisplay);
  await shot(page, 'lesson-view-note-cleaned');
  // Until it is edited the file keeps what it held.
  assert.equal(fs.readFileSync(path.join(folder, 'n1.t'), 'utf8'), hostile);

  // Not UTF-8: an empty editor that takes no typing, a toast, the file untouched.
  await treeLabel(page, 'Папка с длинным названием, которое занимает не одну строку карточки').click();
  await treeLabel(page, 'Вложенная заметка').click();
  await eventually(async () => assert.equal(await toast(page, 'не в кодировке UTF-8').count(), 1));
  await expectShown(page, 'editor');
  assert.equal(await editor(page).innerText(), '');
  assert.equal(await editor(page).getAttribute('contenteditable'), 'false');
  await editor(page).click({ force: true });
  await page.keyboard.type('не запишется');
  await page.waitForTimeout(200);
  assert.ok(fs.readFileSync(path.join(folder, 'n2.t')).equals(notUtf8));
  await shot(page, 'lesson-view-note-not-utf8');
  await eventually(() => assert.match(program.log(), /WARNING Заметка .*n2\.t не в кодировке UTF-8/));
  await page.close();
});

// The files of a folder, by relative path, with their contents.
function filesOf(folder) {
  const out = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else out[path.relative(folder, full)] = fs.readFileSync(full).toString('base64');
    }
  };
  walk(folder);
  return out;
}

async function loadArchive(page, archive) {
  await lessonButton(page, 'upload').click();
  const dialog = page.locator('.q-dialog .q-card').filter({ has: page.locator('.q-uploader') });
  await dialog.waitFor();
  await eventually(async () => assert.equal(await dialog.evaluate((card) => getComputedStyle(card.closest('.q-dialog__inner')).opacity), '1'));
  await shot(page, 'lesson-archive-load-dialog');
  await dialog.locator('input[type=file]').setInputFiles(archive);
}

test('the lesson saved as an archive, with progress, comes back whole in another HOME', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const folder = makeLesson(home, {
    notes: { 'n1.t': '<p>Заметка, что едет в архиве</p>', 'n2.t': '' },
    // Enough to pack for a while, so that the progress is seen.
    extra: [(file) => {
      fs.writeFileSync(file('lecture.webm'), crypto.randomBytes(48 * 1024 * 1024));
      return item('les08big', 'Длинная запись', 'video', file('lecture.webm'));
    }],
  });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);

  const downloaded = page.waitForEvent('download', { timeout: 120000 });
  await lessonButton(page, 'download').click();
  const waiting = page.locator('.q-dialog').filter({ hasText: 'Упаковка урока' });
  await waiting.waitFor();
  assert.match(await waiting.innerText(), /Пожалуйста подождите\.\.\./);
  await eventually(async () => assert.match(await waiting.innerText(), /\d+ из \d+ файлов, [\d,]+ из [\d,]+ МБ/), 60000);
  await shot(page, 'lesson-archive-packing');
  const download = await downloaded;
  assert.equal(download.suggestedFilename(), 'мой_урок.lesson');
  const archive = path.join(temporary('kestrova-e2e-archive-'), 'мой_урок.lesson');
  await download.saveAs(archive);
  await eventually(async () => assert.equal(await waiting.count(), 0));
  const entries = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).trim().split('\n').sort();
  assert.deepEqual(entries, ['clip.webm', 'lecture.webm', 'my_lesson.m', 'n1.t', 'n2.t', 'pic.png', 'sound.wav']);
  assert.match(execFileSync('unzip', ['-v', archive], { encoding: 'utf8' }), /Defl:N/);
  await page.close();
  await program.stop();

  // Another HOME: another lesson folder, the items' paths those of the first.
  const elsewhere = await start(stage);
  const other = await openPage(ctx, elsewhere.url);
  await openLessonTab(other);
  await loadArchive(other, archive);
  await eventually(async () => assert.equal(await toast(other, 'Урок успешно загружен').count(), 1), 60000);
  await eventually(async () => assert.equal(await other.locator('.q-dialog').count(), 0));
  assert.equal(fs.existsSync(path.join(programFolder(elsewhere.home), 'tmp')), false, 'the scratch folder is gone');
  assert.deepEqual(filesOf(userFolder(elsewhere.home)), filesOf(folder));

  await treeLabel(other, 'Оранжевая картинка').click();
  await eventually(async () => assert.ok(await other.locator('#image_view img').evaluate((img) => img.complete && img.naturalWidth === 640)));
  await treeLabel(other, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(other).innerText(), 'Заметка, что едет в архиве'));
  await editor(other).click();
  await other.keyboard.press('End');
  await other.keyboard.type('!');
  await eventually(() => assert.match(fs.readFileSync(path.join(userFolder(elsewhere.home), 'n1.t'), 'utf8'), /архиве!/));
  assert.equal(fs.readFileSync(path.join(folder, 'n1.t'), 'utf8'), '<p>Заметка, что едет в архиве</p>', 'the first HOME is untouched');
  await shot(other, 'lesson-archive-loaded-elsewhere');
  assert.deepEqual(other.problems, []);
  await other.close();
});

test('a damaged or hostile archive is refused and the lesson stays exactly as it was', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const folder = makeLesson(home, { notes: { 'n1.t': '<p>Своя заметка</p>', 'n2.t': '' } });
  const made = temporary('kestrova-e2e-archives-');
  const python = (script) => execFileSync('python3', ['-c', script, made]);
  fs.writeFileSync(path.join(made, 'not-a-zip.lesson'), 'это не архив');
  python(`import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + '/symlink.lesson', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('my_lesson.m', b'not a lesson')
    z.writestr('n1.t', b'<p>theirs</p>')
    link = zipfile.ZipInfo('pic.png')
    link.create_system = 3
    link.external_attr = (0o120777 << 16)
    z.writestr(link, '/etc/passwd')`);
  python(`import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + '/whole.lesson', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('my_lesson.m', b'not a lesson')
    z.writestr('n1.t', b'x' * 200000)
data = open(sys.argv[1] + '/whole.lesson', 'rb').read()
open(sys.argv[1] + '/truncated.lesson', 'wb').write(data[:len(data) // 2])`);
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  const before = filesOf(folder);
  const tree = await lessonPanel(page).locator('.q-tree__node-header-content').allInnerTexts();

  for (const name of ['not-a-zip.lesson', 'symlink.lesson', 'truncated.lesson']) {
    await loadArchive(page, path.join(made, name));
    await eventually(async () => assert.equal(await toast(page, 'Произошла ошибка при загрузке урока').count(), 1), 30000);
    await eventually(async () => assert.equal(await page.locator('.q-dialog').count(), 0));
    if (name === 'symlink.lesson') await shot(page, 'lesson-archive-refused');
    assert.deepEqual(filesOf(folder), before, name);
    assert.deepEqual(await lessonPanel(page).locator('.q-tree__node-header-content').allInnerTexts(), tree, name);
    assert.equal(fs.existsSync(path.join(programFolder(home), 'tmp')), false, name);
    // The next refusal shows a toast of its own.
    await eventually(async () => assert.equal(await toast(page, 'Произошла ошибка при загрузке урока').count(), 0), 20000);
  }
  // The log is written as it goes, not at once.
  await eventually(() => assert.equal((program.log().match(/ERROR Ошибка при распаковке урока/g) || []).length, 3));
  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal(await editor(page).innerText(), 'Своя заметка'));
  assert.deepEqual(page.problems, []);
  await page.close();
});

await runInBrowser(cleanUp);
