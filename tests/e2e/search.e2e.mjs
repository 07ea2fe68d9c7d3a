// The product tab's full-text search in the installed program (build/stage) with the
// demo product, each start with a fresh HOME: typing shows hits with snippets in place
// of the tree, Enter opens one as a click in the tree would (its state back, the
// matched words marked in its page), Escape brings the tree back as it was; a query
// that finds nothing, hostile queries, and the hint while the index is being built.
// Usage: node search.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser, waitFrame } from './installed_program.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const { variant, start, cleanUp } = programRunner(stage, catalogueJson);

const searchButton = (page) => page.locator('.q-page-sticky .q-btn').filter({ hasText: /^search$/ });
const field = (page) => page.locator('input[placeholder="Поиск"]');
const productPanel = (page) => page.locator('#left_tree .q-tab-panel').filter({ has: page.locator('input[placeholder="Фильтр"]') });
const productTree = (page) => productPanel(page).locator('.q-tree');
const results = (page) => page.locator('.search-results');
const hitRows = (page) => results(page).locator('.q-item').filter({ hasNotText: /^ещё$/ });

// The labels the product tree shows now, in order, and the one selected.
const treeShown = (page) => productTree(page).evaluate((tree) => ({
  labels: [...tree.querySelectorAll('.q-tree__node-header-content')].filter((label) => label.getClientRects().length > 0)
    .map((label) => label.textContent.trim()),
  selected: tree.querySelector('.q-tree__node--selected .q-tree__node-header-content')?.textContent.trim() || '',
}));

// Types text into the field and waits until the hits shown are those of that text.
async function searchFor(page, text, { typed = false } = {}) {
  if (typed) await field(page).pressSequentially(text);
  else await field(page).fill(text);
  await page.waitForFunction((query) => {
    const shown = document.querySelector('.search-results');
    return shown && shown.dataset.query === query && shown.getClientRects().length > 0;
  }, text);
}

// Every hit shown: label, path, snippet and its marked words.
const hitsShown = (page) => hitRows(page).evaluateAll((rows) => rows.filter((row) => row.getClientRects().length > 0)
  .map((row) => {
    const labels = row.querySelectorAll('.q-item__label');
    return {
      label: labels[0].textContent, path: labels[1].textContent, snippet: labels[2].textContent,
      marked: [...labels[2].querySelectorAll('.search-match')].map((mark) => mark.textContent),
      chosen: row.classList.contains('search-chosen'),
    };
  }));

// The words the frame's page has marked, as the page shows them, in order.
const markedInFrame = (page) => page.evaluate(() => {
  const view = document.getElementById('center_iframe')?.contentWindow;
  const marks = view && view.CSS.highlights.get('kestrova-search');
  return marks ? [...marks].map((range) => range.toString()) : [];
});

// The quiz's answers, typed and chosen.
const quizAnswers = (page) => page.frameLocator('#center_iframe').locator('#instruments').evaluate((holder) => ({
  typed: [...holder.querySelectorAll('input.num')].map((input) => input.value),
  chosen: [...holder.querySelectorAll('input[type=radio]:checked')].map((radio) => radio.value),
}));

// What the search logs when a query or the index fails.
const searchTrouble = /(WARNING|ERROR) .*(Поиск|поиск|Совпавшие)/;

const fold = (word) => word.toLowerCase().replaceAll('ё', 'е');

