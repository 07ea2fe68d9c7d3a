// The main page on the screens classrooms have, in the installed program (a copy of
// build/stage whose product starts on a resource) with a lesson of 120 items: the
// resource's scale; the drawer beside the frame where it leaves the resource large
// enough, over the page (with its backdrop, closing itself when a resource is chosen)
// where it would not; and, with the lesson tab open, the drawing panel open over a
// lesson resource, a long note shown and typed into, and a picture zoomed, that
// header, drawer, frame, right column, colour panel, note editor, its toolbar and the
// counter cover none of each other, that nothing scrolls sideways, and that the
// picture's full-screen button stays in view. At a device pixel ratio of 2 the page
// is laid out as at 1, and its pictures are drawn from their files' largest images.
// Usage: node screen_sizes.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { eventually, test } from './harness.mjs';
import { openPage as openProgramPage, programTest, runInBrowser, waitFrame } from './installed_program.mjs';
import { lessonHomes, lessonItem, lessonTreeLabel, openLessonTab } from './lesson_fixture.mjs';

const { stage, demo, shot, temporary, variant, start, cleanUp } = programTest();
const { makeLesson } = lessonHomes(stage, demo);

// drawer: where the open drawer stands; minScale: the least scale of the resource
// wherever the frame is shown (the drawer beside it, or closed over it).
const screens = [
  { width: 1024, height: 768, ratio: 1, drawer: 'over', minScale: 0.65 },
  { width: 1280, height: 800, ratio: 1, drawer: 'beside', minScale: 0.6 },
  { width: 1366, height: 768, ratio: 1, drawer: 'beside', minScale: 0.65 },
  { width: 1920, height: 1080, ratio: 1, drawer: 'beside', minScale: 1 },
  { width: 2560, height: 1440, ratio: 2, drawer: 'beside', minScale: 1.5 },
];

// The product starts on a resource; a second one stands next to it.
const folder = variant((fields) => {
  const [first, second] = fields.tree[0].children;
  fields.tree.unshift(
    { id: 's1', label: 'Первый ресурс', url: first.url, type: 'lesson', parent: null },
    { id: 's2', label: 'Второй ресурс', url: second.url, type: 'lesson', parent: null },
  );
});

// The lesson: its six items of every kind and 114 resources more, 120 in all. The
// note is long in both directions: one word wider than any screen, and more lines
// than fit.
const longWord = 'Длинноесловобезпробелов'.repeat(12);
const note = `<p>${longWord}</p>` + Array.from({ length: 40 }, (_, i) => `<p>Строка заметки ${i + 1}</p>`).join('');
const resources = demo.tree.flatMap((topic) => (topic.children || []).filter((node) => node.url));
const extra = Array.from({ length: 114 }, (_, i) => () => {
  const number = String(i + 7).padStart(3, '0');
  return lessonItem(`les${number}res`, `Ресурс ${i + 7}`, 'resource', resources[i % resources.length].url);
});
// The program, with a HOME of its own holding that lesson.
function startProgram() {
  const home = temporary('kestrova-e2e-home-');
  makeLesson(home, { notes: { 'n1.t': note, 'n2.t': '' }, extra });
  return start(folder, { home });
}

