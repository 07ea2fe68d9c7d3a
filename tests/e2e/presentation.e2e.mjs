// Full screen, the drawer toggle, and a picture's full screen and zoom, in the
// installed program (build/stage) with the demo product and a fresh HOME each start.
// The picture comes from the main page's test host, since pictures reach the picture
// view as lesson items.
// Usage: node presentation.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER HOST_PROGRAM
import assert from 'node:assert/strict';
import path from 'node:path';
import { eventually, test } from './harness.mjs';
import { openPage as openProgramPage, programTest, runInBrowser } from './installed_program.mjs';

const { stage, demo, shot, rest, start, cleanUp } = programTest();
const hostProgram = path.resolve(rest[0]);

// The page, every message the server sent it in page.received.
const openPage = (ctx, url) => openProgramPage(ctx, url, {
  watch: (page) => {
    page.received = [];
    page.on('websocket', (socket) => socket.on('framereceived', (frame) => page.received.push(String(frame.payload))));
  },
});

function* allNodes(nodes) {
  for (const n of nodes) {
    yield n;
    yield* allNodes(n.children || []);
  }
}
const label = (id) => [...allNodes(demo.tree)].find((n) => n.id === id).label;
const productTree = (page) => page.locator('#left_tree .q-tab-panel').filter({ has: page.locator('input[placeholder="Фильтр"]') });
const clickNode = (page, id) => productTree(page).locator('.q-tree__node-header-content').getByText(label(id), { exact: true }).click();
const fullScreenButton = (page) => page.locator('.q-drawer--right .q-btn').filter({ hasText: /^fullscreen$/ });
const drawerToggle = (page) => page.locator('.q-page-sticky .q-btn').filter({ hasText: 'more_horiz' });
const floatingColumns = (page) => page.locator('.q-page-sticky').filter({ has: page.locator('.q-btn', { hasText: 'filter_alt' }) });

// What the layout shows, read in one go.
const layout = (page) => page.evaluate(() => {
  const drawer = document.getElementById('left_tree');
  const frame = document.getElementById('center_iframe');
  const body = getComputedStyle(document.body);
  return {
    fullScreen: document.fullscreenElement ? document.fullscreenElement.id || document.fullscreenElement.tagName : '',
    header: document.querySelector('.q-header').getClientRects().length > 0,
    // A closed drawer is slid out to the left, past the window's edge.
    drawer: drawer.getBoundingClientRect().right > 1,
    frameHeight: frame ? Math.round(frame.getBoundingClientRect().height) : 0,
    background: body.backgroundColor,
    gradient: body.backgroundImage.includes('linear-gradient'),
    paddingLeft: body.paddingLeft,
    justify: body.justifyContent,
  };
});

async function waitFrameLoaded(page, id) {
  await eventually(async () => {
    const loaded = await page.evaluate(() => {
      const frame = document.getElementById('center_iframe');
      const root = frame && frame.contentDocument && frame.contentDocument.documentElement;
      return root ? `${root.dataset.node || ''}:${root.dataset.loaded || ''}` : '';
    });
    assert.match(loaded, new RegExp(`^${id}:.+`));
  });
}

