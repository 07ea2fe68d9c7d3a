// Bookmarks in the installed program, on a copy of the demo installation (the
// operations write its catalogue): added from the product tab and from the bookmark
// tab, the mark before the label in the product tree, the two-line toast, a reload
// and a restart, removal, removing twice, clearing, and the catalogue written back
// with everything it was read with.
// Usage: node bookmarks.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { openPage, programTest, runInBrowser } from './installed_program.mjs';
import { allNodes } from './stage_variant.mjs';

const { stage, demo, shot, temporary, variant, start, cleanUp } = programTest();
const node = (id) => [...allNodes(demo.tree)].find((n) => n.id === id);

// A copy of the demo whose catalogue also holds what the program does not know: a
// field of its own and a second record. Both must come back as they went in.
function richVariant() {
  const folder = variant((fields) => { fields.maker_note = { 'сборка': 17, 'пометки': ['а', null, 2.5] }; });
  const source = path.join(folder, 'catalogue.json');
  const catalogue = JSON.parse(fs.readFileSync(source, 'utf8'));
  catalogue.push({ ...catalogue[0], fields: { uid: 'phys-8-2026', name: 'Физика. 8 класс', tree: [] } });
  fs.writeFileSync(source, JSON.stringify(catalogue));
  execFileSync(path.join(folder, 'kestrova-catalogue'), ['make', source, path.join(folder, '_internal', 'app.data')]);
  return folder;
}

const dump = (folder, file) => JSON.parse(execFileSync(path.join(folder, 'kestrova-catalogue'), ['dump', file], { encoding: 'utf8' }));
const catalogueOf = (folder) => dump(folder, path.join(folder, '_internal', 'app.data'));
const userFolder = (home) => path.join(home, 'kestrova', demo.short_name, 'my_lesson');

const panelOf = (page, tab) => page.locator('#left_tree .q-tab-panel').filter(
  tab === 'b' ? { hasText: 'Закладки' } : { has: page.locator('input[placeholder="Фильтр"]') });
const treeLabel = (panel, label) => panel.locator('.q-tree__node-header-content').getByText(label, { exact: true });
const toolButton = (page, icon) => page.locator('.q-page-sticky .q-btn:visible').filter({ hasText: new RegExp(`^${icon}$`) });
const tab = (page, i) => page.locator('.q-tab').nth(i);

// The Material icons shown before a node's label in a tree view (the expander aside).
const iconsBefore = (panel, label) => panel.locator('.q-tree__node-header')
  .filter({ has: panel.page().locator('.q-tree__node-header-content').getByText(label, { exact: true }) })
  .first().evaluate((header) => [...header.querySelectorAll('.q-icon:not(.q-tree__arrow)')].map((icon) => icon.textContent.trim()));

// The labels a tree view lists, in order; the bookmark list is flat.
const labelsIn = (panel) => panel.locator('.q-tree__node-header-content').allInnerTexts();

// The toast with that text, as the user sees it (line breaks included).
async function expectToast(page, text, colour) {
  const toast = page.locator('.q-notification').filter({ hasText: text.split('\n')[0] }).last();
  await eventually(async () => {
    // A line break shown as one drops the blanks beside it.
    const shown = await toast.locator('.q-notification__message').innerText();
    assert.equal(shown.trim().replace(/ *\n */g, '\n'), text);
    assert.match(await toast.getAttribute('class'), new RegExp(`bg-${colour}`));
  });
  return toast;
}

// A toast has come in fully once its transitions have ended.
const settled = (toast) => toast.evaluate((element) =>
  Promise.all(element.closest('.q-notifications__list').getAnimations({ subtree: true }).map((a) => a.finished)));

async function show(page, label) {
  await treeLabel(panelOf(page, 't'), label).click();
  await eventually(async () => assert.equal(await page.locator('.q-header .column > div').nth(1).innerText(), label));
}

async function toBookmarkTab(page) {
  await tab(page, 1).click();
  await eventually(async () => assert.ok(await toolButton(page, 'remove_circle').isVisible()));
}