test('typed words show hits with snippets; Enter opens one as a click, its state back and its words marked; Escape shows the tree as it was', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const tree = productTree(page);
  await tree.getByText('Цена деления шкалы прибора', { exact: true }).click();
  await waitFrame(page, 'r103');
  const inputs = page.frameLocator('#center_iframe').locator('input.num');
  await inputs.nth(0).fill('2');
  await inputs.nth(1).fill('0,5');
  await page.frameLocator('#center_iframe').locator('input[type=radio][value="24"]').check();
  const answered = await quizAnswers(page);
  await tree.getByText('Что изучает физика', { exact: true }).click();
  await waitFrame(page, 'r101');
  const before = await treeShown(page);

  await searchButton(page).click();
  await eventually(async () => assert.ok(await field(page).evaluate((input) => input === document.activeElement), 'the field has the focus'));
  // The last word is still being typed: a prefix.
  await searchFor(page, 'цену делени', { typed: true });
  assert.equal(await tree.isVisible(), false, 'the hits stand in place of the tree');
  const hits = await hitsShown(page);
  const quiz = hits.findIndex((hit) => hit.label === 'Цена деления шкалы прибора');
  assert.ok(quiz >= 0, JSON.stringify(hits));
  assert.equal(hits[quiz].path, 'Введение. Физика и её методы');
  for (const hit of hits) {
    assert.ok(hit.marked.length > 0, `a marked word in ${JSON.stringify(hit)}`);
    for (const word of hit.marked) assert.match(fold(word), /^(цен|делени)/, JSON.stringify(hit));
  }
  assert.ok(hits[0].chosen, 'the best hit is chosen at first');
  await shot(page, 'search-hits');

  for (let step = 0; step < quiz; step++) await field(page).press('ArrowDown');
  await eventually(async () => assert.ok((await hitsShown(page))[quiz].chosen));
  await field(page).press('Enter');
  await waitFrame(page, 'r103');
  await eventually(async () => assert.deepEqual(await quizAnswers(page), answered));
  await eventually(async () => assert.equal(await page.locator('.q-drawer--right div.text-center').innerText(), '3 | 3'));
  await eventually(async () => assert.ok((await markedInFrame(page)).length >= 2));
  const marked = await markedInFrame(page);
  for (const word of marked) assert.match(fold(word), /^(цен|делени)/, marked.join(', '));
  assert.ok(marked.some((word) => fold(word).startsWith('делени')) && marked.some((word) => fold(word).startsWith('цен')), marked.join(', '));
  await shot(page, 'search-opened-marked');
  // Marked by highlights alone: the page's document holds what it held before.
  const pageText = () => page.frameLocator('#center_iframe').locator('body').evaluate((body) => body.innerHTML);
  const markedHtml = await pageText();
  assert.equal(await page.frameLocator('#center_iframe').locator('mark, .search-match, [style*="background"]').count(), 0);

  // The next click takes the marks away; the page's own state stays.
  await page.frameLocator('#center_iframe').locator('h1').first().click();
  await eventually(async () => assert.deepEqual(await markedInFrame(page), []));
  assert.deepEqual(await quizAnswers(page), answered);
  assert.equal(await pageText(), markedHtml);

  await field(page).press('Escape');
  await eventually(async () => assert.ok(await tree.isVisible()));
  assert.equal(await field(page).isVisible(), false);
  assert.equal(await results(page).isVisible(), false);
  const after = await treeShown(page);
  assert.deepEqual(after.labels, before.labels, 'the same nodes shown as before the search');
  assert.equal(after.selected, 'Цена деления шкалы прибора', 'the tree selects what was opened, as after a click');
  assert.doesNotMatch(program.log(), searchTrouble);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a query that finds nothing says so, and a suggested spelling searches when clicked', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await searchButton(page).click();
  await searchFor(page, 'фзика');
  await eventually(async () => assert.ok(await results(page).getByText('Ни чего такого нет', { exact: true }).isVisible()));
  assert.equal(await hitsShown(page).then((hits) => hits.length), 0);
  const suggestion = results(page).locator('.search-suggestion');
  await eventually(async () => assert.equal(await suggestion.innerText(), 'физика'));
  assert.match(await results(page).innerText(), /Возможно, вы искали: физика/);
  await shot(page, 'search-nothing-found');
  await suggestion.click();
  await page.waitForFunction(() => document.querySelector('.search-results')?.dataset.query === 'физика');
  assert.equal(await field(page).inputValue(), 'физика');
  assert.ok((await hitsShown(page)).length > 0);
  assert.equal(await results(page).getByText('Ни чего такого нет', { exact: true }).isVisible(), false);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('hostile queries give an answer, never an error, and the field goes on working', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await searchButton(page).click();
  const queries = [
    '"', '"скорость', 'скор*', '((((', 'AND OR NOT', '-', 'физика NEAR/2 природа', 'a:b "c d" +e -f',
    'скорость '.repeat(1200).slice(0, 10000), 'я'.repeat(10000),
    '\u0001\u0007скорость\u001b\u007f', '\u200b\u202eфизика\ufeff',
  ];
  for (const query of queries) {
    await searchFor(page, query);
    assert.ok(await results(page).isVisible(), JSON.stringify(query.slice(0, 40)));
  }
  // Nothing but control characters and blanks is no query: the tree stays.
  await field(page).fill('\u0001\u0002 \t');
  await eventually(async () => assert.ok(await productTree(page).isVisible()));
  await searchFor(page, 'скорость');
  assert.ok((await hitsShown(page)).some((hit) => hit.label === 'Скорость. Единицы скорости'));
  assert.doesNotMatch(program.log(), searchTrouble);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('while the index is being built the field says how far it is, and finds once it is done', async (ctx) => {
  // A product without an index of its own, and with enough pages that building one takes a while.
  const pages = 6000;
  const folder = variant((fields) => {
    const children = [];
    for (let at = 0; at < pages; at++) {
      children.push({ id: `g${at}`, label: `Страница ${at}`, url: `/resources/many/page-${at}.html`, type: 'lesson', parent: 'tmany' });
    }
    fields.tree.push({ id: 'tmany', label: 'Много страниц', url: null, type: 'folder', parent: null, children });
  });
  fs.mkdirSync(path.join(folder, 'resources', 'many'));
  const body = 'Тело движется равномерно, и путь растёт с каждой секундой. '.repeat(60);
  for (let at = 0; at < pages; at++) {
    fs.writeFileSync(path.join(folder, 'resources', 'many', `page-${at}.html`),
      `<!doctype html><html><head><title>Страница ${at}</title></head><body><h1>Опыт номер ${at}</h1><p>${body}</p></body></html>`);
  }
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await searchButton(page).click();
  // The field's bottom line: its hint, when it has one.
  const hint = page.locator('.q-field', { has: field(page) }).locator('.q-field__bottom');
  await eventually(async () => assert.match((await hint.innerText()).trim(), /^Поиск готовится(: \d+%|…)$/), 20000);
  await shot(page, 'search-index-being-built');
  // Still building once the picture is taken: the picture shows the hint.
  assert.match((await hint.innerText()).trim(), /^Поиск готовится/);
  await field(page).fill('фюзис');
  // Answered once the index is ready, without typing again.
  await page.waitForFunction(() => document.querySelector('.search-results')?.dataset.query === 'фюзис', null, { timeout: 120000 });
  assert.deepEqual((await hitsShown(page)).map((hit) => hit.label), ['Что изучает физика']);
  await eventually(async () => assert.equal((await hint.innerText()).trim(), ''));
  assert.ok(fs.existsSync(path.join(program.home, 'kestrova', JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields.short_name, 'search')));

  // Thousands of hits: fifty shown, "ещё" for fifty more.
  await searchFor(page, 'равномерно');
  const more = results(page).locator('.q-item').filter({ hasText: /^ещё$/ });
  assert.equal((await hitsShown(page)).length, 50);
  assert.ok(await more.isVisible());
  await more.scrollIntoViewIfNeeded();
  await shot(page, 'search-more');
  await more.click();
  await eventually(async () => assert.equal((await hitsShown(page)).length, 100));
  assert.ok(await more.isVisible());
  assert.deepEqual(page.problems, []);
  await page.close();
});

runInBrowser(cleanUp);
