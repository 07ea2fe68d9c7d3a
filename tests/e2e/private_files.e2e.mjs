// The user's folder under the home directory is readable by the user alone: after a
// run that writes the lesson, the bookmarks, a note, an uploaded picture and a log,
// every folder there is 0700 and every file 0600, also those an earlier run left
// readable to others.
// Usage: node private_files.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';
import { lessonPanel, openLessonTab } from './lesson_fixture.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const runner = programRunner(stage, catalogueJson);

const toolButton = (page, icon) => page.locator('.q-page-sticky .q-btn:visible').filter({ hasText: new RegExp(`^${icon}$`) });
const toast = (page, text) => page.locator('.q-notification').filter({ hasText: text });

// Every folder and file below folder with its rights, as "path mode".
function modesBelow(folder) {
  const out = [];
  const walk = (at) => {
    for (const entry of fs.readdirSync(at, { withFileTypes: true })) {
      const full = path.join(at, entry.name);
      out.push(`${path.relative(folder, full)}${entry.isDirectory() ? '/' : ''} ${(fs.lstatSync(full).mode & 0o777).toString(8)}`);
      if (entry.isDirectory()) walk(full);
    }
  };
  walk(folder);
  return out.sort();
}

test('every folder and file the program keeps for the user is the user\'s alone', async (ctx) => {
  // The bookmark is also marked in the catalogue: a copy of the installation.
  const installation = runner.variant(() => {});
  const home = runner.temporary('kestrova-e2e-home-');
  // As a run before this one left them, readable by everyone.
  const programFolder = path.join(home, 'kestrova', demo.short_name);
  fs.mkdirSync(path.join(programFolder, 'logs'), { recursive: true, mode: 0o755 });
  fs.mkdirSync(path.join(programFolder, 'my_lesson', 'old'), { recursive: true, mode: 0o755 });
  for (const folder of [path.join(home, 'kestrova'), programFolder, path.join(programFolder, 'logs'),
    path.join(programFolder, 'my_lesson'), path.join(programFolder, 'my_lesson', 'old')]) fs.chmodSync(folder, 0o755);
  fs.writeFileSync(path.join(programFolder, 'logs', 'logs_2020_01_01_00_00_00.log'), 'old\n', { mode: 0o644 });
  fs.writeFileSync(path.join(programFolder, 'my_lesson', 'old', 'README'), 'kept\n', { mode: 0o755 });

  const program = await runner.start(installation, { home });
  const page = await openPage(ctx, program.url);
  const resource = demo.tree[0].children[0];
  await page.locator('#left_tree .q-tree__node-header-content').getByText(resource.label, { exact: true }).first().click();
  await toolButton(page, 'turned_in').click();
  await eventually(async () => assert.ok(await toast(page, 'Вы добавили закладку').count() > 0));
  await toolButton(page, 'add_to_queue').click();
  await eventually(async () => assert.ok(await toast(page, 'в «Мой урок»').count() > 0));

  await openLessonTab(page);
  await lessonPanel(page).locator('.q-tree__node-header-content').getByText('Мой урок', { exact: true }).click();
  await toolButton(page, 'notes').click();
  await eventually(async () => assert.ok(await toast(page, 'Текстовую заметку').count() > 0));
  await lessonPanel(page).locator('.q-tree__node-header-content').getByText('Текстовая заметка', { exact: true }).click();
  const editor = page.locator('.q-editor__content');
  await eventually(async () => assert.ok(await editor.isVisible()));
  await editor.click();
  await page.keyboard.type('Только для учителя');
  const userFolder = path.join(programFolder, 'my_lesson');
  await eventually(() => assert.ok(fs.readdirSync(userFolder).some((name) => name.endsWith('.t') &&
    fs.readFileSync(path.join(userFolder, name), 'utf8').includes('Только для учителя'))));

  await toolButton(page, 'add_circle').click();
  // A picture of one pixel.
  const png = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' +
    '1f15c4890000000d49444154789c6360f8cf0000030101009c1b9f5a0000000049454e44ae426082', 'hex');
  await lessonPanel(page).locator('.q-uploader input[type=file]').setInputFiles([{ name: 'доска.png', mimeType: 'image/png', buffer: png }]);
  await eventually(() => assert.ok(fs.existsSync(path.join(userFolder, 'доска.png'))));
  // The upload box's preview and the note came through the page's policy.
  assert.deepEqual(page.problems, []);
  await page.close();
  await program.stop();

  const names = modesBelow(path.join(home, 'kestrova'));
  for (const wanted of ['physics7/', 'physics7/my_lesson/my_lesson.m', 'physics7/my_lesson/my_bookmarks.m',
    'physics7/my_lesson/доска.png', 'physics7/logs/logs_2020_01_01_00_00_00.log', 'physics7/my_lesson/old/README'])
    assert.ok(names.some((line) => line.startsWith(`${wanted.replace('physics7', demo.short_name)} `)), `${wanted}: ${names.join('\n')}`);
  assert.ok(names.some((line) => /\.t 600$/.test(line)) && names.filter((line) => /logs_.*\.log /.test(line)).length === 2, names.join('\n'));
  const open = names.filter((line) => !/(\/ 700|[^/] 600)$/.test(line));
  assert.deepEqual(open, [], 'readable or writable by other accounts');
  assert.equal((fs.statSync(path.join(home, 'kestrova')).mode & 0o777).toString(8), '700');
});

await runInBrowser(runner.cleanUp);
