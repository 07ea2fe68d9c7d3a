// Navigation and the capture and restore of a resource page's state, in the installed
// program (build/stage) with the demo product, each start with a fresh HOME: a quiz's
// answers come back after going elsewhere, a page without a state interface or one
// that never answers still lets every move through, the bookmarks tab's buttons, the
// click on the node already selected, the tree's filter and fold buttons, and the
// nodes of a closed topic coming when it is first opened.
// Usage: node navigation.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { openPage as openProgramPage, programTest, runInBrowser } from './installed_program.mjs';

const { stage, demo, shot, temporary, variant, start, cleanUp } = programTest();

// The user's folder of a HOME, as the program makes it.
const userFolder = (home) => path.join(home, 'kestrova', demo.short_name, 'my_lesson');

// The page, the paths of every answer it had in page.answers.
const openPage = (ctx, url) => openProgramPage(ctx, url, {
  watch: (page) => {
    page.answers = [];
    page.on('response', (response) => page.answers.push(new URL(response.url()).pathname));
  },
});

const node = (id) => [...allNodes(demo.tree)].find((n) => n.id === id);
function* allNodes(nodes) {
  for (const n of nodes) {
    yield n;
    yield* allNodes(n.children || []);
  }
}

// Only the panel of the tab shown is in the page.
const productTree = (page) => page.locator('#left_tree .q-tab-panel').filter({ has: page.locator('input[placeholder="Фильтр"]') });
const treeLabel = (panel, label) => panel.locator('.q-tree__node-header-content').getByText(label, { exact: true });
const rightButton = (page, icon) => page.locator('.q-drawer--right .q-btn').filter({ hasText: icon });
const counter = (page) => page.locator('.q-drawer--right div.text-center');
const activeTab = (page) => page.locator('.q-tab--active .q-icon').innerText();
const selectedIn = async (panel) => {
  const selected = panel.locator('.q-tree__node--selected .q-tree__node-header-content');
  return (await selected.count()) === 0 ? '' : selected.innerText();
};
const inner = (page) => page.frameLocator('#center_iframe');

// The node the resource frame shows and the load message its page has posted.
const frameState = (page) => page.evaluate(() => {
  const frame = document.getElementById('center_iframe');
  const root = frame && frame.contentDocument && frame.contentDocument.documentElement;
  return root ? { node: root.dataset.node || '', loaded: root.dataset.loaded || '' } : null;
});

async function waitShown(page, id) {
  await eventually(async () => {
    const state = await frameState(page);
    assert.equal(state && state.node, id, `the frame shows ${id}`);
    assert.ok(state.loaded, `${id} has loaded`);
  });
}

// Clicks, then waits until the frame holds a page of the node; the time it took, in ms.
async function moveTo(page, click, id) {
  const started = Date.now();
  await click();
  await eventually(async () => {
    const source = await page.evaluate(() => document.getElementById('center_iframe')?.getAttribute('src') || '');
    assert.ok(source.endsWith(`#/${id}`), `the frame is opened at ${id}: ${source}`);
  });
  const took = Date.now() - started;
  await waitShown(page, id);
  return took;
}

const clickNode = (page, id) => () => treeLabel(productTree(page), node(id).label).click();

// The quiz's eight answers: four typed, four chosen.
async function quizAnswers(page) {
  return inner(page).locator('#instruments').evaluate((holder) => ({
    typed: [...holder.querySelectorAll('input.num')].map((input) => input.value),
    chosen: [...holder.querySelectorAll('input[type=radio]:checked')].map((radio) => radio.value),
    score: holder.ownerDocument.querySelector('[data-score]').textContent,
  }));
}

