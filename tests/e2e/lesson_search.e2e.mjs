// The lesson tab's search in the installed program (build/stage), each start with a
// HOME of its own: a word typed into a note is found by the lesson's search field, its
// hit shows the note's label, the folders holding it and the snippet with the word
// marked, and Enter opens the note as a click in the lesson tree would; Escape brings
// the lesson tree back.
// Usage: node lesson_search.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';
import { lessonHomes, lessonPanel, lessonTreeLabel as treeLabel, openLessonTab } from './lesson_fixture.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const { temporary, start, cleanUp } = programRunner(stage, catalogueJson);
const { makeLesson } = lessonHomes(stage, demo);

const editor = (page) => page.locator('.q-editor__content');
const searchButton = (page) => page.locator('.q-page-sticky .q-btn:visible').filter({ hasText: /^search$/ });
const field = (page) => lessonPanel(page).locator('input[placeholder="Поиск"]');
const results = (page) => lessonPanel(page).locator('.search-results');
const lessonTree = (page) => lessonPanel(page).locator('.q-tree');

// Types text into the lesson's field and waits until the hits shown are that text's.
async function searchFor(page, text) {
  await field(page).fill(text);
  await eventually(async () => assert.equal(await results(page).getAttribute('data-query'), text));
}

// Every hit shown: label, path, snippet and its marked words.
const hitsShown = (page) => results(page).locator('.q-item').evaluateAll((rows) => rows
  .filter((row) => row.getClientRects().length > 0 && row.querySelectorAll('.q-item__label').length >= 3)
  .map((row) => {
    const labels = row.querySelectorAll('.q-item__label');
    return {
      label: labels[0].textContent, path: labels[1].textContent, snippet: labels[2].textContent,
      marked: [...labels[2].querySelectorAll('.search-match')].map((mark) => mark.textContent),
    };
  }));

// The selected node's header: its icon's name, then its label.
const selectedInTree = (page) => lessonTree(page).evaluate((tree) =>
  tree.querySelector('.q-tree__node--selected .q-tree__node-header-content')?.textContent.trim() || '');

test('a word typed into a note is found by the lesson tab\'s search and opens the note as a tree click', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  const folder = makeLesson(home, { notes: { 'n1.t': '<p>План урока</p>', 'n2.t': '<p>Задачи на дом</p>' }, withMedia: false });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);

  // Typed into the nested note, as a teacher writes it; it is saved with each change.
  await treeLabel(page, 'Вложенная заметка').click();
  await eventually(async () => assert.equal((await editor(page).innerText()).trim(), 'Задачи на дом'));
  await editor(page).click();
  await page.keyboard.press('End');
  await page.keyboard.type(': равнодействующая сил');
  await eventually(() => assert.match(fs.readFileSync(path.join(folder, 'n2.t'), 'utf8'), /равнодействующая сил/));
  // Somewhere else before searching.
  await treeLabel(page, 'Первая заметка').click();
  await eventually(async () => assert.equal((await editor(page).innerText()).trim(), 'План урока'));

  await searchButton(page).click();
  await eventually(async () => assert.ok(await field(page).evaluate((input) => input === document.activeElement), 'the field has the focus'));
  await searchFor(page, 'равнодействующей');
  assert.equal(await lessonTree(page).isVisible(), false, 'the hits stand in place of the tree');
  const hits = await hitsShown(page);
  assert.equal(hits.length, 1, JSON.stringify(hits));
  assert.equal(hits[0].label, 'Вложенная заметка');
  assert.equal(hits[0].path, 'Мой урок › Папка с длинным названием, которое занимает не одну строку карточки');
  assert.match(hits[0].snippet, /Задачи на дом: равнодействующая сил/);
  assert.deepEqual(hits[0].marked, ['равнодействующая']);
  // A label is searched too.
  await searchFor(page, 'названи');
  assert.deepEqual((await hitsShown(page)).map((hit) => [hit.label, hit.path]),
    [['Папка с длинным названием, которое занимает не одну строку карточки', 'Мой урок']]);
  await searchFor(page, 'равнодейств');
  assert.deepEqual((await hitsShown(page)).map((hit) => hit.label), ['Вложенная заметка']);
  await shot(page, 'lesson-search-hits');

  await field(page).press('Enter');
  await eventually(async () => assert.match(await editor(page).innerText(), /Задачи на дом: равнодействующая сил/));
  await field(page).press('Escape');
  await eventually(async () => assert.ok(await lessonTree(page).isVisible()));
  assert.equal(await field(page).isVisible(), false);
  await eventually(async () => assert.match(await selectedInTree(page), /Вложенная заметка$/));
  await shot(page, 'lesson-search-opened');

  // Nothing of it: the filter's own words.
  await searchButton(page).click();
  await searchFor(page, 'маятник');
  assert.deepEqual(await hitsShown(page), []);
  await eventually(async () => assert.ok(await results(page).getByText('Ни чего такого нет', { exact: true }).isVisible()));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a lesson loaded from an archive is searched as the archive has it', async (ctx) => {
  // The archive: another HOME's lesson folder with every file its items name, packed
  // as the program packs it.
  const made = temporary('kestrova-e2e-home-');
  const packed = makeLesson(made, { notes: { 'n1.t': '<p>Слово фюзис значит природа</p>', 'n2.t': '' } });
  const archive = path.join(temporary('kestrova-e2e-archive-'), 'урок.lesson');
  execFileSync('python3', ['-c', `import os, sys, zipfile
with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:
    for name in os.listdir(sys.argv[1]):
        z.write(os.path.join(sys.argv[1], name), name)`, packed, archive]);

  const home = temporary('kestrova-e2e-home-');
  makeLesson(home, { notes: { 'n1.t': '<p>Своя заметка</p>', 'n2.t': '' }, withMedia: false });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  await searchButton(page).click();
  await searchFor(page, 'фюзис');
  assert.deepEqual(await hitsShown(page), []);
  await searchFor(page, 'своя');
  assert.deepEqual((await hitsShown(page)).map((hit) => hit.label), ['Первая заметка']);
  await field(page).press('Escape');

  await page.locator('.q-page-sticky .q-btn:visible').filter({ hasText: /^upload$/ }).click();
  const dialog = page.locator('.q-dialog .q-card').filter({ has: page.locator('.q-uploader') });
  await dialog.waitFor();
  await dialog.locator('input[type=file]').setInputFiles(archive);
  await eventually(async () => assert.equal(await page.locator('.q-notification').filter({ hasText: 'Урок успешно загружен' }).count(), 1), 60000);
  await eventually(async () => assert.equal(await page.locator('.q-dialog').count(), 0));

  await searchButton(page).click();
  await searchFor(page, 'фюзис');
  const hits = await hitsShown(page);
  assert.deepEqual(hits.map((hit) => [hit.label, hit.path, hit.marked]), [['Первая заметка', 'Мой урок', ['фюзис']]]);
  await searchFor(page, 'своя');
  assert.deepEqual(await hitsShown(page), []);
  await shot(page, 'lesson-search-after-archive');
  assert.deepEqual(page.problems, []);
  await page.close();
});

runInBrowser(cleanUp);
