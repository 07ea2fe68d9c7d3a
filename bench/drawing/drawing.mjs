// What a stroke costs the page, and that it costs the server nothing: a drag of 1,000
// pointer moves over the drawing canvas of the installed program, shown scaled.
//   in the page: 1,000 moves dispatched to the canvas in one go, timed with
//     performance.now, with the pen installed, on a copy of the canvas without any
//     handlers (the yardstick), and with the pen after 50 changes of its width (each
//     installs a new script, which must replace the last, not pile up); the cases
//     take turns round by round, in alternating order;
//   through the browser's input: 1,000 real mouse moves with the button down, counting
//     the WebSocket frames the page sends meanwhile (the aim is none).
// Not a test: it prints figures and ratios and never fails on them.
//
// Usage (after a build, which lays out build/stage):
//   node bench/drawing/drawing.mjs build/stage sample/catalogue.json [MOVES] [ROUNDS] [REAL_ROUNDS]
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { programRunner } from '../../tests/e2e/installed_program.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const moves = Number(process.argv[4] || 1000);
const rounds = Number(process.argv[5] || 7);
const realRounds = Number(process.argv[6] || 2);

const { start, cleanUp } = programRunner(stage, catalogueJson);
const program = await start(stage);
const browser = await launchBrowser();

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const micro = (ms) => (ms * 1000).toFixed(2).padStart(8) + ' µs';

