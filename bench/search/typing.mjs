// How long a keystroke in the product tab's search field takes to show its hits in
// the browser: from the key's input event in the page to the hits of the new text in the
// page's document, and to the next frame after it. Words are typed letter by letter,
// each letter once the hits of the one before are shown, on the demo product and on a
// generated product of about 20,000 pages of Russian text (a few KB each, indexed by
// the makers' tool first). Then the program's memory (VmRSS, VmHWM) after the same
// typing on the generated product with its index, against the same product whose pages
// are missing, so that its index holds nothing.
// Not a test: it prints figures and never fails on them.
//
// Usage (after a build, which lays out build/stage):
//   node bench/search/typing.mjs build/stage sample/catalogue.json [WORDS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../../tests/e2e/harness.mjs';
import { stageVariant } from '../../tests/e2e/stage_variant.mjs';
import { figures, generatedTree, keepForRemoval, removeTemporary, startProgram } from '../main_page/bench_program.mjs';

const [stage, catalogueJson] = process.argv.slice(2, 4).map((arg) => path.resolve(arg));
const wordCount = Number(process.argv[4] || 60);

const vocabulary = ['тело', 'скорость', 'движение', 'сила', 'масса', 'плотность', 'давление', 'жидкость', 'молекула',
  'вещество', 'энергия', 'работа', 'мощность', 'рычаг', 'трение', 'равнодействующая', 'направление', 'измерение',
  'прибор', 'шкала', 'деление', 'наблюдение', 'физика', 'природа', 'явление', 'закон', 'архимед', 'плавание',
  'атмосфера', 'барометр', 'манометр', 'поршень', 'сосуд', 'равновесие', 'механизм', 'температура', 'диффузия',
  'кристалл', 'состояние', 'взаимодействие', 'притяжение'];
const endings = ['', 'а', 'у', 'ом', 'е', 'ы', 'ов', 'ами', 'ах', 'и'];
const demoWords = ['физика', 'скорость', 'деления', 'давление', 'молекулы', 'кристалл', 'трение', 'плотность',
  'паскаль', 'природа', 'равномерное', 'вещество'];

// A fixed sequence, so every run types the same.
function* numbers(seed) {
  let state = seed;
  for (;;) {
    state = (state * 1103515245 + 12345) % 2147483648;
    yield state;
  }
}