test('a quiz answered, left and shown again has its answers back', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await moveTo(page, clickNode(page, 'r103'), 'r103');

  // Typed text with a quote, a backslash and runs of blanks: the page keeps it exactly.
  const typed = ["2 'а'", '10 \\ 5', '0,1', 'ноль  пять'];
  const inputs = inner(page).locator('input.num');
  for (const [i, text] of typed.entries()) await inputs.nth(i).fill(text);
  for (const value of ['24', '130']) await inner(page).locator(`input[type=radio][value="${value}"]`).check();
  await inner(page).locator('[data-check]').click();
  const answered = await quizAnswers(page);
  assert.deepEqual(answered.typed, typed);
  assert.match(answered.score, /^Верно: \d из 8$/);

  // Elsewhere through the tree, back through the tree.
  await moveTo(page, clickNode(page, 'r102'), 'r102');
  await moveTo(page, clickNode(page, 'r103'), 'r103');
  await eventually(async () => assert.deepEqual(await quizAnswers(page), answered));
  assert.ok(page.consoleLines.includes('appLoaded'), 'the restore wrote the load message to the console');
  await shot(page, 'navigation-quiz-restored');

  // Elsewhere with the previous button, back with the next button.
  await inputs.nth(2).fill('0,5');
  const changed = await quizAnswers(page);
  await moveTo(page, () => rightButton(page, 'keyboard_arrow_up').click(), 'r102');
  await eventually(async () => assert.equal(await counter(page).innerText(), '2 | 3'));
  await moveTo(page, () => rightButton(page, 'keyboard_arrow_down').click(), 'r103');
  await eventually(async () => assert.deepEqual(await quizAnswers(page), changed));
  assert.doesNotMatch(program.log(), /Ошибка сериализации/);
  assert.deepEqual(page.problems, []);
  await page.close();

  // A new run of the program remembers nothing.
  await program.stop();
  const again = await start(stage, { home: program.home });
  const fresh = await openPage(ctx, again.url);
  await moveTo(fresh, clickNode(fresh, 'r103'), 'r103');
  assert.deepEqual((await quizAnswers(fresh)).typed, ['', '', '', '']);
  await fresh.close();
});

test('a page without a state interface, and one that never answers: each move completes, with the warnings', async (ctx) => {
  // A copy of the demo with one more resource whose serializer never gives an answer.
  const folder = variant((fields) => {
    fields.tree[0].children.push({ id: 'r104', label: 'Страница без ответа', url: '/resources/intro/silent.html',
      type: 'lesson', parent: 't1' });
  });
  fs.writeFileSync(path.join(folder, 'resources', 'intro', 'silent.html'), `<!doctype html><html><body>
    <p>Страница, которая молчит.</p><script src="../common/resource.js"></script>
    <script>window.App = { serializer: { serialize: () => new Promise(() => {}), deserialize() {} } };
    Resource.announce('appLoaded');</script></body></html>`);
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  const intro = '/resources/intro/what-is-physics.html';

  // Leaving the introduction, which has no App: by the tree, by next, by up.
  const moves = [
    [clickNode(page, 'r101'), 'r101'],
    [clickNode(page, 'r103'), 'r103'],
    [clickNode(page, 'r101'), 'r101'],
    [() => rightButton(page, 'keyboard_arrow_down').click(), 'r102'],
    [() => rightButton(page, 'keyboard_arrow_up').click(), 'r101'],
  ];
  // Which failure each capture met is read from the log below: a page without App fails
  // at once instead of waiting out the time limit. Only a hang is judged by the clock.
  for (const [click, id] of moves) {
    const took = await moveTo(page, click, id);
    assert.ok(took < 10000, `a failing capture does not hold the move up: ${took} ms`);
  }
  await page.locator('.q-drawer--right .q-btn').filter({ hasText: 'reply' }).click();
  await eventually(async () => assert.equal(await page.locator('content > .q-card').count(), node('t1').children.length + 1));
  const warningsSoFar = program.log().split('\n').filter((line) => / WARNING /.test(line)).length;

  // The silent page: the move waits for the time limit, and not much longer.
  await moveTo(page, () => page.locator('content > .q-card').last().click(), 'r104');
  const took = await moveTo(page, clickNode(page, 'r102'), 'r102');
  // A timer never fires early; how late it fires depends on the machine's load.
  assert.ok(took >= 450 && took < 10000, `the silent page holds the move up for the time limit: ${took} ms`);
  // The first line of the warning is the same for every failed capture, so within a
  // second of the last one it is folded into a count (checked at the end). An earlier
  // warning's count may be written between the lines when its second ends just then.
  await eventually(() => assert.match(program.log(),
    /WARNING страница не ответила за 500 мс\n(.* WARNING .* \(повторов за секунду: \d+\)\n)*.* WARNING Ресурс: id = r104 url = \/resources\/intro\/silent\.html\n/));
  // The silent page has no thumbnail: its card asked for one in vain.
  assert.deepEqual(page.problems.filter((problem) => !problem.includes('404')), []);
  await page.close();

  // A warning repeated within a second is written once and counted; the counts still
  // outstanding are written when the program ends.
  await program.stop();
  const warnings = program.log().split('\n').filter((line) => / WARNING /.test(line)).map((line) => line.replace(/^.* WARNING /, ''));
  const timesWritten = (text) => warnings.reduce((sum, line) => {
    if (line === text) return sum + 1;
    const folded = line.startsWith(text) && line.slice(text.length).match(/^ \(повторов за секунду: (\d+)\)$/);
    return sum + (folded ? Number(folded[1]) : 0);
  }, 0);
  const beforeSilent = warnings.slice(0, warningsSoFar).join('\n');
  assert.equal(timesWritten(`Ресурс: id = r101 url = ${intro}`), 3, warnings.join('\n'));
  assert.equal(timesWritten('у страницы ресурса нет App.serializer.serialize()'), 3, warnings.join('\n'));
  assert.equal(timesWritten('Ошибка сериализации:'), 4, warnings.join('\n'));
  assert.doesNotMatch(beforeSilent, /не ответила/, 'the introduction failed at once, it was not waited for');
});

