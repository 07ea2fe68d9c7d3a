// How long a move in the product tree takes, from the click on a node to the load
// event of the new resource frame: 100 moves between two pages that answer the state
// capture, 100 between two that never answer, and as the yardstick 100 plain iframe
// loads of the same pages in the same window. Prints median and 95th percentile.
// Not a test: it prints figures and never fails on them.
//
// Usage (after a build, which lays out build/stage):
//   node bench/navigation/navigation.mjs build/stage sample/catalogue.json [MOVES]
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { figures, removeTemporary, startProgram } from '../main_page/bench_program.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const moves = Number(process.argv[4] || 100);

// A page the size of a small resource, with or without an answer to the capture.
const benchPage = (title, answers) => `<!doctype html><html lang="ru"><head><meta charset="utf-8">
<title>${title}</title><link rel="stylesheet" href="../common/resource.css"></head><body>
<div id="m-template-main" class="sheet"><h1>${title}</h1><input type="text" value="${title}"></div>
<script src="../common/resource.js"></script><script>
window.App = { serializer: {
  serialize: ${answers ? "() => JSON.stringify({ text: document.querySelector('input').value })" : '() => new Promise(() => {})'},
  deserialize(text) { document.querySelector('input').value = JSON.parse(text).text; },
} };
Resource.announce('appLoaded');
</script></body></html>`;

const pages = [
  { id: 'a1', label: 'Отвечает 1', file: 'answer-1.html', answers: true },
  { id: 'a2', label: 'Отвечает 2', file: 'answer-2.html', answers: true },
  { id: 's1', label: 'Молчит 1', file: 'silent-1.html', answers: false },
  { id: 's2', label: 'Молчит 2', file: 'silent-2.html', answers: false },
];
const folder = stageVariant(stage, catalogueJson, (fields) => {
  fields.tree.unshift({ id: 'bench', label: 'Замер', url: null, type: 'folder', parent: null,
    children: pages.map((p) => ({ id: p.id, label: p.label, url: `/resources/bench/${p.file}`, type: 'lesson', parent: 'bench' })) });
});
fs.mkdirSync(path.join(folder, 'resources', 'bench'));
for (const p of pages) fs.writeFileSync(path.join(folder, 'resources', 'bench', p.file), benchPage(p.label, p.answers));

const program = await startProgram(folder);
const { url } = program;
const browser = await launchBrowser();

const ms = (value) => `${value.toFixed(1)} ms`;

try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  // Each new resource frame's load, timed from the last click anywhere in the page.
  await page.evaluate(() => {
    window.benchTimes = [];
    document.addEventListener('click', () => { window.benchClick = performance.now(); }, true);
    new MutationObserver((records) => {
      for (const record of records) {
        for (const added of record.addedNodes) {
          if (added.tagName !== 'IFRAME' || added.id !== 'center_iframe') continue;
          added.addEventListener('load', () => window.benchTimes.push(performance.now() - window.benchClick), { once: true });
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  const label = (text) => page.locator('#left_tree .q-tab-panel').first().locator('.q-tree__node-header-content').getByText(text, { exact: true });

  async function timeMoves(first, second) {
    const taken = [];
    for (let i = 0; i <= moves; i++) {
      const target = i % 2 === 0 ? first : second;
      const before = await page.evaluate(() => window.benchTimes.length);
      await label(target.label).click();
      await page.waitForFunction((n) => window.benchTimes.length > n, before);
      await page.waitForFunction((id) => document.getElementById('center_iframe')?.contentDocument?.documentElement.dataset.loaded
        && document.getElementById('center_iframe').src.endsWith('#/' + id), target.id);
      // The first move comes from the folder's cards, which answer nothing.
      if (i > 0) taken.push(await page.evaluate(() => window.benchTimes.at(-1)));
    }
    return taken;
  }

  async function timePlainLoads() {
    const taken = [];
    for (let i = 0; i < moves; i++) {
      const source = `${url.replace(/\/$/, '')}/resources/bench/${pages[i % 2].file}#/${pages[i % 2].id}`;
      taken.push(await page.evaluate(async (src) => {
        const frame = document.createElement('iframe');
        Object.assign(frame, { width: 1280, height: 800, frameBorder: '0' });
        frame.style.cssText = 'position:absolute; left:-3000px; top:0';
        const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
        const started = performance.now();
        frame.src = src;
        document.body.appendChild(frame);
        await loaded;
        const took = performance.now() - started;
        frame.remove();
        return took;
      }, source));
    }
    return taken;
  }

  const plain = figures(await timePlainLoads());
  const answering = figures(await timeMoves(pages[0], pages[1]));
  const silent = figures(await timeMoves(pages[2], pages[3]));
  console.log(`${moves} moves each, Chromium headless, demo product + 4 bench pages`);
  console.log(`plain iframe load           median ${ms(plain.median)}  p95 ${ms(plain.p95)}`);
  console.log(`move, page answers capture  median ${ms(answering.median)}  p95 ${ms(answering.p95)}  ` +
    `(+${ms(answering.median - plain.median)} / +${ms(answering.p95 - plain.p95)} over plain; target < +50 ms)`);
  console.log(`move, page never answers    median ${ms(silent.median)}  p95 ${ms(silent.p95)}  (target < 550 ms)`);
} finally {
  await browser.close();
  await program.stop();
  fs.rmSync(folder, { recursive: true, force: true });
  removeTemporary();
}