// The boxes of the page's regions that are shown, in CSS pixels.
const regions = (page) => page.evaluate(() => {
  const shown = (element) => element && element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  const box = (element) => {
    if (!shown(element)) return null;
    const r = element.getBoundingClientRect();
    // A drawer slid out past the window's edge is not on screen.
    if (r.right <= 1 || r.left >= window.innerWidth - 1) return null;
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  // A floating column, by the icon of one of its buttons: the box of what it holds.
  const sticky = (icon) => {
    const holder = [...document.querySelectorAll('.q-page-sticky')]
      .find((s) => [...s.querySelectorAll('.q-icon')].some((i) => i.textContent.trim() === icon));
    return holder ? holder.firstElementChild : null;
  };
  const knob = document.querySelector('.q-knob');
  return {
    header: box(document.querySelector('.q-header')),
    drawer: box(document.getElementById('left_tree').closest('.q-drawer')),
    frame: box(document.getElementById('center_iframe')),
    rightColumn: box(document.querySelector('.q-drawer--right')),
    colourPanel: box(knob && knob.closest('.column')),
    knob: box(knob),
    editor: box(document.querySelector('.q-editor')),
    toolbar: box(document.querySelector('.q-editor__toolbars-container')),
    counter: box(document.querySelector('.q-drawer--right div.text-center')),
    toolColumns: box(sticky('filter_alt')),
    drawerToggle: box(sticky('more_horiz')),
  };
});

// Pairs that may overlap: what holds the other.
const holds = [['rightColumn', 'counter'], ['editor', 'toolbar'], ['colourPanel', 'knob']];
const mayOverlap = (a, b) => holds.some(([x, y]) => (x === a && y === b) || (x === b && y === a));
const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
  Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
const inside = (outer, innerBox) => innerBox.left >= outer.left - 0.5 && innerBox.right <= outer.right + 0.5 &&
  innerBox.top >= outer.top - 0.5 && innerBox.bottom <= outer.bottom + 0.5;

async function expectNoCovering(page, expectedShown) {
  const boxes = await regions(page);
  for (const name of expectedShown) assert.ok(boxes[name], `${name} is shown: ${JSON.stringify(boxes)}`);
  const names = Object.keys(boxes).filter((name) => boxes[name]);
  for (const [i, a] of names.entries()) {
    for (const b of names.slice(i + 1)) {
      if (mayOverlap(a, b)) assert.ok(inside(boxes[a], boxes[b]) || inside(boxes[b], boxes[a]), `${a} holds ${b} whole: ${JSON.stringify([boxes[a], boxes[b]])}`);
      else assert.ok(!overlap(boxes[a], boxes[b]), `${a} and ${b} overlap: ${JSON.stringify([boxes[a], boxes[b]])}`);
    }
  }
  const size = await page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight,
    scrollWidth: document.documentElement.scrollWidth }));
  for (const name of names)
    assert.ok(inside({ left: 0, top: 0, right: size.width, bottom: size.height }, boxes[name]), `${name} on screen: ${JSON.stringify(boxes[name])}`);
  assert.ok(size.scrollWidth <= size.width, `nothing scrolls sideways: ${size.scrollWidth} > ${size.width}`);
  return boxes;
}

// What is drawn at the middle and the corners of an element is that element.
const uncovered = (locator) => locator.evaluate((element) => {
  const r = element.getBoundingClientRect();
  const points = [[0.5, 0.5], [0.15, 0.15], [0.85, 0.15], [0.15, 0.85], [0.85, 0.85]];
  return points.filter(([x, y]) => !element.contains(document.elementFromPoint(r.left + r.width * x, r.top + r.height * y)));
});

const frameScale = (page) => page.evaluate(() => document.getElementById('center_iframe').getBoundingClientRect().width / 1280);

// "beside" the page, "over" it with the backdrop, or "closed" (slid out); once its
// slide has ended.
const drawerState = (page) => page.evaluate(() => {
  const drawer = document.getElementById('left_tree').closest('.q-drawer');
  const r = drawer.getBoundingClientRect();
  const backdrop = drawer.parentElement.querySelector(':scope > .q-drawer__backdrop');
  const backdropShown = Boolean(backdrop && !backdrop.classList.contains('hidden'));
  if (r.right <= 0) return backdropShown ? 'closing' : 'closed';
  if (r.left < 0) return 'sliding';
  return drawer.classList.contains('q-drawer--mobile') && backdropShown ? 'over' : 'beside';
});
const waitDrawer = (page, state) => eventually(async () => assert.equal(await drawerState(page), state));

const drawerToggle = (page) => page.locator('.q-page-sticky .q-btn').filter({ hasText: 'more_horiz' });
const productLabel = (page, label) => page.locator('#left_tree .q-tree__node-header-content').getByText(label, { exact: true });
const paintButton = (page) => page.locator('.q-drawer--right .q-btn').filter({ hasText: 'brush' });

// Opens the drawer where it is closed over the page.
async function openDrawer(page, screen) {
  if (screen.drawer !== 'over') return;
  await drawerToggle(page).click();
  await waitDrawer(page, 'over');
}

// Chooses a node from the drawer: over the page, the drawer then closes itself.
async function choose(page, screen, label) {
  await label.click();
  if (screen.drawer === 'over') await waitDrawer(page, 'closed');
}

// A screenshot once every slide and fade has ended.
async function shotWhenStill(page, file) {
  await eventually(async () => assert.equal(await page.evaluate(() => document.getAnimations().length), 0));
  await shot(page, file);
}

const name = (screen) => `${screen.width}x${screen.height}${screen.ratio !== 1 ? `@${screen.ratio}` : ''}`;

// The program's page on that screen.
const openPage = (ctx, program, screen) => openProgramPage(ctx, program.url, {
  viewport: { width: screen.width, height: screen.height },
  deviceScaleFactor: screen.ratio,
});

