// The page toolkit in a real browser: the demo page of toolkit_demo_server and
// the error pages, used as a person would.
// Usage: node toolkit.e2e.mjs DEMO_SERVER WEB_FOLDER SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { closeOnSignal, eventually, launchBrowser, run, screenshotter, startServer, test } from './harness.mjs';

const [program, webFolder, screenshotFolder] = process.argv.slice(2);
const shot = screenshotter(screenshotFolder);
const primaryRgb = 'rgb(25, 118, 210)';  // Quasar's default primary, #1976d2

async function open(ctx, address = '/') {
  const page = await ctx.browser.newPage({ viewport: { width: 1280, height: 900 } });
  const problems = [];
  const foreign = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    // The browser's own favicon request is answered by the 404 page.
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) problems.push(message.text());
  });
  page.on('request', (request) => {
    const url = request.url();
    const own = url.startsWith(ctx.base) || url.startsWith('data:') || url.startsWith('blob:' + ctx.base);
    if (!own) foreign.push(url);
  });
  // The first visit carries the run's secret, as the window's does; it sets the cookie.
  const response = await page.goto(ctx.base + address + (address.includes('?') ? '&' : '?') + 'token=' + ctx.server.token);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  return { page, response, problems, foreign };
}

async function finish({ page, problems, foreign }) {
  assert.deepEqual(problems, [], 'errors in the page');
  assert.deepEqual(foreign, [], 'requests outside the program');
  await page.close();
}

const byTest = (page, name) => page.locator(`[data-test="${name}"]`).first();
// Whether the client has made the component of the first element of that tag.
const made = (page, tag) => page.evaluate((wanted) => {
  const record = Object.values(window.pageClient.elements).find((element) => element.tag === wanted);
  return record.id in window.pageClient.refs;
}, tag);

async function expectText(locator, expected) {
  await eventually(async () => assert.equal((await locator.innerText()).trim(), expected));
}

test('the page renders offline with Quasar in Russian, build scripts run after connect', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  assert.equal(demo.response.status(), 200);
  await eventually(async () => assert.equal(await page.evaluate(() => document.body.dataset.built), 'yes'));
  assert.equal(await page.evaluate(() => Quasar.lang.props.isoName), 'ru');
  assert.equal(await page.locator('[data-test="uploader"] .q-uploader__title').innerText(), 'Файлы');
  assert.equal(await page.title(), 'Демо');
  const iconFont = await page.evaluate(async () => {
    await document.fonts.ready;
    return document.fonts.check('24px "Material Icons"');
  });
  assert.equal(iconFont, true, 'Material Icons font loaded');
  // A ligature icon is one glyph wide, not the width of its name.
  const iconWidth = await page.locator('.q-btn .material-icons').first().evaluate((e) => e.getBoundingClientRect().width);
  assert.ok(iconWidth < 40, `icon width ${iconWidth}`);
  await shot(page, 'toolkit-demo');
  await finish(demo);
});

test('a click runs the handler: the element is updated and a multi-line toast shows', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  const button = page.locator('.q-btn', { hasText: 'Нажми' });
  await button.hover();
  await page.locator('.q-tooltip', { hasText: 'Подсказка кнопки' }).waitFor();
  await button.click();
  await page.locator('.q-btn', { hasText: 'Нажато' }).waitFor();
  assert.match(await page.locator('.q-btn', { hasText: 'Нажато' }).getAttribute('class'), /bg-positive/);
  const toast = page.locator('.q-notification', { hasText: 'Готово' });
  await toast.waitFor();
  assert.equal(await toast.locator('.q-notification__message').innerText(), 'Готово\nвторая строка');
  assert.match(await toast.getAttribute('class'), /bg-positive/);
  await eventually(async () => assert.equal(await toast.evaluate((e) => getComputedStyle(e).opacity), '1'));
  await shot(page, 'toolkit-notify');
  await finish(demo);
});