test('full screen in and out with the drawer hidden first: the resource colour, the frame scaled again', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r102');
  await waitFrameLoaded(page, 'r102');

  await drawerToggle(page).click();
  await eventually(async () => {
    assert.equal((await layout(page)).drawer, false, 'the drawer slid away');
    assert.equal(await floatingColumns(page).isVisible(), false, 'its tool columns went with it');
  });
  const before = await eventually(async () => {
    const now = await layout(page);
    // The toggle's own re-scaling, half a second later, has widened the frame.
    assert.ok(now.frameHeight > 850, JSON.stringify(now));
    return now;
  });

  // A dark resource page: its template element's colour becomes the page's.
  await page.evaluate(() => {
    const template = document.getElementById('center_iframe').contentDocument.getElementById('m-template-main');
    template.style.backgroundColor = 'rgb(20, 30, 40)';
  });
  await fullScreenButton(page).click();
  const full = await eventually(async () => {
    const now = await layout(page);
    assert.equal(now.fullScreen, 'HTML', 'the whole page is in full screen');
    assert.equal(now.header, false);
    assert.equal(now.drawer, false);
    assert.equal(now.background, 'rgb(20, 30, 40)');
    assert.equal(now.gradient, false);
    assert.equal(now.paddingLeft, '0px');
    assert.equal(now.justify, 'center', 'the column layout stays');
    assert.ok(now.frameHeight > before.frameHeight, `scaled again to the freed height: ${now.frameHeight} > ${before.frameHeight}`);
    return now;
  });
  assert.equal(await drawerToggle(page).isVisible(), false);
  assert.ok(page.consoleLines.some((line) => line === 'backgroundColor rgb(20, 30, 40)'), page.consoleLines.join('\n'));
  await shot(page, 'presentation-full-screen');

  await fullScreenButton(page).click();
  await eventually(async () => {
    const now = await layout(page);
    assert.equal(now.fullScreen, '');
    assert.equal(now.header, true);
    assert.equal(now.drawer, false, 'the drawer the user hid stays hidden');
    assert.equal(now.gradient, true);
    assert.equal(now.paddingLeft, '40px');
    assert.equal(now.frameHeight, before.frameHeight, 'back to the size it had');
  });
  assert.equal(await drawerToggle(page).isVisible(), true);
  assert.equal(await floatingColumns(page).isVisible(), false);
  assert.ok(full.frameHeight > 0);

  await drawerToggle(page).click();
  await eventually(async () => {
    assert.equal((await layout(page)).drawer, true);
    assert.equal(await floatingColumns(page).isVisible(), true);
  });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('full screen over a folder\'s cards: the chrome goes and comes back, the drawer with it', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 't1');
  await eventually(async () => assert.ok(await page.locator('content .q-card').first().isVisible()));
  await fullScreenButton(page).click();
  await eventually(async () => {
    const now = await layout(page);
    assert.equal(now.fullScreen, 'HTML');
    assert.equal(now.header, false);
    assert.equal(now.drawer, false);
    assert.equal(now.gradient, false);
  });
  assert.ok(await page.locator('content .q-card').first().isVisible(), 'the cards stay');
  await fullScreenButton(page).click();
  await eventually(async () => {
    const now = await layout(page);
    assert.equal(now.fullScreen, '');
    assert.equal(now.header, true);
    assert.equal(now.drawer, true);
  });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a picture: its own full screen, the flag after Escape, and the zoom 1200 → 800', async (ctx) => {
  const host = await start(stage, { program: hostProgram, args: [stage] });
  const page = await openPage(ctx, host.url);
  await page.locator('[data-test=show-picture]').click();
  const picture = page.locator('#image_view');
  const width = async () => Math.round((await picture.boundingBox()).width);
  await eventually(async () => {
    assert.ok(await picture.isVisible());
    assert.equal(await width(), 800);
  });
  const slider = page.locator('.q-slider');
  assert.ok(await slider.isVisible(), 'the zoom row shows with the picture');

  const pictureButton = picture.locator('.q-btn').filter({ hasText: 'fullscreen' });
  const fullScreenId = () => page.evaluate(() => (document.fullscreenElement ? document.fullscreenElement.id : ''));
  await pictureButton.click();
  await eventually(async () => assert.equal(await fullScreenId(), 'image_view'));
  // The screenshot once the picture fills the screen and its fading has ended.
  await eventually(async () => {
    assert.equal(await width(), 1600);
    assert.equal(await page.evaluate(() => document.getAnimations().length), 0);
  });
  await shot(page, 'presentation-picture-full-screen');
  // As Escape does: the page leaves full screen and the system is not told.
  await page.evaluate(() => document.exitFullscreen());
  await eventually(async () => assert.equal(await fullScreenId(), ''));
  // The flag was still set: that press only clears it, with the script that leaves.
  const sentBefore = page.received.length;
  await pictureButton.click();
  const sentSince = () => page.received.slice(sentBefore).filter((text) => text.includes('"type":"js"'));
  await eventually(async () => assert.equal(sentSince().length, 1));
  assert.match(sentSince()[0], /exitFullscreen/);
  assert.equal(await fullScreenId(), '');
  await pictureButton.click();
  await eventually(async () => assert.equal(await fullScreenId(), 'image_view'));
  await pictureButton.click();
  await eventually(async () => assert.equal(await fullScreenId(), ''));

  await slider.getByRole('slider').focus();
  await page.keyboard.press('End');
  await eventually(async () => assert.equal(await width(), 1200));
  for (let i = 0; i < 40; ++i) await page.keyboard.press('PageDown');
  await eventually(async () => assert.equal(await width(), 800));
  assert.deepEqual(page.problems, []);
  await page.close();
});

await runInBrowser(cleanUp);
