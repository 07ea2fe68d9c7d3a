// The generic page client. It renders the element tree that the server composed
// with Vue's h() and Quasar's components, reports events to the server over the
// page's WebSocket and carries out what the server sends: element updates,
// scripts, toasts, downloads, navigation and component method calls.
(function () {
  'use strict';

  const { createApp, h, resolveComponent, shallowReactive, nextTick, withKeys, withModifiers, camelize, toHandlerKey } = Vue;

  const data = JSON.parse(document.getElementById('page-data').textContent);

  // id -> element record. A record is replaced whole, never changed in place, so
  // only the element whose record changed renders again.
  const elements = shallowReactive({});
  for (const record of data.elements) elements[record.id] = record;
  const refs = {};            // id -> rendered component (for method calls)
  let applyingServerUpdate = 0;

  // ---- the link to the server ---------------------------------------------

  const client = { id: data.page, connected: false, elements, refs };
  window.pageClient = client;
  let socket = null;
  let retries = 0;
  let leaving = false;
  const outbox = [];
  Object.defineProperty(client, 'socket', { get: () => socket });

  // The server takes WebSocket messages of at most 1 MiB. A longer message (a large
  // editor value) goes as pieces of its text, which the server joins in order. A
  // piece is cut between UTF-16 units, never inside a surrogate pair, and each unit
  // takes at most 3 bytes once the piece is written as JSON, so a piece stays well
  // below the limit.
  const pieceUnits = 256 * 1024;

  function piecesOf(text) {
    const pieces = [];
    for (let start = 0; start < text.length;) {
      let end = Math.min(text.length, start + pieceUnits);
      const last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
      pieces.push(text.slice(start, end));
      start = end;
    }
    return pieces.map((piece, index) => JSON.stringify({ type: 'piece', index, count: pieces.length, text: piece }));
  }

  // All pieces of a message go to one socket, or all wait for the next one.
  function send(message) {
    const text = JSON.stringify(message);
    const texts = text.length <= pieceUnits ? [text] : piecesOf(text);
    const open = socket !== null && socket.readyState === WebSocket.OPEN;
    for (const one of texts) {
      if (open) socket.send(one);
      else outbox.push(one);
    }
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    socket = new WebSocket(scheme + '//' + location.host + '/_ws?page=' + encodeURIComponent(data.page));
    let chain = Promise.resolve();
    socket.onopen = () => {
      retries = 0;
      client.connected = true;
      while (outbox.length > 0) socket.send(outbox.shift());
    };
    socket.onmessage = (event) => {
      let message;
      try { message = JSON.parse(event.data); } catch (e) { console.error('Клиент страницы: сообщение не разобрано', e); return; }
      // One message after the other: an update is on screen before the next script runs.
      chain = chain.then(() => handle(message)).catch((e) => console.error('Клиент страницы: ошибка', e));
    };
    socket.onclose = () => {
      client.connected = false;
      if (leaving) return;
      // A transient drop: come back soon, well within the server's grace period.
      setTimeout(connect, Math.min(2000, 200 * 2 ** retries++));
    };
  }
  // Leaving for good (not into the back-forward cache): the server may drop the
  // page at once instead of waiting for a reconnect that never comes.
  window.addEventListener('pagehide', (event) => {
    leaving = true;
    if (!event.persisted && socket !== null && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ type: 'leave' }));
  });

  // ---- what the server sends ----------------------------------------------

  async function handle(message) {
    switch (message.type) {
      case 'update': return applyUpdate(message);
      case 'js': runScript(message); return undefined;
      case 'notify': return notify(message);
      case 'download': return download(message);
      case 'navigate': window.location.assign(message.url); return undefined;
      case 'call': return callMethod(message);
      case 'page': return applyPage(message);
      case 'reload': leaving = true; window.location.reload(); return undefined;
      default: console.warn('Клиент страницы: неизвестное сообщение', message.type); return undefined;
    }
  }

  async function applyUpdate(message) {
    applyingServerUpdate++;
    try {
      for (const record of message.elements) {
        // Props the server did not send again keep the very value the client has,
        // so a large node list is neither parsed nor taken in anew.
        const known = elements[record.id];
        if (record.keep && known) {
          const props = { ...(record.props || {}) };
          for (const name of record.keep) if (known.props && name in known.props) props[name] = known.props[name];
          record.props = props;
        }
        elements[record.id] = record;
      }
      for (const id of message.removed || []) { delete elements[id]; delete refs[id]; delete waitingDone[id]; madeOnce.delete(id); delete tooltipsMade[id]; }
      // Components react to their new props during this render; whatever they
      // emit now is the server's own change coming back and is not reported.
      await nextTick();
      callDone(message.elements.map((record) => record.id));
    } finally {
      applyingServerUpdate--;
    }
  }

  const AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;

  // A script is an expression, or else the body of an async function that may
  // await and return.
  function compileScript(code) {
    try {
      return new AsyncFunction('return (' + code + '\n);');
    } catch (notAnExpression) {
      return new AsyncFunction(code);
    }
  }

  async function runScript(message) {
    let value;
    let error;
    try {
      value = await compileScript(message.code)();
    } catch (e) {
      error = (e && e.message) ? String(e.message) : String(e);
      if (error === '') error = 'ошибка без описания';
      if (message.request === undefined) console.error('Клиент страницы: ошибка скрипта', e);
    }
    if (message.request === undefined) return;
    if (error !== undefined) send({ type: 'js_result', request: message.request, error });
    else send({ type: 'js_result', request: message.request, value: plain(value) });
  }

  function notify(message) {
    const options = {
      message: message.text,
      type: message.level,
      multiLine: message.multiLine === true || message.text.includes('\n'),
      classes: 'page-notify',
    };
    if (typeof message.timeout === 'number') options.timeout = message.timeout;
    const action = message.action;
    if (action) {
      options.actions = [{
        label: action.label, color: 'white', noCaps: true,
        handler: () => sendEvent(action.id, action.event, [action.argument]),
      }];
    }
    Quasar.Notify.create(options);
  }

  function download(message) {
    const link = document.createElement('a');
    link.href = message.url;
    link.download = message.filename;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  function callMethod(message) {
    const target = refs[message.id];
    if (target && typeof target[message.method] === 'function') target[message.method](...(message.args || []));
    else console.warn('Клиент страницы: нет метода', message.method, 'у элемента', message.id);
  }

  // ---- page-level look ----------------------------------------------------

  let bodyClasses = [];
  let bodyProperties = [];

  function splitDeclarations(text) {
    const out = [];
    const take = (piece) => {
      const colon = piece.indexOf(':');
      if (colon > 0) out.push([piece.slice(0, colon).trim(), piece.slice(colon + 1).trim()]);
    };
    let depth = 0, quote = '', start = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quote) { if (c === quote) quote = ''; continue; }
      if (c === '"' || c === "'") quote = c;
      else if (c === '(') depth++;
      else if (c === ')') depth = Math.max(0, depth - 1);
      else if (c === ';' && depth === 0) { take(text.slice(start, i)); start = i + 1; }
    }
    take(text.slice(start));
    return out;
  }

  // Quasar keeps its own classes and colour variables on <body>; only ours change.
  function applyBody(body) {
    for (const name of bodyClasses) document.body.classList.remove(name);
    bodyClasses = body.classes ? body.classes.split(/\s+/).filter(Boolean) : [];
    for (const name of bodyClasses) document.body.classList.add(name);
    for (const property of bodyProperties) document.body.style.removeProperty(property);
    bodyProperties = [];
    for (const [property, raw] of splitDeclarations(body.style || '')) {
      const important = /!\s*important$/i.test(raw);
      document.body.style.setProperty(property, raw.replace(/!\s*important$/i, '').trim(), important ? 'important' : '');
      bodyProperties.push(property);
    }
  }

  function addCss(text) {
    const style = document.createElement('style');
    style.textContent = text;
    document.head.appendChild(style);
  }

  function applyPage(fields) {
    if (typeof fields.title === 'string') document.title = fields.title;
    for (const text of fields.css || []) addCss(text);
    for (const [role, value] of Object.entries(fields.colors || {})) Quasar.setCssVar(role, value);
    if (fields.body) applyBody(fields.body);
  }

  // ---- events -------------------------------------------------------------

  // Event arguments as JSON: DOM events by their useful fields, no DOM nodes,
  // no functions, no cycles.
  function plain(value, depth = 0) {
    if (value === undefined || typeof value === 'function' || typeof value === 'symbol') return null;
    if (value === null || typeof value !== 'object') return value;
    if (depth > 16) return null;
    if (typeof Event !== 'undefined' && value instanceof Event) return eventFields(value);
    if (typeof Node !== 'undefined' && value instanceof Node) return null;
    if (typeof File !== 'undefined' && value instanceof File) return { name: value.name, size: value.size, type: value.type };
    if (typeof XMLHttpRequest !== 'undefined' && value instanceof XMLHttpRequest) return requestFields(value);
    if (Array.isArray(value)) return value.map((item) => plain(item, depth + 1));
    if (value.__v_isVNode || '$el' in value) return null;
    const out = {};
    for (const [key, item] of Object.entries(value)) out[key] = plain(item, depth + 1);
    return out;
  }

  // A request by its status and, when the server answered in a few plain words, those.
  function requestFields(request) {
    const out = { status: request.status };
    const type = request.readyState === XMLHttpRequest.DONE ? request.getResponseHeader('Content-Type') || '' : '';
    if (/^text\/plain\b/i.test(type) && (request.responseType === '' || request.responseType === 'text')
        && request.responseText.length <= 1000) out.text = request.responseText;
    return out;
  }

  function eventFields(event) {
    const out = { type: event.type };
    for (const key of ['key', 'code', 'button', 'clientX', 'clientY', 'offsetX', 'offsetY',
      'altKey', 'ctrlKey', 'shiftKey', 'metaKey', 'deltaX', 'deltaY']) {
      if (key in event) out[key] = event[key];
    }
    const target = event.target;
    if (target && typeof target.value === 'string') out.value = target.value;
    return out;
  }

  function sendEvent(id, name, args) {
    send({ type: 'event', id, name, args: args.map((a) => plain(a)) });
  }

  function same(a, b) {
    return JSON.stringify(a === undefined ? null : a) === JSON.stringify(b === undefined ? null : b);
  }

  // The user changed a prop in the browser: keep it here, tell the server, and
  // never report a value that the server has just set.
  function userChanged(id, prop, value) {
    if (applyingServerUpdate > 0) return;
    const record = elements[id];
    if (!record) return;
    const props = record.props || {};
    if (same(props[prop], value)) return;
    elements[id] = { ...record, props: { ...props, [prop]: value } };
    sendEvent(id, 'update:' + prop, [value]);
  }

  const keyModifiers = new Set(['enter', 'tab', 'delete', 'esc', 'space', 'up', 'down', 'left', 'right']);

  // "keyup.enter" -> the keyup listener, only for Enter; "click.stop" -> with stopPropagation.
  function listener(id, event) {
    const [name, ...modifiers] = event.split('.');
    let fn = (...args) => { keepDone(id, args); sendEvent(id, event, args); };
    const keys = modifiers.filter((m) => keyModifiers.has(m));
    const others = modifiers.filter((m) => !keyModifiers.has(m));
    if (others.length > 0) fn = withModifiers(fn, others);
    if (keys.length > 0) fn = withKeys(fn, keys);
    return [toHandlerKey(camelize(name)), fn];
  }

  // An event that hands over a done callback (a tree node's lazy load) is done when
  // the server next updates the element: its answer is in that update.
  const waitingDone = {};  // id -> callbacks
  function keepDone(id, args) {
    for (const arg of args) {
      if (arg !== null && typeof arg === 'object' && typeof arg.done === 'function') (waitingDone[id] ||= []).push(arg.done);
    }
  }

  function callDone(ids) {
    for (const id of ids) {
      const callbacks = waitingDone[id];
      if (!callbacks) continue;
      delete waitingDone[id];
      for (const done of callbacks) done();
    }
  }

  function addListener(attrs, key, fn) {
    const earlier = attrs[key];
    attrs[key] = earlier ? (...args) => { earlier(...args); fn(...args); } : fn;
  }

  // ---- rendering ----------------------------------------------------------

  const compiled = new Map();
  // Props whose name starts with ':' hold a JavaScript expression (a function prop).
  function expression(code) {
    if (!compiled.has(code)) {
      let value;
      try { value = new Function('return (' + code + '\n);')(); } catch (e) { console.error('Клиент страницы: ошибка в выражении', code, e); }
      compiled.set(code, value);
    }
    return compiled.get(code);
  }

  function attributesOf(record) {
    const attrs = {};
    for (const [name, value] of Object.entries(record.props || {})) {
      if (name.startsWith(':')) attrs[name.slice(1)] = expression(value);
      else attrs[name] = value;
    }
    const classes = [record.classes || '', record.visible === false ? 'hidden' : ''].join(' ').trim();
    if (classes) attrs.class = classes;
    if (record.style) attrs.style = record.style;
    const id = record.id;
    attrs.ref = (instance) => { if (instance) refs[id] = instance; };
    const models = record.models || [];
    for (const prop of models) addListener(attrs, 'onUpdate:' + prop, (value) => userChanged(id, prop, value));
    for (const event of record.events || []) {
      if (event.startsWith('update:') && models.includes(event.slice(7))) continue;  // reported as a model change
      const [key, fn] = listener(id, event);
      addListener(attrs, key, fn);
    }
    return attrs;
  }

  // Panel containers (q-tab-panels, q-carousel, q-stepper) pick their panels by
  // the props of the vnodes in their slot, so those props ride on the wrapper too.
  const vnodeProps = ['name', 'disable'];

  function childNodes(ids) {
    return (ids || []).map((child) => {
      const props = { eid: child, key: child };
      const childProps = (elements[child] && elements[child].props) || {};
      for (const name of vnodeProps) if (name in childProps) props[name] = childProps[name];
      return h(ElementView, props);
    });
  }

  // Elements the server marks so are made at their first show, then kept; so is
  // every dialog at its first opening (a page has several, a load opens none).
  const madeOnce = new Set();

  function waitsToBeMade(id, record) {
    if (madeOnce.has(id)) return false;
    if (record.tag === 'q-dialog') return !(record.props && record.props.modelValue);
    return record.atFirstShow === true && record.visible === false;
  }

  // A tooltip on its element's own hover and focus is made at the first of them: a
  // page shows many tooltips, of which a load shows none. The element listens for
  // that moment and hands the event to the tooltip once it is there.
  const tooltipsMade = shallowReactive({});  // element id -> true

  function waitingTooltip(child) {
    const record = elements[child];
    if (!record || record.tag !== 'q-tooltip') return false;
    const props = record.props || {};
    return !('target' in props || 'noParentEvent' in props || 'modelValue' in props);
  }

  function withoutWaitingTooltips(id, children, attrs) {
    if (!children || children.length === 0 || tooltipsMade[id]) return children;
    const others = children.filter((child) => !waitingTooltip(child));
    if (others.length === children.length) return children;
    const makeTooltips = (event) => {
      if (tooltipsMade[id]) return;
      const anchor = event.currentTarget;
      const target = event.target;
      tooltipsMade[id] = true;
      nextTick(() => {
        if (event.type === 'pointerenter') {
          anchor.dispatchEvent(new PointerEvent('pointerenter', event));
          return;
        }
        // The copy goes where focus is, as the real one did, and no further than the element.
        const stop = (copy) => copy.stopPropagation();
        anchor.addEventListener('focusin', stop, { once: true });
        target.dispatchEvent(new FocusEvent('focusin', { bubbles: true, relatedTarget: event.relatedTarget }));
        anchor.removeEventListener('focusin', stop);
      });
    };
    addListener(attrs, 'onPointerenter', makeTooltips);
    addListener(attrs, 'onFocusin', makeTooltips);
    return others;
  }

  function renderElement(id) {
    const record = elements[id];
    if (!record) return null;
    if (waitsToBeMade(id, record)) return null;
    madeOnce.add(id);
    const attrs = attributesOf(record);
    const children = withoutWaitingTooltips(id, record.children, attrs);
    const isComponent = record.tag.startsWith('q-');
    if (!isComponent) {
      const content = childNodes(children);
      if (record.text) content.unshift(record.text);
      return h(record.tag, attrs, content);
    }
    const slots = {};
    if (record.text || (children && children.length > 0)) {
      slots.default = () => {
        const content = childNodes(children);
        if (record.text) content.unshift(record.text);
        return content;
      };
    }
    for (const [slot, ids] of Object.entries(record.slots || {})) slots[slot] = () => childNodes(ids);
    return h(resolveComponent(record.tag), attrs, slots);
  }

  const ElementView = {
    name: 'PageElement',
    inheritAttrs: false,
    props: { eid: { type: Number, required: true } },
    setup(props) {
      return () => renderElement(props.eid);
    },
  };

  // ---- the first screen, for the next load ---------------------------------

  // The user did something, by hand or by a script's click: what shows is no longer the first screen.
  let acted = false;
  for (const name of ['pointerdown', 'click', 'keydown', 'wheel', 'touchstart']) {
    window.addEventListener(name, () => { acted = true; }, { capture: true, passive: true, once: true });
  }

  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const idle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // The markup without what must not run or load twice: scripts, frames' pages.
  function screenMarkup(root) {
    const copy = root.cloneNode(true);
    for (const script of copy.querySelectorAll('script')) script.remove();
    for (const frameElement of copy.querySelectorAll('iframe')) {
      frameElement.removeAttribute('src');
      frameElement.removeAttribute('srcdoc');
    }
    return copy.innerHTML;
  }

  // Once connected, the fonts in, what the server sent on connect taken in and the
  // components' own delayed measuring done, the screen is what a load of this data
  // settles to; it goes to the server unless the user has already acted.
  async function keepFirstScreen(root) {
    while (!client.connected) await idle(20);
    await document.fonts.ready;
    await idle(300);
    await frame();
    await frame();
    if (acted || !client.connected || document.querySelector('.q-dialog, .q-menu') !== null) return;
    send({
      type: 'first_screen',
      markup: screenMarkup(root),
      bodyClass: document.body.getAttribute('class') || '',
      bodyStyle: document.body.getAttribute('style') || '',
      width: window.innerWidth,
      height: window.innerHeight,
    });
  }

  // ---- start --------------------------------------------------------------

  // A first screen kept from an earlier load of the same data may be on screen: its
  // <body> attributes go, ours and Quasar's come, and the mount replaces its markup,
  // all in this one task, so no frame shows a state between them.
  const root = document.getElementById('app');
  if (root.firstElementChild !== null) {
    document.body.removeAttribute('class');
    document.body.removeAttribute('style');
  }
  addCss('.page-notify .q-notification__message { white-space: pre-line; }');
  applyPage({ title: data.title, css: data.css, colors: data.colors, body: data.body });
  const app = createApp({ render: () => h(ElementView, { eid: data.root }) });
  app.use(Quasar, { lang: Quasar.Lang && Quasar.Lang.ru });
  app.mount('#app');
  connect();
  if (root.hasAttribute('data-keep-first-screen')) keepFirstScreen(root);
})();
