// What a kept drawing costs when its resource is shown, and that the pen over it costs
// the server nothing: a resource of the installed program with a pinned drawing of
// 5,000 strokes in four colours, pinned through the page's own button.
//   shown: the resource left for its neighbour and chosen again, round by round; the
//     time from the new frame's load event to the kept drawing drawn under the sheet
//     (negative: drawn before the frame had loaded), and from the click to it (the goal
//     is the first within 50 ms);
//   the file: its size on disk;
//   the pen over it: real mouse moves with the button down, counting the WebSocket
//     frames the page sends meanwhile (the goal is none).
// Not a test: it prints figures and never fails on them.
//
// Usage (after a build, which lays out build/stage):
//   node bench/drawing/kept_drawing.mjs build/stage sample/catalogue.json [STROKES] [ROUNDS] [MOVES]
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { programRunner } from '../../tests/e2e/installed_program.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const strokes = Number(process.argv[4] || 5000);
const rounds = Number(process.argv[5] || 15);
const moves = Number(process.argv[6] || 500);
const shortName = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields.short_name;

const { start, cleanUp } = programRunner(stage, catalogueJson);
const program = await start(stage);
const browser = await launchBrowser();

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => {
  const s = sorted(values);
  const middle = Math.floor(s.length / 2);
  return s.length % 2 ? s[middle] : (s[middle - 1] + s[middle]) / 2;
};
const ms = (value) => value.toFixed(1).padStart(7) + ' ms';
const treeLabel = (page, label) => page.locator('#left_tree .q-tree__node-header-content').getByText(label, { exact: true });
const frameOf = (page, id) => page.waitForFunction((node) => document.getElementById('center_iframe')?.getAttribute('src')?.endsWith('#/' + node), id);

try {
  // Wide enough for the drawer beside the page: the tree stays at hand.
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  let framesSent = 0;
  page.on('websocket', (socket) => socket.on('framesent', () => framesSent++));
  await page.goto(program.url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await treeLabel(page, 'Что изучает физика').click();
  await frameOf(page, 'r101');
  await page.locator('.q-drawer--right .q-btn').filter({ hasText: 'brush' }).click();
  await page.waitForFunction(() => document.getElementById('canvas').getClientRects().length > 0);

  // The strokes, through the pen's own handlers, a quarter in each colour of the panel's
  // dots: each stroke 12 moves long, somewhere on the canvas.
  const panelDot = (colour) => page.locator('.q-page-sticky .q-btn.text-' + colour).filter({ hasText: /^circle$/ });
  const colours = ['black', 'red', 'green', 'blue'];
  for (const [index, colour] of colours.entries()) {
    await panelDot(colour).click();
    await page.waitForFunction((c) => window.kestrovaDrawing?.settings.color === c, colour);
    await page.evaluate(([count, first]) => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      let seed = 7 + first;
      const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
      for (let s = first; s < first + count; s++) {
        const x0 = random();
        const y0 = random();
        const at = (i) => ({
          clientX: box.left + box.width * Math.min(0.99, x0 + 0.004 * i),
          clientY: box.top + box.height * Math.min(0.99, y0 + 0.01 * Math.sin(i + s)),
        });
        canvas.dispatchEvent(new MouseEvent('mousedown', { ...at(0), button: 0, buttons: 1, bubbles: true }));
        for (let i = 1; i <= 12; i++) canvas.dispatchEvent(new MouseEvent('mousemove', { ...at(i), buttons: 1, bubbles: true }));
        canvas.dispatchEvent(new MouseEvent('mouseup', { ...at(12), button: 0, bubbles: true }));
      }
    }, [Math.round(strokes / colours.length), index * Math.round(strokes / colours.length)]);
  }
  await page.locator('.q-page-sticky .q-btn').filter({ hasText: /^push_pin$/ }).click();
  await page.locator('.q-notification').filter({ hasText: 'Рисунок закреплён за ресурсом' }).waitFor();
  const file = path.join(program.home, 'kestrova', shortName, 'drawings', Buffer.from('r101').toString('hex') + '.png');
  const bytes = fs.statSync(file).size;

  // Each round: away to the neighbour, then back, the page noting the frame's load and
  // the kept drawing's arrival.
  const afterLoad = [];
  const afterClick = [];
  for (let round = 0; round < rounds; round++) {
    await treeLabel(page, 'Измерение физических величин').click();
    await frameOf(page, 'r102');
    await page.waitForFunction(() => !document.getElementById('pinned_drawing').dataset.shown);
    await page.evaluate(() => {
      const marks = { loaded: null, shown: null, clicked: performance.now() };
      window.keptDrawingMarks = marks;
      document.addEventListener('load', (event) => {
        if (event.target.id === 'center_iframe' && event.target.getAttribute('src').endsWith('#/r101') && marks.loaded === null)
          marks.loaded = performance.now();
      }, true);
      new MutationObserver((changes, watch) => {
        if (document.getElementById('pinned_drawing').dataset.shown && marks.shown === null) {
          marks.shown = performance.now();
          watch.disconnect();
        }
      }).observe(document.getElementById('pinned_drawing'), { attributes: true, attributeFilter: ['data-shown'] });
    });
    await page.evaluate(() => { window.keptDrawingMarks.clicked = performance.now(); });
    await treeLabel(page, 'Что изучает физика').click();
    await page.waitForFunction(() => window.keptDrawingMarks.loaded !== null && window.keptDrawingMarks.shown !== null);
    const marks = await page.evaluate(() => window.keptDrawingMarks);
    afterLoad.push(marks.shown - marks.loaded);
    afterClick.push(marks.shown - marks.clicked);
  }

  // Real moves with the button down over the kept drawing.
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const sentBefore = framesSent;
  await page.mouse.move(box.x + box.width * 0.1, box.y + box.height * 0.5);
  await page.mouse.down();
  for (let i = 1; i <= moves; i++)
    await page.mouse.move(box.x + box.width * (0.1 + (0.8 * i) / moves), box.y + box.height * (0.5 + 0.2 * Math.sin(i / 9)));
  await page.mouse.up();
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
  const frames = framesSent - sentBefore;

  console.log(`kept drawing of ${strokes} strokes (12 moves each, 4 colours) on a resource, ${rounds} rounds`);
  console.log(`  file on disk                          ${(bytes / 1024).toFixed(0)} KiB`);
  console.log(`  shown after the frame's load, median  ${ms(median(afterLoad))}   max ${ms(Math.max(...afterLoad))}   (goal: within 50 ms; negative: before the load)`);
  console.log(`  shown after the click, median         ${ms(median(afterClick))}   max ${ms(Math.max(...afterClick))}`);
  console.log(`  per round after the load: ${afterLoad.map((value) => value.toFixed(1)).join(', ')}`);
  console.log(`the pen over it: ${moves} real mouse moves, WebSocket frames sent: ${frames} (${(frames / moves).toFixed(3)} per move)`);
} finally {
  await browser.close();
  await cleanUp();
}