test('bookmarks added from both tabs, marked in the tree, kept over a reload and a restart, removed and cleared', async (ctx) => {
  const folder = richVariant();
  const before = catalogueOf(folder);
  const home = temporary('kestrova-e2e-home-');
  let program = await start(folder, { home });
  let page = await openPage(ctx, program.url);
  const [first, second] = [node('r101'), node('r102')];

  // From the product tab: the mark shows before the label, the toast on two lines.
  await show(page, first.label);
  assert.deepEqual(await iconsBefore(panelOf(page, 't'), first.label), []);
  await toolButton(page, 'turned_in').click();
  const toast = await expectToast(page, `Вы добавили закладку\n«${first.label}»`, 'positive');
  const lineHeight = await toast.locator('.q-notification__message').evaluate((m) => parseFloat(getComputedStyle(m).lineHeight));
  const { height } = await toast.locator('.q-notification__message').boundingBox();
  assert.ok(height >= 1.9 * lineHeight, `the toast's text takes two lines: ${height} px, line ${lineHeight} px`);
  await eventually(async () => assert.deepEqual(await iconsBefore(panelOf(page, 't'), first.label), ['bookmark']));
  await settled(toast);
  await shot(page, 'bookmarks-added');

  // Again on the same resource: refused.
  await toolButton(page, 'turned_in').click();
  await expectToast(page, `Такая закладка «${first.label}» уже существует`, 'negative');

  // From the bookmark tab: it bookmarks the product node shown last, even with the
  // resource frame empty because that node is not in the list.
  await show(page, second.label);
  await toBookmarkTab(page);
  await eventually(async () => assert.deepEqual(await labelsIn(panelOf(page, 'b')), [first.label]));
  await toolButton(page, 'turned_in').click();
  await expectToast(page, `Вы добавили закладку\n«${second.label}»`, 'positive');
  await eventually(async () => assert.deepEqual(await labelsIn(panelOf(page, 'b')), [first.label, second.label]));

  // A topic takes no bookmark.
  await tab(page, 0).click();
  await show(page, node('t1').label);
  await toolButton(page, 'turned_in').click();
  await expectToast(page, 'Закладку нельзя поставить на тему только на ресурс', 'negative');

  // A reload builds the page from what the program holds.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  for (const resource of [first, second])
    await eventually(async () => assert.deepEqual(await iconsBefore(panelOf(page, 't'), resource.label), ['bookmark']));
  await toBookmarkTab(page);
  await eventually(async () => assert.deepEqual(await labelsIn(panelOf(page, 'b')), [first.label, second.label]));

  // Remove the first through the list; the second press finds nothing to remove.
  await treeLabel(panelOf(page, 'b'), first.label).click();
  await eventually(async () => assert.equal(await page.locator('.q-header .column > div').nth(1).innerText(), first.label));
  await toolButton(page, 'remove_circle').click();
  await expectToast(page, 'Закладка успешно удалена', 'positive');
  await eventually(async () => assert.deepEqual(await labelsIn(panelOf(page, 'b')), [second.label]));
  await toolButton(page, 'remove_circle').click();
  await settled(await expectToast(page, 'Что-то пошло не так :(', 'negative'));
  await eventually(() => assert.match(program.log(), /ERROR Что-то пошло не так :\(\n.* ERROR ресурса «r101» нет среди закладок\n/));
  await shot(page, 'bookmarks-removed');
  await tab(page, 0).click();
  await eventually(async () => assert.deepEqual(await iconsBefore(panelOf(page, 't'), first.label), []));
  assert.deepEqual(await iconsBefore(panelOf(page, 't'), second.label), ['bookmark']);

  // The files: the list in the user's folder, the mark in the catalogue, which keeps
  // every record, field and state entry it was read with; start-up filled the date.
  const bookmark = (n) => ({ id: n.id, label: n.label, url: n.url, type: null, parent: n.parent });
  assert.deepEqual(dump(folder, path.join(userFolder(home), 'my_bookmarks.m')).data, [bookmark(second)]);
  const expected = structuredClone(before);
  expected[0].fields.date_build = '20.05.2024';
  [...allNodes(expected[0].fields.tree)].find((n) => n.id === second.id).icon = 'bookmark';
  assert.deepEqual(catalogueOf(folder), expected);
  assert.deepEqual(page.problems, []);
  await page.close();

  // A restart: the mark and the list are both still there; clearing takes both away.
  await program.stop();
  program = await start(folder, { home });
  page = await openPage(ctx, program.url);
  await eventually(async () => assert.deepEqual(await iconsBefore(panelOf(page, 't'), second.label), ['bookmark']));
  await toBookmarkTab(page);
  await eventually(async () => assert.deepEqual(await labelsIn(panelOf(page, 'b')), [second.label]));
  await toolButton(page, 'clear').click();
  await expectToast(page, 'Список закладок успешно очищен', 'positive');
  await eventually(async () => assert.ok(await panelOf(page, 'b').getByText('...', { exact: true }).isVisible()));
  await tab(page, 0).click();
  await eventually(async () => assert.deepEqual(await iconsBefore(panelOf(page, 't'), second.label), []));
  expected[0].fields.tree = before[0].fields.tree;
  assert.deepEqual(catalogueOf(folder), expected);
  assert.deepEqual(dump(folder, path.join(userFolder(home), 'my_bookmarks.m')).data, []);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('clearing the bookmarks can be taken back from its toast: list, marks and files as they were', async (ctx) => {
  const folder = richVariant();
  const home = temporary('kestrova-e2e-home-');
  const program = await start(folder, { home });
  const page = await openPage(ctx, program.url);
  const [first, second] = [node('r102'), node('r101')];
  for (const resource of [first, second]) {
    await show(page, resource.label);
    await toolButton(page, 'turned_in').click();
    await eventually(async () => assert.deepEqual(await iconsBefore(panelOf(page, 't'), resource.label), ['bookmark']));
  }
  const listFile = path.join(userFolder(home), 'my_bookmarks.m');
  const catalogueFile = path.join(folder, '_internal', 'app.data');
  await eventually(() => assert.equal(dump(folder, listFile).data.length, 2));
  const [listBefore, catalogueBefore] = [fs.readFileSync(listFile), fs.readFileSync(catalogueFile)];
  await toBookmarkTab(page);
  await page.evaluate(() => document.querySelectorAll('.q-notification').forEach((toast) => toast.remove()));

  await toolButton(page, 'clear').click();
  const toast = await expectToast(page, 'Список закладок успешно очищен', 'positive');
  await eventually(async () => assert.ok(await panelOf(page, 'b').getByText('...', { exact: true }).isVisible()));
  assert.deepEqual(dump(folder, listFile).data, []);
  const undo = toast.getByRole('button', { name: 'Отменить' });
  await settled(toast);
  await shot(page, 'bookmarks-clear-undo-toast');
  await undo.click();
  await eventually(async () => assert.deepEqual(await labelsIn(panelOf(page, 'b')), [first.label, second.label]));
  await eventually(() => assert.ok(fs.readFileSync(listFile).equals(listBefore), 'the list file as it was'));
  assert.ok(fs.readFileSync(catalogueFile).equals(catalogueBefore), 'the catalogue as it was');
  await eventually(async () => assert.equal(await toast.count(), 0), 5000);
  await tab(page, 0).click();
  for (const resource of [first, second])
    await eventually(async () => assert.deepEqual(await iconsBefore(panelOf(page, 't'), resource.label), ['bookmark']));

  // Left alone, the toast goes after its ten seconds, and the clear stands.
  await toBookmarkTab(page);
  const started = Date.now();
  await toolButton(page, 'clear').click();
  const second_toast = await expectToast(page, 'Список закладок успешно очищен', 'positive');
  await eventually(async () => assert.equal(await second_toast.count(), 0), 20000);
  assert.ok(Date.now() - started >= 9500, `shown ${Date.now() - started} ms`);
  assert.deepEqual(dump(folder, listFile).data, []);
  assert.deepEqual(page.problems, []);
  await page.close();
});

runInBrowser(cleanUp);