test('tree: selection reaches the server, a server-side selection raises no event, accordion, filter', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  const tree = byTest(page, 'tree');
  const node = (label) => tree.locator('.q-tree__node-header', { hasText: label }).first();
  const expand = (label) => node(label).locator('.q-tree__arrow').click();

  await expand('Алгебра');
  await node('Уравнения').click();
  await expectText(byTest(page, 'selected'), 'Выбрано: "a1"');
  await expectText(byTest(page, 'selections'), 'Событий выбора: 1');
  await node('Уравнения').click();  // the selected node again: cleared
  await expectText(byTest(page, 'selected'), 'Выбрано: null');
  await expectText(byTest(page, 'selections'), 'Событий выбора: 2');

  await byTest(page, 'server-select').click();
  await eventually(async () => assert.match(await node('Два').getAttribute('class'), /q-tree__node--selected/));
  // Events are handled in order: an echo of the server's change would come before this click's toast.
  await page.locator('.q-btn', { hasText: 'Нажми' }).click();
  await page.locator('.q-notification', { hasText: 'Готово' }).waitFor();
  await expectText(byTest(page, 'selections'), 'Событий выбора: 2');

  await expand('Геометрия');  // accordion: Algebra closes
  await node('Треугольники').waitFor();
  await eventually(async () => assert.equal(await tree.locator('.q-tree__node-header', { hasText: 'Уравнения' }).isVisible(), false));
  await shot(page, 'toolkit-tree');

  // The filter hides what does not match; what is open stays open.
  await expand('Алгебра');
  const filter = page.getByLabel('Фильтр');
  await filter.fill('СИСТ');
  await eventually(async () => {
    const labels = await tree.locator('.q-tree__node-header:visible').allInnerTexts();
    assert.deepEqual(labels.map((l) => l.split('\n').pop().trim()), ['Алгебра', 'Системы уравнений']);
  });
  await filter.fill('нет такого');
  await tree.getByText('Ни чего такого нет').waitFor();
  await shot(page, 'toolkit-tree-filter');
  await filter.fill('');
  await node('Геометрия').waitFor();
  await finish(demo);
});

test('a tooltip is made at the first keyboard focus or hover of its button and shows at once', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  const tooltip = page.locator('.q-tooltip', { hasText: 'Подсказка кнопки' });
  assert.equal(await made(page, 'q-tooltip'), false, 'not made while its button was neither hovered nor focused');
  await page.evaluate(() => {
    window.focusEvents = 0;
    document.addEventListener('focusin', () => { window.focusEvents++; });
  });
  await page.locator('.q-btn', { hasText: 'Нажми' }).focus();
  await tooltip.waitFor();
  assert.equal(await made(page, 'q-tooltip'), true);
  assert.equal(await page.evaluate(() => window.focusEvents), 1, 'the page sees the focus once');
  await page.evaluate(() => document.activeElement.blur());
  await tooltip.waitFor({ state: 'detached' });
  await page.locator('.q-btn', { hasText: 'Нажми' }).hover();
  await tooltip.waitFor();
  await finish(demo);
});

test('a hidden element marked so is made at its first show and kept after; any other is there at once', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  const field = page.locator('[data-test="hidden-field"]');
  assert.equal(await field.count(), 0, 'not made while never shown');
  assert.equal(await byTest(page, 'hidden-block').count(), 1);
  assert.equal(await byTest(page, 'hidden-block').isVisible(), false);
  await byTest(page, 'toggle-field').click();
  await eventually(async () => assert.ok(await field.isVisible()));
  await field.fill('набрано');
  await field.evaluate((element) => { element.kestrovaMark = 'тот же'; });
  await byTest(page, 'toggle-field').click();
  await eventually(async () => assert.equal(await field.isVisible(), false));
  assert.equal(await field.count(), 1, 'hidden again, it stays in the page');
  await byTest(page, 'toggle-field').click();
  await eventually(async () => assert.ok(await field.isVisible()));
  assert.equal(await field.evaluate((element) => element.kestrovaMark), 'тот же', 'the very element, not made anew');
  assert.equal(await field.inputValue(), 'набрано');
  await finish(demo);
});

test('dialog: blurred backdrop, its result by Ok, Enter, Cancel and Escape', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  const result = byTest(page, 'dialog-result');
  const dialog = page.locator('.q-dialog');
  const input = page.getByPlaceholder('Введите название');
  const steps = [
    { fill: 'Новое имя', act: () => dialog.getByRole('button', { name: 'Ок' }).click(), expected: 'Новое имя' },
    { fill: 'с клавиатуры', act: () => input.press('Enter'), expected: 'с клавиатуры' },
    { fill: 'не то', act: () => dialog.getByRole('button', { name: 'Отмена' }).click(), expected: 'No' },
    { fill: '', act: () => page.keyboard.press('Escape'), expected: 'null' },
  ];
  assert.equal(await made(page, 'q-dialog'), false, 'a dialog never opened is not made');
  for (const [index, step] of steps.entries()) {
    await byTest(page, 'open-dialog').click();
    await dialog.getByText('Измените название и нажмите «ОК»').waitFor();
    if (index === 0) {
      const filter = await page.locator('.q-dialog__backdrop').evaluate((e) => getComputedStyle(e).backdropFilter);
      assert.match(filter, /blur/);
      await shot(page, 'toolkit-dialog');
    }
    await input.fill(step.fill);
    await step.act();
    await expectText(result, 'Результат: ' + step.expected);
    await eventually(async () => assert.equal(await dialog.count(), 0));
  }
  await finish(demo);
});