test('on the bookmarks tab, next, previous and up end on the product tab at the node they lead to', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  fs.mkdirSync(userFolder(home), { recursive: true });
  const bookmarks = path.join(home, 'bookmarks.json');
  const bookmark = (id) => ({ id, label: node(id).label, url: node(id).url, type: null, parent: node(id).parent });
  fs.writeFileSync(bookmarks, JSON.stringify({ cur_id: null, name_cur: null, name_par: null,
    data: [bookmark('r102'), bookmark('r312')], url: null }));
  execFileSync(path.join(stage, 'kestrova-catalogue'), ['make', bookmarks, path.join(userFolder(home), 'my_bookmarks.m')]);
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  const bookmarkTree = page.locator('#left_tree .q-tab-panel').filter({ hasText: 'Закладки' });

  const cases = [
    { bookmark: 'r102', button: 'keyboard_arrow_down', lands: 'r103', count: '3 | 3', inView: true },
    { bookmark: 'r102', button: 'keyboard_arrow_up', lands: 'r101', count: '1 | 3', inView: true },
    // Only the parent is opened: with t3 closed the selected r313 is out of sight.
    { bookmark: 'r312', button: 'keyboard_arrow_down', lands: 'r313', count: '3 | 3', inView: false },
    { bookmark: 'r312', button: 'reply', lands: 'f31', count: '1 | 2', inView: true },
  ];
  for (const { bookmark: id, button, lands, count, inView } of cases) {
    await page.locator('.q-tab').nth(1).click();
    await eventually(async () => assert.equal(await activeTab(page), 'bookmarks'));
    await moveTo(page, () => treeLabel(bookmarkTree, node(id).label).click(), id);
    // Its place among its siblings in the product tree, not in the bookmark list.
    await eventually(async () => assert.equal(await counter(page).innerText(), '2 | 3'));
    if (lands === 'f31') {
      await rightButton(page, button).click();
      await eventually(async () => assert.equal(await page.locator('content > .q-card').count(), node('f31').children.length));
    } else {
      await moveTo(page, () => rightButton(page, button).click(), lands);
    }
    await eventually(async () => {
      assert.equal(await activeTab(page), 'home', 'the product tab');
      if (inView) assert.equal(await selectedIn(productTree(page)), node(lands).label);
      assert.equal(await counter(page).innerText(), count);
      assert.equal(await page.locator('.q-header .column > div').nth(1).innerText(), node(lands).label);
    });
    if (lands !== 'f31') await waitShown(page, lands);
  }
  await shot(page, 'navigation-bookmarks-tab-after-next');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('clicking the node already selected keeps it selected and reloads nothing', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await moveTo(page, clickNode(page, 'r103'), 'r103');
  await inner(page).locator('input.num').first().fill('2');
  await page.evaluate(() => { document.getElementById('center_iframe').contentWindow.kestrovaMark = 'тот же'; });
  const loads = page.answers.filter((answer) => answer === node('r103').url).length;
  await page.evaluate(() => {
    window.kestrovaReceived = [];
    window.pageClient.socket.addEventListener('message', (event) => window.kestrovaReceived.push(event.data));
  });

  // The view clears its selection and reports null; the server selects the node again.
  await treeLabel(productTree(page), node('r103').label).click();
  await eventually(async () => assert.ok(await page.evaluate(() =>
    window.kestrovaReceived.some((text) => text.includes('"selected":"r103"'))), 'selected again by the server'));
  await eventually(async () => assert.equal(await selectedIn(productTree(page)), node('r103').label));
  assert.equal(await page.evaluate(() => document.getElementById('center_iframe').contentWindow.kestrovaMark), 'тот же');
  assert.equal(page.answers.filter((answer) => answer === node('r103').url).length, loads, 'not loaded again');
  assert.equal(await counter(page).innerText(), '3 | 3');
  assert.equal((await quizAnswers(page)).typed[0], '2');
  await page.close();
});

