// The scale at which the resource frame shows a 1280 × 800 page on the screens
// classrooms have: a projector at 1024 × 768, a laptop at 1280 × 800 and 1366 × 768,
// a board at 1920 × 1080, and 2560 × 1440 at a device pixel ratio of 2. For each, the
// scale after a resource is chosen from the drawer (opened first where the page
// starts without it) and the scale with the drawer then out of the way (hidden by
// the toggle where it stood beside the frame). Not a test: it prints figures.
//
// Usage (after a build, which lays out build/stage):
//   node bench/screens/resource_scale.mjs build/stage sample/catalogue.json
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { programRunner } from '../../tests/e2e/installed_program.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const screens = [
  { width: 1024, height: 768, ratio: 1 },
  { width: 1280, height: 800, ratio: 1 },
  { width: 1366, height: 768, ratio: 1 },
  { width: 1920, height: 1080, ratio: 1 },
  { width: 2560, height: 1440, ratio: 2 },
];

const { start, cleanUp } = programRunner(stage, catalogueJson);
const program = await start(stage);
const browser = await launchBrowser();

// Where the drawer is: "beside" the frame, "over" it (with its backdrop), or "away".
const drawerPlace = (page) => page.evaluate(() => {
  // The element id is on the drawer's content.
  const drawer = document.getElementById('left_tree').closest('.q-drawer');
  if (drawer.getBoundingClientRect().right < 2) return 'away';
  return drawer.classList.contains('q-drawer--mobile') ? 'over' : 'beside';
});
const frameScale = (page) => page.evaluate(() => {
  const frame = document.getElementById('center_iframe');
  return frame ? frame.getBoundingClientRect().width / 1280 : 0;
});

// The scale once it has held for half a second: the page scales again some time
// after the drawer moves.
async function settledScale(page) {
  let last = -1;
  let steady = 0;
  for (let tries = 0; tries < 100 && steady < 5; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const now = await frameScale(page);
    steady = now === last ? steady + 1 : 0;
    last = now;
  }
  return last;
}

async function waitPlace(page, wanted) {
  for (let tries = 0; tries < 100; tries++) {
    if (wanted.includes(await drawerPlace(page))) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`the drawer did not get to ${wanted}`);
}

const toggle = (page) => page.locator('.q-page-sticky .q-btn').filter({ hasText: 'more_horiz' }).click();
const treeLabel = (page, label) => page.locator('#left_tree .q-tree__node-header-content').getByText(label, { exact: true });

try {
  console.log('screen              drawer   scale after choosing   drawer then   scale');
  for (const screen of screens) {
    const context = await browser.newContext({ viewport: { width: screen.width, height: screen.height }, deviceScaleFactor: screen.ratio });
    const page = await context.newPage();
    await page.goto(program.url);
    await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
    await new Promise((resolve) => setTimeout(resolve, 300));
    for (let presses = 0; presses < 2 && await drawerPlace(page) === 'away'; presses++) {
      await toggle(page);
      await waitPlace(page, ['beside', 'over']).catch(() => {});
    }
    const place = await drawerPlace(page);
    // The topic first: its card grid, and the tree opens it.
    await treeLabel(page, 'Введение. Физика и её методы').click();
    await treeLabel(page, 'Что изучает физика').click();
    await page.waitForFunction(() => document.getElementById('center_iframe')?.getAttribute('src')?.endsWith('#/r101'));
    const chosen = await settledScale(page);
    const placeAfter = await drawerPlace(page);
    // A second press where the first one only brought the program's flag in step
    // with a drawer that the page build had shown.
    for (let presses = 0; presses < 2 && await drawerPlace(page) === 'beside'; presses++) {
      await toggle(page);
      await waitPlace(page, ['away']).catch(() => {});
    }
    const away = await settledScale(page);
    const name = `${screen.width} × ${screen.height}${screen.ratio !== 1 ? ` @${screen.ratio}` : ''}`;
    console.log(`${name.padEnd(20)}${place.padEnd(9)}${chosen.toFixed(3).padStart(6)} (drawer ${placeAfter})`.padEnd(52) +
      `${'away'.padEnd(14)}${away.toFixed(3)}`);
    await context.close();
  }
} finally {
  await browser.close();
  await cleanUp();
}