test('scripts: eval_js answers with values, awaits, and reports errors', async (ctx) => {
  const demo = await open(ctx);
  await byTest(demo.page, 'ask').click();
  await expectText(byTest(demo.page, 'js-answer'), 'Ответ: Демо 42 ошибка');
  await finish(demo);
});

test('tabs and knob: user changes reach the server', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  await byTest(page, 'tabs').locator('.q-tab').nth(1).click();
  await expectText(byTest(page, 'tab'), 'Вкладка: b');
  await page.getByText('Панель b').waitFor();
  assert.equal(await page.getByText('Панель t').count(), 0);

  const knob = byTest(page, 'knob');
  await knob.focus();
  await knob.press('ArrowUp');
  await knob.press('ArrowUp');
  await expectText(byTest(page, 'level'), 'Уровень: 7');
  await finish(demo);
});

test('page look: build scripts in order, added CSS, theme colours and body style set while shown', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  await eventually(async () => assert.deepEqual(await page.evaluate(() => window.order), ['первый', 'второй']));
  assert.equal(await byTest(page, 'css').evaluate((e) => getComputedStyle(e).letterSpacing), '3px');
  const themed = page.locator('[data-test="theme"]');
  assert.equal(await themed.evaluate((e) => getComputedStyle(e).backgroundColor), primaryRgb);
  await themed.click();
  await eventually(async () => assert.equal(await themed.evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(142, 36, 170)'));
  const body = await page.evaluate(() => ({ themed: document.body.classList.contains('themed'),
    quasar: document.body.classList.contains('desktop'), background: getComputedStyle(document.body).backgroundColor,
    primary: document.body.style.getPropertyValue('--q-primary') }));
  assert.deepEqual(body, { themed: true, quasar: true, background: 'rgb(250, 240, 230)', primary: '#8e24aa' });
  await shot(page, 'toolkit-theme');
  await finish(demo);
});

test('editor and slider report user changes; server-side changes (tab, a mask that makes q-input re-emit) raise no event', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  const content = page.locator('.q-editor__content');
  await content.click();
  await page.keyboard.press('End');
  await page.keyboard.type(' дальше');
  await expectText(byTest(page, 'typed'), 'Текст редактора: <p>Текст дальше</p>');

  const slider = byTest(page, 'slider');
  await slider.focus();
  await slider.press('ArrowRight');
  await expectText(byTest(page, 'width'), 'Ширина: 900');

  await byTest(page, 'server-tab').click();
  await page.getByText('Панель l').waitFor();
  await eventually(async () => assert.match(await byTest(page, 'tabs').locator('.q-tab').nth(2).getAttribute('class'), /q-tab--active/));
  await page.locator('.q-btn', { hasText: 'Нажми' }).click();
  await page.locator('.q-notification', { hasText: 'Готово' }).waitFor();
  await expectText(byTest(page, 'tab'), 'Вкладка: t');

  // q-input emits a new value of its own accord when the server takes its mask away.
  await byTest(page, 'unmask').click();
  await eventually(async () => assert.equal(await page.evaluate(() =>
    Object.values(window.pageClient.elements).find((e) => e.props && e.props['data-test'] === 'masked').props.mask), undefined));
  await byTest(page, 'ask').click();  // answered only after any event sent before it
  await expectText(byTest(page, 'js-answer'), 'Ответ: Демо 42 ошибка');
  await expectText(byTest(page, 'masked-events'), 'Событий поля: 0');
  await finish(demo);
});

test('upload box posts several files to the handler; a download is offered once', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  await byTest(page, 'uploader').locator('input[type=file]').setInputFiles([
    { name: 'один.txt', mimeType: 'text/plain', buffer: Buffer.from('один') },
    { name: 'b.png', mimeType: 'image/png', buffer: Buffer.from([0x89, 0x50, 0x4e, 0x47]) },
  ]);
  await eventually(async () => {
    const text = await byTest(page, 'uploaded').innerText();
    assert.match(text, /один\.txt\(8\)/);
    assert.match(text, /b\.png\(4\)/);
  });
  await shot(page, 'toolkit-upload');

  const [download] = await Promise.all([page.waitForEvent('download'), byTest(page, 'download').click()]);
  assert.equal(download.suggestedFilename(), 'демо.txt');
  assert.equal(fs.readFileSync(await download.path(), 'utf8'), 'содержимое для скачивания\n');
  const again = await page.request.get(download.url());
  assert.equal(again.status(), 404);
  await finish(demo);
});

