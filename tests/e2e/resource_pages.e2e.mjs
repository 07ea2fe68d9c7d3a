// The demo product's resource pages in a real browser, each inside a 1280 × 800
// frame of a host page as the program shows them: the load message, the template
// element, the layout, the state given away, cleaned as the program cleans it and
// given back after a reload, garbage refused, and screenshots to look at.
// Usage: node resource_pages.e2e.mjs SAMPLE_FOLDER SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { eventually, launchBrowser, run, test } from './harness.mjs';

const [sampleFolder, screenshotFolder] = process.argv.slice(2).map((arg) => path.resolve(arg));
const resourcesFolder = path.join(sampleFolder, 'resources');
fs.mkdirSync(screenshotFolder, { recursive: true });
// Slides glide in: the picture is taken with the glide finished.
const shot = (page, name) => page.screenshot({ path: path.join(screenshotFolder, name + '.png'), animations: 'disabled' });
const catalogue = JSON.parse(fs.readFileSync(path.join(sampleFolder, 'catalogue.json'), 'utf8'))[0].fields;
const missingOnPurpose = '/resources/forces/friction.html';

function resourceNodes(nodes, out = []) {
  for (const node of nodes) {
    if (node.url) out.push(node);
    if (node.children) resourceNodes(node.children, out);
  }
  return out;
}
const nodes = resourceNodes(catalogue.tree);

// ---------------------------------------------------------------- the server

const types = { '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.svg': 'image/svg+xml', '.jpg': 'image/jpeg', '.png': 'image/png' };

// The host stands for the program's main page: the frame "center_iframe" at
// 1280 × 800 and a record of every message the frame posts.
const hostPage = `<!DOCTYPE html><html lang="ru"><head><meta charset="utf-8"><title>Окно</title>
<style>html,body{margin:0;width:1280px;height:800px;overflow:hidden;background:#fff}
iframe{border:0;width:1280px;height:800px;display:block}</style></head>
<body><iframe id="center_iframe"></iframe>
<script>window.received = []; addEventListener('message', (e) => window.received.push(e.data));</script></body></html>`;

