// Shared behaviour of the resource pages: the node id from the address fragment,
// the load message to the window holding the frame, the state interface, the
// slide stepper and small helpers for controls.
(function () {
  'use strict';

  const Resource = {};

  // The frame is opened as "...page.html#/<node id>"; any id is fine, none too.
  Resource.nodeId = function () {
    const hash = String(location.hash || '');
    if (!hash.startsWith('#/')) return '';
    try {
      return decodeURIComponent(hash.slice(2));
    } catch (error) {
      return hash.slice(2);
    }
  };

  // The holder listens for the plain word once the page has loaded; only a window
  // of our own origin gets it.
  Resource.announce = function (word) {
    const post = () => {
      document.documentElement.dataset.loaded = word;
      window.parent.postMessage(word, '/');
    };
    if (document.readyState === 'complete') post();
    else window.addEventListener('load', post, { once: true });
  };

  // The holder doubles backslashes, escapes single quotes and folds every run of
  // white space into one blank before handing the text back. Writing everything
  // outside printable ASCII (blanks included) as \u escapes keeps the text exact.
  Resource.encodeState = function (value) {
    return JSON.stringify(value).replace(/[^\x21-\x7e]/g,
      (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
  };

  // Installs window.App.serializer over a page's state. capture() returns a plain
  // object; restore(object) puts it on screen and may throw on a shape it rejects,
  // in which case the screen goes back to what it was.
  Resource.keepState = function (pageName, capture, restore) {
    const version = 1;
    const serializer = {
      serialize() {
        return Resource.encodeState({ page: pageName, v: version, state: capture() });
      },
      deserialize(text) {
        let parsed;
        try {
          parsed = JSON.parse(String(text));
        } catch (error) {
          console.warn('Состояние не прочитано:', error.message);
          return false;
        }
        if (!parsed || typeof parsed !== 'object' || parsed.page !== pageName || parsed.v !== version ||
            !parsed.state || typeof parsed.state !== 'object') {
          console.warn('Состояние другой страницы или версии пропущено');
          return false;
        }
        const before = capture();
        try {
          restore(parsed.state);
          return true;
        } catch (error) {
          console.warn('Состояние не применено:', error.message);
          try { restore(before); } catch (ignored) { /* the page keeps what it shows */ }
          return false;
        }
      },
    };
    window.App = { serializer };
    return serializer;
  };

  // Readers that turn any stored value into a sane one.
  Resource.int = function (value, min, max, fallback) {
    const n = Number(value);
    if (!Number.isFinite(n)) return fallback;
    return Math.min(max, Math.max(min, Math.round(n)));
  };
  Resource.num = function (value, min, max, fallback) {
    const n = Number(value);
    if (!Number.isFinite(n)) return fallback;
    return Math.min(max, Math.max(min, n));
  };
  Resource.text = function (value, maxLength = 200) {
    return typeof value === 'string' ? value.slice(0, maxLength) : '';
  };
  Resource.oneOf = function (value, allowed, fallback) {
    return allowed.includes(value) ? value : fallback;
  };
  Resource.list = function (value, maxLength = 1000) {
    return Array.isArray(value) ? value.slice(0, maxLength) : [];
  };

  // Pupils type "2,5" as often as "2.5"; blanks and a trailing unit are forgiven.
  Resource.parseNumber = function (typed) {
    const cleaned = String(typed || '').replace(/\s+/g, '').replace(',', '.').replace(/[^0-9.+\-eE]+$/, '');
    if (cleaned === '' || !/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(cleaned)) return NaN;
    return Number(cleaned);
  };
  Resource.sameNumber = function (typed, expected, tolerance = 1e-9) {
    const n = Resource.parseNumber(typed);
    return Number.isFinite(n) && Math.abs(n - expected) <= tolerance * Math.max(1, Math.abs(expected));
  };

  // Numbers as a Russian text: a decimal comma and thin groups of thousands.
  Resource.format = function (value, digits = 0) {
    return Number(value).toLocaleString('ru-RU', { minimumFractionDigits: digits, maximumFractionDigits: digits });
  };

  // The value of the checked radio button of a group, or "".
  Resource.radioValue = function (root, name) {
    const checked = root.querySelector(`input[type="radio"][name="${name}"]:checked`);
    return checked ? checked.value : '';
  };
  Resource.setRadio = function (root, name, value) {
    for (const input of root.querySelectorAll(`input[type="radio"][name="${name}"]`)) {
      input.checked = input.value === value;
    }
  };

  // Step-by-step slides: every ".slide" inside root, one shown at a time, with
  // the buttons [data-prev] and [data-next], the counter [data-counter] and the
  // progress bar [data-progress]. onChange(index) runs after each move.
  Resource.slides = function (root, onChange = () => {}) {
    const slides = Array.from(root.querySelectorAll('.slide'));
    const prev = root.querySelector('[data-prev]');
    const next = root.querySelector('[data-next]');
    const counter = root.querySelector('[data-counter]');
    const progress = root.querySelector('[data-progress]');
    const dots = root.querySelector('[data-dots]');
    let index = 0;

    if (dots) {
      slides.forEach((slide, i) => {
        const dot = document.createElement('button');
        dot.type = 'button';
        dot.className = 'dot';
        dot.title = slide.dataset.title || `Шаг ${i + 1}`;
        dot.setAttribute('aria-label', dot.title);
        dot.addEventListener('click', () => go(i));
        dots.appendChild(dot);
      });
    }

    function go(target) {
      index = Resource.int(target, 0, slides.length - 1, 0);
      slides.forEach((slide, i) => slide.classList.toggle('active', i === index));
      prev.disabled = index === 0;
      next.disabled = index === slides.length - 1;
      if (counter) counter.textContent = `Шаг ${index + 1} из ${slides.length}`;
      if (progress) progress.style.width = `${((index + 1) / slides.length) * 100}%`;
      if (dots) Array.from(dots.children).forEach((dot, i) => dot.classList.toggle('done', i <= index));
      onChange(index);
    }

    prev.addEventListener('click', () => go(index - 1));
    next.addEventListener('click', () => go(index + 1));
    // A key that steps is the page's own (defaultPrevented, so the program holding the
    // page leaves it alone); past the first or last step the key is left to the program.
    document.addEventListener('keydown', (event) => {
      if (event.target.closest && event.target.closest('input, select, textarea')) return;
      let target = index;
      if (event.key === 'ArrowRight' || event.key === 'PageDown') target = index + 1;
      if (event.key === 'ArrowLeft' || event.key === 'PageUp') target = index - 1;
      if (target === index || target < 0 || target >= slides.length) return;
      event.preventDefault();
      go(target);
    });
    go(0);
    return {
      get index() { return index; },
      get count() { return slides.length; },
      go,
    };
  };

  // Tasks with typed or chosen answers. Each [data-task] holds either a text
  // input (data-kind="number", data-answer, optional data-tolerance) or radio
  // buttons (data-kind="choice", data-answer = the right value), a [data-mark]
  // and an optional [data-hint] shown after a wrong answer. [data-check] checks,
  // [data-reset] clears, [data-score] tells the result. Editing a checked task
  // clears its mark: the mark always speaks of the answer on screen.
  Resource.quiz = function (root, onChange = () => {}) {
    const tasks = Array.from(root.querySelectorAll('[data-task]'));
    const score = root.querySelector('[data-score]');
    let results = tasks.map(() => null);

    tasks.forEach((task, i) => {
      // What can be typed is what the state keeps.
      for (const input of task.querySelectorAll('input[type="text"]')) input.maxLength = 60;
      for (const radio of task.querySelectorAll('input[type="radio"]')) {
        if (!radio.name) radio.name = `task-${i}`;
      }
      task.addEventListener('input', () => {
        if (results[i] !== null) {
          results[i] = null;
          render();
        }
        onChange();
      });
    });

    function answerOf(task) {
      if (task.dataset.kind === 'choice') {
        const checked = task.querySelector('input[type="radio"]:checked');
        return checked ? checked.value : '';
      }
      return task.querySelector('input[type="text"]').value;
    }
    function setAnswer(task, value) {
      if (task.dataset.kind === 'choice') {
        for (const radio of task.querySelectorAll('input[type="radio"]')) radio.checked = radio.value === value;
      } else {
        task.querySelector('input[type="text"]').value = value;
      }
    }
    function isRight(task) {
      const answer = answerOf(task);
      if (task.dataset.kind === 'choice') return answer === task.dataset.answer;
      const expected = Number(task.dataset.answer);
      const tolerance = Number(task.dataset.tolerance || 0) || 1e-9 * Math.max(1, Math.abs(expected));
      const typed = Resource.parseNumber(answer);
      return Number.isFinite(typed) && Math.abs(typed - expected) <= tolerance;
    }

    function render() {
      tasks.forEach((task, i) => {
        const mark = task.querySelector('[data-mark]');
        const result = results[i];
        task.classList.toggle('right', result === true);
        task.classList.toggle('wrong', result === false);
        if (mark) {
          mark.textContent = result === true ? '✓' : result === false ? '✗' : '';
          mark.className = 'mark' + (result === true ? ' ok' : result === false ? ' bad' : '');
        }
        const hint = task.querySelector('[data-hint]');
        if (hint) hint.hidden = result !== false;
      });
      if (score) {
        const checked = results.filter((r) => r !== null).length;
        const right = results.filter((r) => r === true).length;
        score.textContent = checked === 0 ? 'Ответьте и нажмите «Проверить»' : `Верно: ${right} из ${tasks.length}`;
        score.classList.toggle('all-right', right === tasks.length);
      }
    }

    function check() {
      results = tasks.map((task) => (answerOf(task) === '' ? false : isRight(task)));
      render();
      onChange();
    }
    function reset() {
      tasks.forEach((task) => setAnswer(task, ''));
      results = tasks.map(() => null);
      render();
      onChange();
    }
    const checkButton = root.querySelector('[data-check]');
    const resetButton = root.querySelector('[data-reset]');
    if (checkButton) checkButton.addEventListener('click', check);
    if (resetButton) resetButton.addEventListener('click', reset);
    render();

    return {
      check,
      reset,
      capture() {
        return { answers: tasks.map(answerOf), results: results.slice() };
      },
      restore(state) {
        const answers = Resource.list(state && state.answers, tasks.length);
        const stored = Resource.list(state && state.results, tasks.length);
        tasks.forEach((task, i) => setAnswer(task, Resource.text(answers[i], 60)));
        results = tasks.map((_, i) => (stored[i] === true || stored[i] === false ? stored[i] : null));
        render();
      },
    };
  };

  // Canvas drawn at the screen's pixel density, in CSS pixels.
  Resource.sharpCanvas = function (canvas) {
    const ratio = Math.max(1, Math.min(3, window.devicePixelRatio || 1));
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const context = canvas.getContext('2d');
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { context, width, height };
  };

  document.documentElement.dataset.node = Resource.nodeId();
  window.addEventListener('hashchange', () => { document.documentElement.dataset.node = Resource.nodeId(); });

  window.Resource = Resource;
})();