test('one-shot timer and reconnection after a dropped socket', async (ctx) => {
  const demo = await open(ctx);
  const { page } = demo;
  await byTest(page, 'start-timer').click();
  await expectText(byTest(page, 'timer'), 'Таймер: сработал');

  await page.evaluate(() => window.pageClient.socket.close());
  await page.waitForFunction(() => !window.pageClient.connected);
  await page.waitForFunction(() => window.pageClient.connected);
  await page.locator('.q-btn', { hasText: 'Нажми' }).click();
  await page.locator('.q-btn', { hasText: 'Нажато' }).waitFor();
  await finish(demo);
});

const contactLines = [
  ['text-h5', 'Попробуйте переустановить приложение или обратитесь к нам:'],
  ['link', 'support@kestrova-edu.ru'],
  ['button', 'Понятно'],
];
const notFoundCases = [
  { address: '/help', name: 'error-404-help', lines: [['text-h3', 'Извините контент не найден.'], ['text-h4', 'Раздел «Помощь» не доступен'], ...contactLines] },
  { address: '/xyz', name: 'error-404-unknown', lines: [['text-h3', 'Извините контент не найден.'], ['text-h4', 'Неизвестная ошибка'], ...contactLines] },
  { address: '/resources/missing.html', name: 'error-404-resource', lines: [['text-h3', 'Извините контент не найден.'], ['text-h4', 'Ресурс не найден']] },
  { address: '/resourcesx', name: 'error-404-resourcesx', lines: [['text-h3', 'Извините контент не найден.'], ['text-h4', 'Ресурс не найден']] },
];

async function pageLines(page) {
  return page.locator('#app .column').first().evaluate((column) => [...column.children].map((e) => ({
    kind: e.tagName === 'A' ? 'link' : e.classList.contains('q-btn') ? 'button' : [...e.classList].find((c) => c.startsWith('text-h')),
    text: e.textContent.trim(),
    margin: getComputedStyle(e).marginTop,
    background: getComputedStyle(e).backgroundColor,
    href: e.getAttribute('href'),
  })));
}

test('404 pages: texts, headings, margins, support link and the button back to "/"', async (ctx) => {
  for (const c of notFoundCases) {
    const visit = await open(ctx, c.address);
    const { page } = visit;
    assert.equal(visit.response.status(), 404, c.address);
    const lines = await pageLines(page);
    assert.deepEqual(lines.map((l) => [l.kind, l.text]), c.lines, c.address);
    for (const line of lines) {
      if (line.kind === 'button') {
        assert.equal(line.margin, '32px');
        assert.equal(line.background, primaryRgb);
      } else {
        assert.equal(line.margin, '12px', `${c.address} ${line.text}`);
      }
      if (line.kind === 'link') assert.equal(line.href, 'mailto:support@kestrova-edu.ru');
    }
    const column = await page.locator('#app .column').first().evaluate((e) => {
      const s = getComputedStyle(e);
      return { top: s.paddingTop, bottom: s.paddingBottom, background: s.backgroundColor, align: s.alignItems, width: e.getBoundingClientRect().width };
    });
    assert.deepEqual(column, { top: '80px', bottom: '80px', background: 'rgb(255, 255, 255)', align: 'center', width: 1280 });
    await shot(page, c.name);
    if (c.address === '/help') {
      await page.getByRole('button', { name: 'Понятно' }).click();
      await page.waitForURL(ctx.base + '/');
      await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
      await page.locator('.q-btn', { hasText: 'Нажми' }).waitFor();
    }
    await finish(visit);
  }
});

test('500 page: texts and no button', async (ctx) => {
  const visit = await open(ctx, '/fails');
  assert.equal(visit.response.status(), 500);
  const lines = await pageLines(visit.page);
  assert.deepEqual(lines.map((l) => [l.kind, l.text]), [
    ['text-h3', 'Извините возникла проблема.'],
    ['text-h5', 'Попробуйте переустановить приложение или обратитесь к нам:'],
    ['link', 'support@kestrova-edu.ru'],
  ]);
  await shot(visit.page, 'error-500');
  await finish(visit);
});

const server = await startServer(program, [webFolder]);
const browser = await launchBrowser();
closeOnSignal(() => browser.close(), () => server.stop());
let failed = 1;
try {
  failed = await run({ browser, server, base: server.base });
} finally {
  await browser.close();
  await server.stop();
}
process.exit(failed === 0 ? 0 : 1);