function serve() {
  const server = http.createServer((request, response) => {
    const { pathname } = new URL(request.url, 'http://localhost');
    if (pathname === '/favicon.ico') {
      response.writeHead(204);
      response.end();
      return;
    }
    if (pathname === '/') {
      response.writeHead(200, { 'content-type': types['.html'] });
      response.end(hostPage);
      return;
    }
    const file = path.join(resourcesFolder, decodeURIComponent(pathname.replace(/^\/resources\//, '/')));
    const inside = pathname.startsWith('/resources/') && file.startsWith(resourcesFolder + path.sep);
    if (!inside || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'content-type': types['.html'] });
      response.end('<!DOCTYPE html><html lang="ru"><body><h1>Страница не найдена</h1></body></html>');
      return;
    }
    response.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ------------------------------------------------------- what the program does

// The capture's cleaning: backslashes doubled, single quotes escaped, every run
// of white space (Unicode's included) one blank.
function clean(text) {
  return text.replace(/\\/g, '\\\\').replace(/'/g, "\\'").replace(/[\s\u0085]+/g, ' ');
}

// The restore script as the program installs it: one listener, used up by the
// first message, written with the state between single quotes.
function restoreScript(cleaned) {
  return `(() => {
    const listener = (event) => {
      window.removeEventListener('message', listener);
      if (event.data === 'appLoaded' || event.data === 'resourcesLoaded') {
        console.log(event.data);
        const frame = document.getElementById('center_iframe');
        window.restoreResult = frame.contentWindow.App.serializer.deserialize('${cleaned}');
      }
    };
    window.addEventListener('message', listener);
  })()`;
}

// ------------------------------------------------------------- page helpers

async function openHost(ctx) {
  const page = await ctx.browser.newPage({ viewport: { width: 1280, height: 800 } });
  const problems = [];
  const foreign = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // A failed load is told with its address by the response record.
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) problems.push(message.text());
  });
  page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`); });
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(ctx.base) && !url.startsWith('data:') && !url.startsWith('blob:') && url !== 'about:blank') foreign.push(url);
  });
  // Errors inside the frame reach the host's record too.
  await page.addInitScript(() => {
    window.addEventListener('error', (event) => {
      try { window.top.postMessage({ pageError: String(event.message) }, '*'); } catch (ignored) { /* nothing to tell */ }
    });
  });
  await page.goto(ctx.base + '/');
  return { page, problems, foreign };
}

// Loads a resource into the frame and waits for its load message; with a state
// text, the restore listener is installed first, as the program does.
async function load(host, url, id, state) {
  const { page } = host;
  await page.evaluate(() => { window.received = []; window.restoreResult = undefined; });
  if (state !== undefined) await page.evaluate(restoreScript(clean(state)));
  // A new frame each time, as the program empties the central frame before a load.
  await page.evaluate(({ url, id }) => {
    const old = document.getElementById('center_iframe');
    const frame = document.createElement('iframe');
    frame.id = 'center_iframe';
    frame.src = url + (id === null ? '' : '#/' + id);
    old.replaceWith(frame);
  }, { url, id });
  const word = await eventually(async () => {
    const received = await page.evaluate(() => window.received.filter((m) => typeof m === 'string'));
    assert.ok(received.length > 0, 'no load message from ' + url);
    return received;
  }, 15000);
  if (state !== undefined) {
    await eventually(async () => assert.notEqual(await page.evaluate(() => window.restoreResult), undefined, 'restore not run'));
  }
  const frame = await (await page.$('#center_iframe')).contentFrame();
  await frame.waitForLoadState('load');
  return { frame, words: word };
}

async function pageErrors(host) {
  const fromFrames = await host.page.evaluate(() => window.received.filter((m) => m && m.pageError).map((m) => m.pageError));
  return [...host.problems, ...fromFrames];
}

// What the screen shows: the markup, control values, scroll positions and, for
// models that draw the same picture for the same state, the canvas pixels.
function snapshot(frame, withCanvas) {
  return frame.evaluate((canvasToo) => {
    const root = document.getElementById('m-template-main');
    const controls = Array.from(root.querySelectorAll('input, select, textarea'))
      .map((e) => (e.type === 'radio' || e.type === 'checkbox' ? e.checked : e.value));
    const scrolls = Array.from(root.querySelectorAll('*'))
      .filter((e) => (e.scrollTop || e.scrollLeft) && !/^(INPUT|TEXTAREA)$/.test(e.tagName)).map((e) => [e.tagName, e.scrollTop, e.scrollLeft]);
    const canvases = canvasToo ? Array.from(root.querySelectorAll('canvas')).map((c) => c.toDataURL()) : [];
    // Typing through the driver leaves empty style attributes behind, and a class
    // toggled off leaves an empty class attribute: neither shows on screen.
    return { markup: root.outerHTML.replace(/ (style|class)=""/g, ''), text: root.innerText, controls, scrolls, canvases };
  }, withCanvas);
}

// The sheet is 1280 × 800 at the corner; nothing visible is cut off by a box that
// does not scroll; the text is Russian.
async function checkLayout(frame, label) {
  const report = await frame.evaluate(() => {
    const root = document.getElementById('m-template-main');
    const box = root.getBoundingClientRect();
    const cut = [];
    const clipOf = (element) => {
      for (let parent = element.parentElement; parent; parent = parent.parentElement) {
        if (parent === root) return parent;
        const style = getComputedStyle(parent);
        if (style.overflowX !== 'visible' || style.overflowY !== 'visible') return parent;
      }
      return root;
    };
    for (const element of root.querySelectorAll('*')) {
      const rect = element.getBoundingClientRect();
      if (rect.width === 0 || rect.height === 0 || getComputedStyle(element).visibility === 'hidden') continue;
      const clip = clipOf(element);
      const clipStyle = getComputedStyle(clip);
      if (clip !== root && /auto|scroll/.test(clipStyle.overflowX + clipStyle.overflowY)) continue;
      const c = clip.getBoundingClientRect();
      const slack = 1.5;
      if (rect.left < c.left - slack || rect.top < c.top - slack || rect.right > c.right + slack || rect.bottom > c.bottom + slack) {
        const name = element.tagName.toLowerCase() + (element.id ? '#' + element.id : '') +
          (element.getAttribute('class') ? '.' + element.getAttribute('class').split(' ')[0] : '');
        cut.push(`${name} "${(element.textContent || '').trim().slice(0, 40)}" ${Math.round(rect.left)},${Math.round(rect.top)}–` +
          `${Math.round(rect.right)},${Math.round(rect.bottom)} in ${clip.tagName.toLowerCase()}`);
      }
    }
    const body = getComputedStyle(document.body);
    return {
      box: [box.left, box.top, box.width, box.height],
      margin: body.margin,
      scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
      background: getComputedStyle(root).backgroundColor,
      cut: cut.slice(0, 10),
      text: root.innerText,
      lang: document.documentElement.lang,
      title: document.title,
    };
  });
  assert.deepEqual(report.box, [0, 0, 1280, 800], `${label}: the sheet's box`);
  assert.equal(report.margin, '0px', `${label}: body margin`);
  assert.ok(report.scroll[0] <= 1280 && report.scroll[1] <= 800, `${label}: the document overflows ${report.scroll}`);
  assert.match(report.background, /^rgb\(/, `${label}: the template element's background ${report.background} is not opaque`);
  assert.deepEqual(report.cut, [], `${label}: cut off`);
  assert.equal(report.lang, 'ru', `${label}: lang`);
  assert.match(report.title, /[а-яё]/i, `${label}: title`);
  assert.doesNotMatch(report.text, /[A-Za-z]{3,}/, `${label}: a Latin word on screen`);
  assert.ok(report.text.replace(/\s+/g, '').length > 80, `${label}: hardly any text`);
}

// Slides and section menus: every screen a page can show fits the sheet too.
async function checkEveryScreen(frame, label) {
  const next = frame.locator('[data-next]');
  if (await next.count()) {
    for (let step = 2; !(await next.isDisabled()); step++) {
      await next.click();
      await checkLayout(frame, `${label}, step ${step}`);
    }
  }
  const sections = frame.locator('#menu button');
  for (let i = 0; i < await sections.count(); i++) {
    await sections.nth(i).click();
    await checkLayout(frame, `${label}, section ${await sections.nth(i).innerText()}`);
  }
}

async function setRange(frame, selector, value) {
  await frame.locator(selector).evaluate((input, v) => {
    input.value = String(v);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, value);
}

async function clickTimes(frame, selector, times) {
  for (let i = 0; i < times; i++) await frame.locator(selector).click();
}

// A typed answer with what the cleaning touches: quote, backslash, runs of blanks.
const awkward = "1\\0 'x'\t  y";

// ------------------------------------------------------------ the pages

// interact: brings the page into a state unlike the fresh one. canvas: the page
// draws the same pixels for the same state (paused models), so they are compared.
const pages = {
  '/resources/intro/measurements.html': {
    message: 'appLoaded',
    async interact(frame) {
      await clickTimes(frame, '[data-next]', 5);
      await frame.locator('#check input[value="m"]').check();
      await frame.locator('#check input[type="text"]').nth(0).fill('2,5');
      await frame.locator('#check [data-check]').click();
      await clickTimes(frame, '[data-prev]', 3);
    },
    async expect(frame) {
      assert.equal(await frame.locator('[data-counter]').innerText(), 'Шаг 3 из 6');
      assert.equal(await frame.locator('#check [data-score]').textContent(), 'Верно: 1 из 3');
    },
  },
  '/resources/intro/scale-quiz.html': {
    message: 'appLoaded',
    async interact(frame) {
      const prices = frame.locator('.instrument input[type="text"]');
      for (const [i, typed] of ['2', '10', '0,1', '0.5'].entries()) await prices.nth(i).fill(typed);
      await frame.locator('input[type="radio"][value="24"]').check();
      await frame.locator('input[type="radio"][value="135"]').check();
      await frame.locator('[data-check]').click();
      await prices.nth(3).fill(awkward);
    },
    async expect(frame) {
      assert.equal(await frame.locator('[data-score]').textContent(), 'Верно: 4 из 8');
      assert.equal(await frame.locator('.task.right').count(), 4);
      assert.equal(await frame.locator('.task.wrong').count(), 3);
    },
  },
  '/resources/matter/diffusion-model.html': {
    message: 'resourcesLoaded',
    canvas: true,
    async interact(frame) {
      await setRange(frame, '#temperature', 80);
      await frame.locator('#partition').click();
      await eventually(async () => assert.doesNotMatch(await frame.locator('#clock').innerText(), /: 0,[0-4] с/));
      await frame.locator('#run').click();
    },
    async expect(frame) {
      assert.equal(await frame.locator('#temperature-value').innerText(), '80 °C');
      assert.equal(await frame.locator('#run').innerText(), 'Пуск');
      assert.equal(await frame.locator('#partition').innerText(), 'Начать заново');
    },
  },
  '/resources/matter/states.html': {
    message: 'appLoaded',
    async interact(frame) {
      await clickTimes(frame, '[data-next]', 6);
      await frame.locator('input[name="example-0"][value="solid"]').check();
      await frame.locator('input[name="example-1"][value="gas"]').check();
      await frame.locator('input[name="example-2"][value="gas"]').check();
      await frame.locator('#check [data-check]').click();
      await clickTimes(frame, '[data-prev]', 4);
    },
    async expect(frame) {
      assert.equal(await frame.locator('[data-counter]').innerText(), 'Шаг 3 из 7');
      assert.equal(await frame.locator('#check [data-score]').textContent(), 'Верно: 2 из 6');
    },
  },
  '/resources/matter/crystal-3d.html': {
    message: 'resourcesLoaded',
    canvas: true,
    async interact(frame) {
      await frame.locator('#auto').uncheck();
      await frame.locator('input[name="kind"][value="iron"]').check();
      await setRange(frame, '#angle', 123);
      await setRange(frame, '#tilt', -20);
      await setRange(frame, '#zoom', 140);
    },
    async expect(frame) {
      assert.equal(await frame.locator('#angle-value').innerText(), '123°');
      assert.equal(await frame.locator('#zoom-value').innerText(), '140 %');
      assert.match(await frame.locator('#about').innerText(), /Железо/);
    },
  },
  '/resources/motion/uniform-model.html': {
    message: 'resourcesLoaded',
    canvas: true,
    async interact(frame) {
      const seconds = async () => Number((await frame.locator('#time-value').innerText()).replace(/[^0-9,]/g, '').replace(',', '.'));
      await setRange(frame, '#speed', 15);
      await frame.locator('#run').click();
      await eventually(async () => assert.ok(await seconds() >= 0.5));
      await setRange(frame, '#speed', 6);
      await eventually(async () => assert.ok(await seconds() >= 1));
      await frame.locator('#run').click();
    },
    async expect(frame) {
      assert.equal(await frame.locator('#speed-value').innerText(), '6 м/с = 22 км/ч');
      assert.equal(await frame.locator('#run').innerText(), 'Пуск');
      // Two speeds: a corner in the graph's broken line.
      const state = JSON.parse(await frame.evaluate(() => window.App.serializer.serialize())).state;
      assert.equal(state.points.length, 2);
      const [t, s] = state.points[1];
      assert.ok(Math.abs(s - 15 * t) < 1e-6, 'the path at the corner is 15 m/s times its time');
      assert.ok(Math.abs(state.path - (s + 6 * (state.time - t))) < 1e-6, 'then 6 m/s');
    },
  },
  '/resources/motion/speed-quiz.html': {
    message: 'appLoaded',
    async interact(frame) {
      const inputs = frame.locator('input[type="text"]');
      await inputs.nth(0).fill('90');
      await inputs.nth(1).fill('15 км');
      await inputs.nth(2).fill('2,5');
      await inputs.nth(3).fill('15,0');
      await frame.locator('input[value="equal"]').check();
      await frame.locator('input[value="120"]').check();
      await frame.locator('[data-check]').click();
      await inputs.nth(4).fill(awkward);
    },
    async expect(frame) {
      assert.equal(await frame.locator('[data-score]').textContent(), 'Верно: 4 из 8');
      assert.deepEqual(await frame.locator('[data-mark]').allTextContents(), ['✓', '✓', '✗', '✓', '✓', '✗', '', '✗']);
      assert.equal(await frame.locator('.task.wrong [data-hint]:not([hidden])').count(), 3);
    },
  },
  '/resources/forces/density-table.html': {
    message: 'appLoaded',
    async interact(frame) {
      await frame.locator('#kinds label', { hasText: 'Жидкости' }).click();
      await frame.locator('#query').fill('масло');
      await frame.locator('tr[data-name="Масло машинное"]').click();
      assert.deepEqual(await frame.locator('#rows tr[data-name]').allInnerTexts(),
        ['Масло подсолнечное\t930\t0,93', 'Масло машинное\t900\t0,9']);
      await frame.locator('#kinds label', { hasText: 'Твёрдые' }).click();
      await frame.locator('#query').fill('о');
      await frame.locator('tr[data-name="Пробка"]').click();
      await frame.locator('#volume').fill('2,5');
    },
    async expect(frame) {
      assert.equal(await frame.locator('#detail h2').innerText(), 'Пробка');
      assert.match(await frame.locator('#mass').innerText(), /= 0,6 г$/);
      assert.equal(await frame.locator('tr.selected').count(), 1);
      for (const name of await frame.locator('#rows tr[data-name]').evaluateAll((rows) => rows.map((r) => r.dataset.name))) {
        assert.match(name, /о/i);
      }
      assert.ok(await frame.locator('#scroller').evaluate((e) => e.scrollTop) > 0, 'the table scrolled to the row');
    },
  },
  '/resources/forces/gravity.html': {
    message: 'appLoaded',
    async interact(frame) {
      await clickTimes(frame, '[data-next]', 4);
      await frame.locator('#planets label', { hasText: 'Луна' }).click();
      await setRange(frame, '#mass', 70);
      await frame.locator('[data-next]').click();
      await frame.locator('#check input[type="text"]').first().fill('49');
      await frame.locator('#check [data-check]').click();
      await clickTimes(frame, '[data-prev]', 3);
    },
    async expect(frame) {
      assert.equal(await frame.locator('[data-counter]').innerText(), 'Шаг 3 из 6');
      assert.equal(await frame.locator('#force').textContent(), 'Луна: F = 70 кг · 1,6 Н/кг = 112,0 Н');
      assert.equal(await frame.locator('#check [data-score]').textContent(), 'Верно: 1 из 3');
    },
  },
  '/resources/pressure/pressure.html': {
    message: 'appLoaded',
    async interact(frame) {
      await clickTimes(frame, '[data-next]', 3);
      await frame.locator('#faces label', { hasText: 'Стоя на торце' }).click();
      await clickTimes(frame, '[data-next]', 2);
      await frame.locator('#check input[type="text"]').first().fill('3000');
      await frame.locator('#check input[value="more"]').check();
      await frame.locator('#check [data-check]').click();
      await clickTimes(frame, '[data-prev]', 3);
    },
    async expect(frame) {
      assert.equal(await frame.locator('[data-counter]').innerText(), 'Шаг 3 из 6');
      assert.match(await frame.locator('#numbers').textContent(), /p ≈ 4\s523 Па/);
      assert.equal(await frame.locator('#check [data-score]').textContent(), 'Верно: 1 из 3');
    },
  },
  '/resources/pressure/pascal.html': {
    message: 'appLoaded',
    async interact(frame) {
      await frame.locator('#menu button', { hasText: 'Гидравлический пресс' }).click();
      await setRange(frame, '#force', 250);
      await setRange(frame, '#ratio', 40);
      await frame.locator('#menu button', { hasText: 'Давление в жидкости' }).click();
      await frame.locator('#liquids label', { hasText: 'ртуть' }).click();
      await setRange(frame, '#depth', 2.5);
    },
    async expect(frame) {
      assert.equal(await frame.locator('#depth-answer').innerText(), 'p = 333,2 кПа');
      assert.match(await frame.locator('#press-answer').textContent(), /^F₂ = 250 Н · 40 = 10\s000 Н$/);
      assert.equal(await frame.locator('#menu button.active').innerText(), 'Давление в жидкости');
    },
  },
  '/resources/pressure/answers.html': {
    message: 'appLoaded',
    async interact(frame) {
      await frame.locator('tr[data-index="2"] .reveal').click();
      await frame.locator('tr[data-index="7"] .reveal').click();
      await frame.locator('tr[data-index="4"] td.task').click();
      await frame.locator('#scroller').evaluate((e) => { e.scrollTop = 10000; });
      await eventually(async () => assert.ok(JSON.parse(await frame.evaluate(() => window.App.serializer.serialize())).state.scroll > 0));
    },
    async expect(frame) {
      assert.equal(await frame.locator('#count').innerText(), 'Открыто ответов: 2 из 10');
      assert.equal(await frame.locator('tr.selected td.no').innerText(), '5');
      assert.deepEqual(await frame.locator('.answer b:not(.concealed)').allInnerTexts(), ['19,6 кПа', '20 кН']);
    },
  },
  '/resources/motion/speed.html': {
    message: 'appLoaded',
    async interact(frame) {
      await clickTimes(frame, '[data-next]', 5);
      const inputs = frame.locator('#drill input[type="text"]');
      await inputs.nth(0).fill('10');
      await inputs.nth(1).fill('50');
      await frame.locator('#drill [data-check]').click();
      await inputs.nth(2).fill(awkward);
      await frame.locator('[data-prev]').click();
      await frame.locator('[data-next]').click();
    },
    async expect(frame) {
      assert.match(await frame.locator('[data-score]').innerText(), /Верно: 1 из 3/);
      assert.equal(await frame.locator('#drill input[type="text"]').nth(2).inputValue(), awkward);
    },
  },
};

// ------------------------------------------------------------ the cases

test('the catalogue and the folder agree: every named page but one, a 360 × 225 thumbnail beside each', async () => {
  assert.equal(nodes.length, 15);
  for (const node of nodes) {
    const file = path.join(sampleFolder, node.url);
    const thumbnail = file.replace(/\.html$/, '.jpg');
    if (node.url === missingOnPurpose) {
      assert.ok(!fs.existsSync(file) && !fs.existsSync(thumbnail), `${node.url} must stay missing`);
      continue;
    }
    assert.ok(fs.existsSync(file), `${node.url} missing`);
    assert.ok(fs.existsSync(thumbnail), `${thumbnail} missing`);
    assert.deepEqual(jpegSize(fs.readFileSync(thumbnail)), [360, 225], `${thumbnail} size`);
    assert.ok(fs.statSync(thumbnail).size < 40000, `${thumbnail} is large`);
  }
  const named = new Set(nodes.map((node) => node.url));
  const pagesInFolder = listFiles(resourcesFolder).filter((f) => f.endsWith('.html')).map((f) => '/resources/' + f);
  assert.deepEqual(pagesInFolder.filter((url) => !named.has(url)), [], 'pages the catalogue does not name');
  const tested = new Set([...Object.keys(pages), '/resources/intro/what-is-physics.html', missingOnPurpose]);
  assert.deepEqual([...named].filter((url) => !tested.has(url)), [], 'pages without a case here');
});

test('no page asks for anything outside the product folder', async () => {
  for (const file of listFiles(resourcesFolder).filter((f) => /\.(html|css|js|svg)$/.test(f))) {
    const text = fs.readFileSync(path.join(resourcesFolder, file), 'utf8');
    assert.doesNotMatch(text, /(src|href)\s*=\s*["']?(https?:)?\/\//i, `${file} refers outside`);
    assert.doesNotMatch(text, /url\(\s*["']?(https?:)?\/\//i, `${file} refers outside in css`);
    assert.doesNotMatch(text, /\b(fetch|XMLHttpRequest|WebSocket|importScripts)\b/, `${file} talks to the network`);
  }
});

test('every page posts its load message whatever node id it is opened with, and shows its sheet', async (ctx) => {
  const host = await openHost(ctx);
  // A lesson item's own id, none at all, and one that looks like markup.
  const ids = ['AbCd3fGh1J', null, '%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E'];
  for (const node of nodes.filter((n) => n.url !== missingOnPurpose)) {
    const expected = node.url in pages ? pages[node.url].message : 'resourcesLoaded';
    for (const id of ids) {
      const { frame, words } = await load(host, node.url, id);
      assert.deepEqual(words, [expected], `${node.url} with ${id}`);
      assert.equal(await frame.evaluate(() => document.querySelectorAll('img[src="x"]').length), 0);
    }
    const { frame } = await load(host, node.url, node.id);
    await checkLayout(frame, node.url);
    await shot(host.page, node.url.replace(/^\/resources\//, '').replace(/\//g, '-').replace(/\.html$/, ''));
    await checkEveryScreen(frame, node.url);
  }
  assert.deepEqual(await pageErrors(host), []);
  assert.deepEqual(host.foreign, []);
  await host.page.close();
});

test('the introduction has no state interface, as a page may', async (ctx) => {
  const host = await openHost(ctx);
  const { frame } = await load(host, '/resources/intro/what-is-physics.html', 'r101');
  assert.equal(await frame.evaluate(() => typeof window.App), 'undefined');
  // The program's capture asks App.serializer of the frame and gets a failure.
  await assert.rejects(host.page.evaluate(() => document.getElementById('center_iframe').contentWindow.App.serializer.serialize()));
  assert.deepEqual(await pageErrors(host), []);
  await host.page.close();
});

for (const [url, spec] of Object.entries(pages)) {
  test(`${url}: the state survives the cleaning and a reload, exactly`, async (ctx) => {
    const host = await openHost(ctx);
    let { frame } = await load(host, url, 'r1');
    const fresh = await snapshot(frame, spec.canvas);
    await spec.interact(frame);
    if (spec.expect) await spec.expect(frame);
    await checkLayout(frame, url + ' after use');
    const before = await snapshot(frame, spec.canvas);
    assert.notDeepEqual(before, fresh, 'the interaction changed nothing');
    const text = await host.page.evaluate(() => document.getElementById('center_iframe').contentWindow.App.serializer.serialize());
    assert.equal(typeof text, 'string');
    assert.ok(text.length > 0 && text.length < 20000, `state of ${text.length} characters`);

    // Opened again with another id (as from the lesson) and given the cleaned text.
    ({ frame } = await load(host, url, 'L0ss0nItem', text));
    assert.equal(await host.page.evaluate(() => window.restoreResult), true);
    if (spec.expect) await spec.expect(frame);
    assert.deepEqual(await snapshot(frame, spec.canvas), before, 'restored screen differs');
    await shot(host.page, url.replace(/^\/resources\//, '').replace(/\//g, '-').replace(/\.html$/, '') + '-restored');

    // Garbage changes nothing and breaks nothing.
    const parsed = JSON.parse(text);
    const wrongShapes = Object.fromEntries(Object.keys(parsed.state).map((key, i) =>
      [key, [{ x: [] }, 'zzz', -1e9, null, [[1, 'a']], true][i % 6]]));
    const garbage = ['мусор', '', '{}', 'null', '[1,2]', '{"page":"чужая","v":1,"state":{}}',
      JSON.stringify({ ...parsed, v: 99 }), text.slice(0, text.length / 2)];
    for (const bad of garbage) {
      await frame.evaluate((t) => { try { window.App.serializer.deserialize(t); } catch (ignored) { /* harmless */ } }, bad);
      assert.deepEqual(await snapshot(frame, spec.canvas), before, `after ${JSON.stringify(bad).slice(0, 60)}`);
    }
    // Right page, wrong shapes: taken or refused, but the page still works.
    await frame.evaluate((t) => { try { window.App.serializer.deserialize(t); } catch (ignored) { /* harmless */ } },
      JSON.stringify({ ...parsed, state: wrongShapes }));
    await checkLayout(frame, url + ' after wrong shapes');
    assert.equal(typeof await frame.evaluate(() => window.App.serializer.serialize()), 'string');
    assert.equal(await frame.evaluate((t) => window.App.serializer.deserialize(t), text), true);
    assert.deepEqual(await snapshot(frame, spec.canvas), before, 'the first state again');

    assert.deepEqual(await pageErrors(host), []);
    assert.deepEqual(host.foreign, []);
    await host.page.close();
  });
}

// ------------------------------------------------------------ small helpers

function listFiles(root, prefix = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(root, prefix), { withFileTypes: true })) {
    const relative = prefix ? prefix + '/' + entry.name : entry.name;
    if (entry.isDirectory()) out.push(...listFiles(root, relative));
    else out.push(relative);
  }
  return out.sort();
}

// Width and height from a JPEG's start-of-frame segment.
function jpegSize(bytes) {
  assert.equal(bytes.readUInt16BE(0), 0xffd8, 'not a JPEG');
  for (let at = 2; at + 9 < bytes.length;) {
    const marker = bytes.readUInt16BE(at);
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xffc0 && marker <= 0xffcf && ![0xffc4, 0xffc8, 0xffcc].includes(marker)) {
      return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
    }
    at += 2 + length;
  }
  throw new Error('no frame header in the JPEG');
}

const server = await serve();
const browser = await launchBrowser();
let failed = 1;
try {
  failed = await run({ browser, base: `http://127.0.0.1:${server.address().port}` });
} finally {
  await browser.close();
  server.close();
}
process.exit(failed === 0 ? 0 : 1);