try {
  const page = await browser.newPage({ viewport: { width: 1100, height: 720 } });
  let framesSent = 0;
  page.on('websocket', (socket) => socket.on('framesent', () => framesSent++));
  await page.goto(program.url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  // In a window this narrow the drawer lies over the page, closed until the toggle opens it.
  await page.locator('.q-page-sticky .q-btn').filter({ hasText: 'more_horiz' }).click();
  await page.locator('#left_tree .q-tree__node-header-content').getByText('Что изучает физика', { exact: true }).click();
  await page.waitForFunction(() => document.getElementById('center_iframe')?.getAttribute('src')?.endsWith('#/r101'));
  await page.locator('.q-drawer--right .q-btn').filter({ hasText: 'brush' }).click();
  await page.waitForFunction(() => document.getElementById('canvas').getClientRects().length > 0);
  const scale = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width / 1280);

  // A zigzag of moves over the canvas between a press and a release; ms per move.
  const dispatchedDrag = () => page.evaluate((count) => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const at = (i) => ({
      clientX: box.left + box.width * (0.1 + (0.8 * (i % 200)) / 200),
      clientY: box.top + box.height * (0.2 + 0.6 * ((Math.floor(i / 200) % 5) / 5) + 0.05 * Math.sin(i / 7)),
    });
    canvas.dispatchEvent(new MouseEvent('mousedown', { ...at(0), button: 0, buttons: 1, bubbles: true }));
    const started = performance.now();
    for (let i = 1; i <= count; i++) canvas.dispatchEvent(new MouseEvent('mousemove', { ...at(i), buttons: 1, bubbles: true }));
    const took = performance.now() - started;
    canvas.dispatchEvent(new MouseEvent('mouseup', { ...at(count), button: 0, bubbles: true }));
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
    return took / count;
  }, moves);
  // The yardstick: a copy of the canvas with no handlers at all, put in its place.
  const useCanvas = (bare) => page.evaluate((wantBare) => {
    const shown = document.getElementById('canvas');
    if (wantBare && !window.benchPenCanvas) {
      window.benchPenCanvas = shown;
      shown.replaceWith(shown.cloneNode(false));
    } else if (!wantBare && window.benchPenCanvas) {
      shown.replaceWith(window.benchPenCanvas);
      window.benchPenCanvas = null;
    }
  }, bare);
  // Rounds of one drag per case, the order turned round each round, so neither case
  // always runs first (on a cold page) or last; ratios are taken within a round.
  // The warm-up drags are not counted; the real input's are long enough without.
  const alternating = async (count, cases, drag, warmUp = true) => {
    const results = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
    let order = Object.keys(cases);
    if (warmUp) for (const name of order) { await useCanvas(cases[name]); await drag(); }
    for (let round = 0; round < count; round++) {
      for (const name of order) {
        await useCanvas(cases[name]);
        results[name].push(await drag());
      }
      order = [...order].reverse();
    }
    await useCanvas(false);
    return results;
  };
  const ratios = (over, under) => over.map((value, i) => value / under[i]);
  const perRound = (values) => values.map((value) => value.toFixed(2)).join(' ');

  // Real input: the same kind of drag through the browser, frames counted.
  const realDrag = async () => {
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    const at = (i) => [box.left + box.width * (0.1 + (0.8 * (i % 200)) / 200),
      box.top + box.height * (0.2 + 0.6 * ((Math.floor(i / 200) % 5) / 5))];
    await page.mouse.move(...at(0));
    await page.mouse.down();
    const before = framesSent;
    const started = performance.now();
    for (let i = 1; i <= moves; i++) await page.mouse.move(...at(i));
    const took = performance.now() - started;
    const frames = framesSent - before;
    await page.mouse.up();
    const inked = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0) count++;
      canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
      return count;
    });
    return { perMove: took / moves, frames, inked };
  };

  const first = await alternating(rounds, { pen: false, bare: true }, dispatchedDrag);

  // 50 changes of the width through the knob, each a new script.
  await page.locator('.q-knob').focus();
  for (let i = 0; i < 50; i++) await page.keyboard.press(i % 2 === 0 ? 'ArrowUp' : 'ArrowDown');
  await page.waitForFunction(() => window.kestrovaDrawing && window.kestrovaDrawing.settings.width === 5);
  const changed = await alternating(rounds, { pen: false, bare: true }, dispatchedDrag);

  const real = await alternating(realRounds, { pen: false, bare: true }, realDrag, false);
  const realPerMove = (name) => median(real[name].map((drag) => drag.perMove));
  const realFrames = (name) => real[name].map((drag) => drag.frames).join(', ');
  const realInked = (name) => real[name].map((drag) => drag.inked).join(', ');

  const firstRatios = ratios(first.pen, first.bare);
  const changedRatios = ratios(changed.pen, changed.bare);
  console.log(`drag of ${moves} moves over the canvas shown at scale ${scale.toFixed(3)}; ` +
    `${rounds} rounds of one drag per case, in alternating order, medians`);
  console.log('in the page (dispatched events), time per move:');
  console.log(`  pen installed                ${micro(median(first.pen))}`);
  console.log(`  no drawing script            ${micro(median(first.bare))}`);
  console.log(`  ratio pen / no script        ${median(firstRatios).toFixed(2)}   per round: ${perRound(firstRatios)}`);
  console.log(`  pen after 50 width changes   ${micro(median(changed.pen))}   ratio to the first pen ${(median(changed.pen) / median(first.pen)).toFixed(2)}`);
  console.log(`  no drawing script            ${micro(median(changed.bare))}`);
  console.log(`  ratio pen / no script        ${median(changedRatios).toFixed(2)}   per round: ${perRound(changedRatios)}`);
  console.log(`through the browser input (page.mouse.move, round trip included), ${realRounds} rounds, time per move:`);
  console.log(`  pen installed                ${micro(realPerMove('pen'))}   WebSocket frames sent: ${realFrames('pen')}; pixels inked: ${realInked('pen')}`);
  console.log(`  no drawing script            ${micro(realPerMove('bare'))}   WebSocket frames sent: ${realFrames('bare')}; pixels inked: ${realInked('bare')}`);
  console.log(`  ratio pen / no script        ${median(ratios(real.pen.map((d) => d.perMove), real.bare.map((d) => d.perMove))).toFixed(2)}`);
} finally {
  await browser.close();
  await cleanUp();
}