test('the filter finds labels whatever their case, says when nothing matches, and turns off clean; fold and unfold', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const filterButton = page.locator('.q-page-sticky .q-btn').filter({ hasText: 'filter_alt' });
  const input = page.locator('input[placeholder="Фильтр"]');
  const shown = (label) => treeLabel(productTree(page), label).isVisible();

  await filterButton.click();
  await eventually(async () => assert.ok(await input.isVisible()));
  await input.fill('ДИФФУЗ');
  await eventually(async () => {
    assert.ok(await shown(node('t2').label), 'the path to the match');
    assert.equal(await shown(node('t1').label), false);
    assert.equal(await shown(node('t3').label), false);
  });
  await productTree(page).locator('.q-tree__node-header').filter({ hasText: node('t2').label }).locator('.q-tree__arrow').click();
  await eventually(async () => {
    assert.ok(await shown('Молекулы и диффузия'));
    assert.equal(await shown(node('r202').label), false);
  });
  await input.fill('нет такого слова');
  await eventually(async () => assert.ok(await productTree(page).getByText('Ни чего такого нет').isVisible()));
  await shot(page, 'navigation-filter-no-results');

  await filterButton.click();
  await eventually(async () => {
    assert.equal(await input.isVisible(), false);
    assert.ok(await shown(node('t1').label));
    assert.ok(await shown(node('t4').label));
  });
  await filterButton.click();
  await eventually(async () => assert.equal(await input.inputValue(), ''));
  await filterButton.click();

  // One node open: the button opens every node, leaves' folders included.
  const fold = page.locator('.q-page-sticky .q-btn').filter({ hasText: 'unfold_more' });
  await fold.click();
  await eventually(async () => {
    for (const n of allNodes(demo.tree)) assert.ok(await shown(n.label), n.label);
  });
  await shot(page, 'navigation-tree-unfolded');
  await fold.click();
  await eventually(async () => {
    assert.ok(await shown(node('t1').label));
    assert.equal(await shown(node('r101').label), false, 'all closed');
  });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a closed topic opens at once; a folder below it gets its nodes when first opened, by its arrow or the right arrow key, and keeps them', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const shown = (label) => treeLabel(productTree(page), label).isVisible();
  const arrowOf = (id) => productTree(page).locator('.q-tree__node-header').filter({ hasText: node(id).label }).locator('.q-tree__arrow');
  const loads = () => page.sentEvents.filter((name) => name === 'lazy-load').length;

  // The page comes with the top level, its children and the open topic's nodes only.
  const data = await page.evaluate(() => document.getElementById('page-data').textContent);
  for (const id of ['t3', 'r101', 'f31', 'r401', 'h401']) assert.ok(data.includes(node(id).label), id);
  for (const id of ['r313', 'r321', 'r411']) assert.equal(data.includes(node(id).label), false, id);

  await arrowOf('t3').click();
  await eventually(async () => assert.ok(await shown(node('f32').label)));
  assert.equal(loads(), 0, 'a topic opens without asking');
  await arrowOf('f31').click();
  await eventually(async () => assert.ok(await shown(node('r313').label)));
  assert.equal(loads(), 1);
  assert.equal(await shown(node('r101').label), false, 'the first topic closed: one topic open at a time');

  // Closed and opened again: the page has its nodes, nothing is asked.
  await arrowOf('t3').click();
  await eventually(async () => assert.equal(await shown(node('f31').label), false));
  await arrowOf('t3').click();
  await eventually(async () => assert.ok(await shown(node('r313').label)));
  assert.equal(loads(), 1);

  await productTree(page).locator('[role=treeitem]').filter({ hasText: node('t4').label }).focus();
  await page.keyboard.press('ArrowRight');
  await eventually(async () => {
    assert.ok(await shown(node('r401').label));
    assert.ok(await shown(node('h401').label));
  });
  assert.equal(loads(), 1);
  // The innermost item with that label: the topic's item holds it too.
  await productTree(page).locator('[role=treeitem]').filter({ hasText: node('h401').label }).last().focus();
  await page.keyboard.press('ArrowRight');
  await eventually(async () => assert.ok(await shown(node('r411').label)));
  assert.equal(loads(), 2);
  // The folder's nodes slide open and push r402 down: a click during the slide can land on another node.
  await eventually(async () => assert.equal(await productTree(page).locator('[style*="transition"]').count(), 0));
  await treeLabel(productTree(page), node('r402').label).click();
  await waitShown(page, 'r402');
  await eventually(async () => assert.equal(await selectedIn(productTree(page)), node('r402').label));
  await shot(page, 'navigation-topic-opened-lazily');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('with save_state off nothing is asked, restored or logged, and moves work as usual', async (ctx) => {
  const folder = variant((fields) => { fields.save_state = false; });
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await moveTo(page, clickNode(page, 'r103'), 'r103');
  await inner(page).locator('input.num').first().fill('7');
  await moveTo(page, clickNode(page, 'r101'), 'r101');
  await moveTo(page, () => rightButton(page, 'keyboard_arrow_down').click(), 'r102');
  await moveTo(page, () => rightButton(page, 'keyboard_arrow_down').click(), 'r103');
  assert.equal((await quizAnswers(page)).typed[0], '');
  assert.doesNotMatch(program.log(), /WARNING/);
  await page.close();
});

test('the filter shows every match with its parents opened, and the tree as it was once emptied', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  const tree = productTree(page);
  const shown = async (id) => treeLabel(tree, node(id).label).isVisible();
  // The tree's slide has ended: nothing half open.
  const still = () => eventually(async () => assert.equal(await tree.locator('[style*="transition"]').count(), 0));
  await eventually(async () => assert.ok(await shown('r101')));
  await page.locator('.q-btn').filter({ hasText: 'filter_alt' }).click();
  const filter = page.locator('input[placeholder="Фильтр"]');
  await filter.fill('сила');
  const matches = ['f32', 'r322', 'r323'];
  await eventually(async () => {
    for (const id of matches) assert.ok(await shown(id), id);
    assert.equal(await shown('r101'), false);
  });
  await still();
  await shot(page, 'navigation-filter-matches');

  // A match chosen, then the filter emptied: the first topic open as before, the
  // chosen node in sight.
  await moveTo(page, clickNode(page, 'r322'), 'r322');
  await filter.fill('');
  await eventually(async () => {
    assert.ok(await shown('r101'), 'the topic open before the filter');
    assert.ok(await shown('r322'), 'the chosen node');
    assert.equal(await shown('r201'), false, 'a topic closed before stays closed');
  });
  // Typed again and turned off by its button: the same.
  await filter.fill('трени');
  await eventually(async () => assert.ok(await shown('r323')));
  await page.locator('.q-btn').filter({ hasText: 'filter_alt' }).click();
  await eventually(async () => {
    assert.equal(await filter.isVisible(), false);
    assert.ok(await shown('r101'));
  });
  assert.deepEqual(page.problems, []);
  await page.close();
});

await runInBrowser(cleanUp);