for (const screen of screens) {
  test(`${name(screen)}: the resource at ${screen.minScale} or more, the drawer ${screen.drawer} the page, nothing covering anything`, async (ctx) => {
    const program = await startProgram();
    const page = await openPage(ctx, program, screen);
    await waitFrame(page, 's1');

    // As the page starts: the drawer beside the frame, or closed where it would
    // squeeze the resource.
    await waitDrawer(page, screen.drawer === 'over' ? 'closed' : 'beside');
    await eventually(async () => {
      await expectNoCovering(page, ['header', 'frame', 'rightColumn', 'counter']);
      const scale = await frameScale(page);
      assert.ok(scale >= screen.minScale, `the resource's scale ${scale} ≥ ${screen.minScale}`);
    });
    const startScale = await frameScale(page);
    console.log(`     ${name(screen)}: the resource at ${startScale.toFixed(3)} as the page starts`);

    // Over the page, the drawer leaves the frame as it is and closes itself when a
    // resource is chosen from it.
    await openDrawer(page, screen);
    if (screen.drawer === 'over') {
      assert.equal(await frameScale(page), startScale, 'the drawer lies over the frame, it does not push it aside');
      const boxes = await regions(page);
      assert.ok(boxes.toolColumns && boxes.toolColumns.left >= boxes.drawer.right, `the tool columns beside the drawer: ${JSON.stringify(boxes)}`);
      assert.deepEqual(await uncovered(page.locator('#left_tree')), [], 'nothing over the drawer');
      await shotWhenStill(page, `screen-${name(screen)}-drawer-over`);
    }
    await choose(page, screen, productLabel(page, 'Второй ресурс'));
    await waitFrame(page, 's2');
    await eventually(async () => {
      await expectNoCovering(page, ['frame']);
      const scale = await frameScale(page);
      assert.ok(scale >= screen.minScale, `after the choice, the resource's scale ${scale} ≥ ${screen.minScale}`);
    });

    // The lesson tab, its last resource, the drawing panel over it.
    await openDrawer(page, screen);
    await openLessonTab(page);
    await choose(page, screen, lessonTreeLabel(page, 'Ресурс 120'));
    await waitFrame(page, 'les120res');
    const counter = page.locator('.q-drawer--right div.text-center');
    await eventually(async () => assert.equal(await counter.innerText(), '120 | 120'));
    await paintButton(page).click();
    await eventually(async () => {
      await expectNoCovering(page, ['header', 'frame', 'rightColumn', 'colourPanel', 'knob', 'counter']);
      assert.ok(await frameScale(page) >= screen.minScale * 0.95, 'the colour panel takes little of the resource');
      assert.deepEqual(await uncovered(page.locator('.q-knob')), [], 'nothing over the size knob');
    });
    // The counter keeps the widest text it shows on one line, inside its column.
    const counterFit = await counter.evaluate((label) => {
      const probe = label.cloneNode(true);
      probe.textContent = '999 | 999';
      label.after(probe);
      const r = probe.getBoundingClientRect();
      const column = label.closest('.q-drawer').getBoundingClientRect();
      const lineHeight = parseFloat(getComputedStyle(probe).lineHeight) || parseFloat(getComputedStyle(probe).fontSize) * 1.5;
      probe.remove();
      return { height: r.height, lineHeight, left: r.left, right: r.right, columnLeft: column.left, columnRight: column.right };
    });
    assert.ok(counterFit.height < counterFit.lineHeight * 1.5, `"999 | 999" on one line: ${JSON.stringify(counterFit)}`);
    assert.ok(counterFit.left >= counterFit.columnLeft && counterFit.right <= counterFit.columnRight, `inside the column: ${JSON.stringify(counterFit)}`);
    await shotWhenStill(page, `screen-${name(screen)}-drawing`);

    // The long note: as wide as the free space allows and no wider than 980 px, its
    // lines wrapped, its toolbar in view while typing at its end.
    await openDrawer(page, screen);
    await choose(page, screen, lessonTreeLabel(page, 'Первая заметка'));
    const content = page.locator('.q-editor__content');
    await eventually(async () => assert.ok((await content.innerText()).startsWith(longWord.slice(0, 40))));
    await content.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' ' + 'Дописанноедлинноеслово'.repeat(8));
    await eventually(async () => {
      const boxes = await expectNoCovering(page, ['header', 'rightColumn', 'editor', 'toolbar', 'counter']);
      assert.ok(boxes.editor.width <= 980.5, `at most 980 px wide: ${boxes.editor.width}`);
      assert.ok(boxes.toolbar.top >= boxes.header.bottom - 0.5, 'the toolbar below the header');
      const inner = await content.evaluate((element) => ({ scrollWidth: element.scrollWidth, clientWidth: element.clientWidth }));
      assert.ok(inner.scrollWidth <= inner.clientWidth, `the note's lines wrap: ${JSON.stringify(inner)}`);
      assert.deepEqual(await uncovered(page.locator('.q-editor__toolbars-container')), [], 'nothing over the toolbar');
    });
    if (screen.width >= 1280) {
      const { editor } = await regions(page);
      assert.ok(editor.width >= Math.min(980, screen.width - 560), `the editor takes the free width: ${editor.width}`);
    }
    await shotWhenStill(page, `screen-${name(screen)}-note`);

    // The picture zoomed to either end of the slider scrolls in its own area, its
    // full-screen button in view.
    await openDrawer(page, screen);
    await choose(page, screen, lessonTreeLabel(page, 'Оранжевая картинка'));
    const picture = page.locator('#image_view');
    await eventually(async () => assert.ok(await picture.locator('img').evaluate((img) => img.complete && img.naturalWidth === 640)));
    const pictureButton = picture.locator('.q-btn').filter({ hasText: 'fullscreen' });
    const slider = page.locator('.q-slider');
    for (const [key, width] of [['End', 1200], ['Home', 100]]) {
      await slider.getByRole('slider').focus();
      await page.keyboard.press(key);
      await eventually(async () => {
        assert.equal(Math.round((await picture.boundingBox()).width), width);
        await expectNoCovering(page, ['header', 'rightColumn']);
        const area = await picture.evaluate((element) => {
          const r = element.parentElement.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        });
        const button = await pictureButton.boundingBox();
        const buttonBox = { left: button.x, top: button.y, right: button.x + button.width, bottom: button.y + button.height };
        assert.ok(inside(area, buttonBox), `the button inside the picture's area: ${JSON.stringify([area, buttonBox])}`);
        const { header, rightColumn, drawer } = await regions(page);
        for (const other of [header, rightColumn, drawer].filter(Boolean))
          assert.ok(!overlap(area, other), `the picture's area clear of the page's columns: ${JSON.stringify([area, other])}`);
        assert.deepEqual(await uncovered(pictureButton), [], `the full-screen button in view at ${width} px`);
      });
      if (key === 'End') await shotWhenStill(page, `screen-${name(screen)}-picture-zoomed`);
    }
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await program.stop();
  });
}