function generatedProduct(withPages) {
  const tree = generatedTree();
  const folder = keepForRemoval(stageVariant(stage, catalogueJson, (fields) => { fields.tree = tree; }));
  fs.rmSync(path.join(folder, '_internal', 'search'), { recursive: true, force: true });
  if (!withPages) return folder;
  const pages = path.join(folder, 'resources', 'generated');
  fs.mkdirSync(pages, { recursive: true });
  const random = numbers(7);
  const word = () => vocabulary[random.next().value % vocabulary.length] + endings[random.next().value % endings.length];
  const stack = [...tree];
  while (stack.length > 0) {
    const node = stack.pop();
    if (node.children) stack.push(...node.children);
    if (!node.url) continue;
    let body = '';
    while (body.length < 3000) {
      body += '<p>' + Array.from({ length: 6 + (random.next().value % 10) }, word).join(' ') + '.</p>\n';
    }
    fs.writeFileSync(path.join(folder, node.url),
      `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>${node.label}</title></head>` +
      `<body><h1>${node.label}</h1>${body}</body></html>`);
  }
  const started = Date.now();
  execFileSync(path.join(folder, 'kestrova-catalogue'), ['index', folder], { stdio: 'ignore' });
  console.log(`generated product: index made by the tool in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  return folder;
}

const ms = (value) => `${value.toFixed(1)} ms`;
const p99 = (times) => [...times].sort((a, b) => a - b)[Math.min(times.length - 1, Math.ceil(0.99 * times.length) - 1)];

function memory(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]) / 1024;
  return { rss: field('VmRSS'), peak: field('VmHWM') };
}

// Opens the page and the field, types the words, and gives the times taken.
async function typeWords(browser, program, words) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(program.url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await page.locator('.q-page-sticky .q-btn').filter({ hasText: /^search$/ }).click();
  const field = page.locator('input[placeholder="Поиск"]');
  await field.waitFor();
  // The index may still be opening: wait until a query is answered.
  await field.fill(words[0]);
  await page.waitForFunction((text) => document.querySelector('.search-results')?.dataset.query === text, words[0], { timeout: 600000 });
  await field.fill('');
  await field.focus();
  await page.evaluate(() => {
    window.benchKeys = [];
    window.benchShown = [];
    window.benchMessages = [];
    // Timed before the client's own handler, which renders the update at once.
    const socket = window.pageClient.socket;
    const handle = socket.onmessage;
    socket.onmessage = (event) => { window.benchMessages.push(performance.now()); handle.call(socket, event); };
    // A letter that is not on the driver's keyboard arrives as its input event alone,
    // without a keydown: the input is when the field's text changes.
    document.addEventListener('input', () => { window.benchKeys.push(performance.now()); }, true);
    new MutationObserver(() => {
      const shown = document.querySelector('.search-results');
      if (!shown || !shown.dataset.query) return;
      const at = performance.now();
      const text = shown.dataset.query;
      requestAnimationFrame(() => setTimeout(() => window.benchShown.push({ text, at, painted: performance.now() })));
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['data-query'] });
  });
  const inDocument = [];
  const painted = [];
  const rendering = [];
  let hits = 0;
  for (const word of words) {
    for (let length = 1; length <= word.length; length++) {
      const text = word.slice(0, length);
      const shownBefore = await page.evaluate(() => window.benchShown.length);
      await page.keyboard.type(word[length - 1]);
      await page.waitForFunction(({ wanted, before }) => window.benchShown.slice(before).some((one) => one.text === wanted),
        { wanted: text, before: shownBefore });
      const { key, shown, message } = await page.evaluate((wanted) => {
        const one = window.benchShown.filter((each) => each.text === wanted).at(-1);
        return { key: window.benchKeys.at(-1), shown: one, message: window.benchMessages.filter((at) => at <= one.at).at(-1) };
      }, text);
      inDocument.push(shown.at - key);
      painted.push(shown.painted - key);
      rendering.push(shown.at - message);
    }
    hits += await page.locator('.search-results .q-item:visible').count();
    await field.fill('');
  }
  await page.close();
  return { inDocument, painted, rendering, hits };
}

function report(name, words, result) {
  const shown = figures(result.inDocument);
  const frame = figures(result.painted);
  console.log(`${name}: ${words.length} words, ${result.inDocument.length} keystrokes, ${(result.hits / words.length).toFixed(1)} rows per word at its end`);
  console.log(`  keystroke → hits in the document  median ${ms(shown.median)}  p95 ${ms(shown.p95)}  p99 ${ms(p99(result.inDocument))}  max ${ms(Math.max(...result.inDocument))}`);
  const rendering = figures(result.rendering);
  console.log(`  of which the answer's message → hits in the document  median ${ms(rendering.median)}  p95 ${ms(rendering.p95)}  p99 ${ms(p99(result.rendering))}`);
  console.log(`  keystroke → the frame after them  median ${ms(frame.median)}  p95 ${ms(frame.p95)}  p99 ${ms(p99(result.painted))}  (goal p99 < 50 ms)`);
}

const browser = await launchBrowser();
try {
  const demo = await startProgram(stage);
  const demoTyped = Array.from({ length: wordCount }, (_, at) => demoWords[at % demoWords.length]);
  report('demo product', demoTyped, await typeWords(browser, demo, demoTyped));
  await demo.stop();

  const random = numbers(11);
  const typed = Array.from({ length: wordCount }, () => vocabulary[random.next().value % vocabulary.length]);
  const indexed = await startProgram(generatedProduct(true));
  report('generated product (19,800 pages)', typed, await typeWords(browser, indexed, typed));
  const withIndex = memory(indexed.pid);
  await indexed.stop();

  const empty = await startProgram(generatedProduct(false));
  await typeWords(browser, empty, typed);
  const withoutIndex = memory(empty.pid);
  await empty.stop();
  console.log(`memory after the typing, generated product: with its index VmRSS ${withIndex.rss.toFixed(1)} MiB (peak ${withIndex.peak.toFixed(1)}), ` +
    `its pages missing and the index empty VmRSS ${withoutIndex.rss.toFixed(1)} MiB (peak ${withoutIndex.peak.toFixed(1)}); ` +
    `difference ${(withIndex.rss - withoutIndex.rss).toFixed(1)} MiB`);
} finally {
  await browser.close();
  removeTemporary();
}