test('at a device pixel ratio of 2 the page is laid out as at 1; pictures come from their files\' largest images', async (ctx) => {
  const layouts = [];
  for (const ratio of [1, 2]) {
    const program = await startProgram();
    const screen = { width: 2560, height: 1440, ratio };
    const page = await openPage(ctx, program, screen);
    await waitFrame(page, 's1');
    await waitDrawer(page, 'beside');
    await productLabel(page, 'Введение. Физика и её методы').click();
    await eventually(async () => assert.equal(await page.locator('content > .q-card').count(), 3));
    // Every picture shown: the header's icon and the thumbnails, once loaded.
    const pictures = await eventually(async () => {
      const all = await page.evaluate(() => [...document.querySelectorAll('.q-header img, content .q-card img')].map((img) => ({
        src: img.getAttribute('src'), complete: img.complete, natural: img.naturalWidth, shown: img.getBoundingClientRect().width,
      })));
      assert.ok(all.length === 4 && all.every((p) => p.complete && p.natural > 0), JSON.stringify(all));
      return all;
    });
    // The icon file holds a 256 px image; a thumbnail is 360 px wide.
    for (const p of pictures) {
      const largest = p.src.endsWith('.ico') ? 256 : 360;
      assert.ok(p.natural >= Math.min(largest, p.shown * ratio), `${p.src} from an image of ${p.natural} px for ${p.shown} × ${ratio}`);
    }
    const boxes = await regions(page);
    layouts.push({ ...boxes, cards: await page.locator('content > .q-card').evaluateAll((all) => all.map((c) => c.getBoundingClientRect().toJSON())) });
    await shotWhenStill(page, `screen-2560x1440@${ratio}-cards`);
    await page.context().close();
    await program.stop();
  }
  // Text may take a fraction of a pixel more or less at another ratio.
  const near = (a, b, where) => {
    if (typeof a === 'number') return assert.ok(Math.abs(a - b) < 1, `${where}: ${a} and ${b}`);
    if (a === null || b === null) return assert.equal(a, b, where);
    for (const key of Object.keys(a)) near(a[key], b[key], `${where}.${key}`);
  };
  near(layouts[1], layouts[0], 'at ratio 2 as at 1');
});

await runInBrowser(cleanUp);
