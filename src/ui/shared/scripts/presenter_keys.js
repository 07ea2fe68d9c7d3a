// The keys of a presenter remote and of the keyboard at the board, on the main page
// and inside the resource frame: Page Down and → press the next button, Page Up and ←
// the previous one, Home and End go to the first and last sibling, F5 and F11 press the
// full-screen button, Escape leaves full screen (outside it, ends the lesson's
// playback), "B" and "." black the screen out until
// the next key or click. A key goes to the server as the button's own event. Keys are
// left alone when something else wants them: a text field, a tree's arrows, a slider, a
// dialog, a focused player's seeking keys, a page that handled the key itself, or Ctrl,
// Alt or Meta held. Runs once per page.
(() => {
  if (window.kestrovaPresenterKeys) return;

  const buttons = { next: 'next_button', previous: 'previous_button', fullScreen: 'full_screen_button', playback: 'playback_button' };
  // Whatever has keys of its own. Checked by its parts rather than by type, as the
  // frame's elements belong to another window.
  const ownKeys = 'input, textarea, select, [contenteditable]:not([contenteditable="false"]), [role="slider"],' +
    ' [role="spinbutton"], [role="listbox"], [role="radiogroup"], [role="menu"], [role="menubar"], [role="grid"],' +
    ' [role="tree"], [role="treeitem"], [role="tablist"], [role="tab"], .q-dialog, .q-menu';
  // A focused player seeks with the arrows, Home and End; the remote's page keys, full
  // screen and the black screen still work over it.
  const players = 'video, audio';
  const seekKeys = ['ArrowLeft', 'ArrowRight', 'Home', 'End'];
  // A click on a node of the page's own trees leaves the focus there, yet the remote
  // must still move on: over a tree the page keys, Home and End move as everywhere
  // (the tree would walk to its own first and last node); its arrows stay its own.
  const treeNodes = '[role="tree"], [role="treeitem"]';
  const pageKeys = ['PageDown', 'PageUp', 'Home', 'End'];
  function movesOverTree(event) {
    const target = event.target;
    if (event.ctrlKey || event.altKey || event.metaKey || !pageKeys.includes(event.key)) return false;
    return Boolean(target) && target.nodeType === 1 && target.ownerDocument === document && Boolean(target.closest(treeNodes));
  }

  const press = (id) => {
    const button = document.getElementById(id);
    if (button && !button.disabled) button.click();
  };
  const toggleFullScreen = () => press(buttons.fullScreen);
  // Home and End have no button: they go as events of the previous and next buttons.
  const signal = (id, name) => {
    const button = document.getElementById(id);
    if (button && !button.disabled) button.dispatchEvent(new Event(name));
  };

  // Full screen shows no header.
  const inFullScreen = () => {
    const header = document.querySelector('.q-header');
    return Boolean(header) && header.getClientRects().length === 0;
  };

  const playbackOn = () => {
    const button = document.getElementById(buttons.playback);
    return Boolean(button) && button.getAttribute('aria-pressed') === 'true';
  };

  let black = null;
  function blackOut() {
    black = document.createElement('div');
    black.id = 'black_screen';
    black.style.cssText = 'position:fixed;inset:0;background:#000;z-index:10000;cursor:none';
    // On the click, not the press, so that the click does not land on what lies below.
    black.addEventListener('click', lightUp);
    document.body.appendChild(black);
  }
  function lightUp() {
    if (black) black.remove();
    black = null;
  }

  function actionOf(event) {
    switch (event.key) {
      case 'PageDown': case 'ArrowRight': return () => press(buttons.next);
      case 'PageUp': case 'ArrowLeft': return () => press(buttons.previous);
      case 'Home': return () => signal(buttons.previous, 'first');
      case 'End': return () => signal(buttons.next, 'last');
      case 'F5': case 'F11': return event.repeat ? null : toggleFullScreen;
      case 'Escape':
        if (inFullScreen()) return toggleFullScreen;
        return playbackOn() ? () => press(buttons.playback) : null;
      default: break;
    }
    // By the key's place too, so that another keyboard layout blacks out as well.
    if (event.code === 'KeyB' || event.code === 'Period' || event.key === 'b' || event.key === 'B' || event.key === '.')
      return event.repeat ? null : blackOut;
    return null;
  }

  function wantedElsewhere(event) {
    if (event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return true;
    if (movesOverTree(event)) return false;
    const target = event.target;
    if (!target || target.nodeType !== 1) return false;
    return Boolean(target.closest(ownKeys) || (seekKeys.includes(event.key) && target.closest(players)));
  }

  function onKey(event) {
    if (black) {
      // Any key brings the picture back, and does nothing else.
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) lightUp();
      return;
    }
    if (wantedElsewhere(event)) return;
    const action = actionOf(event);
    if (!action) return;
    event.preventDefault();
    // Taken before the tree has it: it would walk to its first or last node as well.
    if (movesOverTree(event)) event.stopPropagation();
    action();
  }

  // The black screen catches every key first, and the page keys over a tree come
  // before the tree's own; the rest waits until the page and its elements have had the key.
  function listenIn(target) {
    target.addEventListener('keydown', (event) => { if (black || movesOverTree(event)) onKey(event); }, true);
    target.addEventListener('keydown', (event) => { if (!black) onKey(event); });
  }
  listenIn(window);

  // The resource page is served from here, so its window can be listened to; each
  // page loaded into the frame is a new window.
  function listenInFrame(frame) {
    let frameWindow = null;
    try {
      frameWindow = frame.contentWindow;
      if (!frameWindow || !frameWindow.document || frameWindow.kestrovaKeysForwarded) return;
      frameWindow.kestrovaKeysForwarded = true;
    } catch (refused) {
      return;  // a page of another origin keeps its keys
    }
    listenIn(frameWindow);
  }
  document.addEventListener('load', (event) => {
    if (event.target && event.target.id === 'center_iframe') listenInFrame(event.target);
  }, true);
  const shown = document.getElementById('center_iframe');
  if (shown) listenInFrame(shown);

  // The document's full screen follows what the layout last asked of it (fullOn and
  // fullOff say so), however late the browser's answers come: one granted after the
  // layout had left again is left, one that ends after the layout went in again (the
  // end of the last one) is asked for again. Only an end that nothing asked for, after
  // the document had come in, is the browser's own Escape: the layout leaves with it.
  const root = document.documentElement;
  let fullScreenElement = null;
  let wanted = false;
  let inSinceAsked = false;
  function fullScreenAsked(on) {
    wanted = on;
    inSinceAsked = false;
  }
  const quietly = (asked) => { if (asked && asked.catch) asked.catch(() => {}); };
  document.addEventListener('fullscreenchange', () => {
    const left = fullScreenElement;
    fullScreenElement = document.fullscreenElement;
    if (fullScreenElement === root) {
      inSinceAsked = true;
      if (!wanted) quietly(document.exitFullscreen());
      return;
    }
    if (fullScreenElement || left !== root || !wanted) return;
    if (inSinceAsked) toggleFullScreen();
    else quietly(root.requestFullscreen());
  });

  window.kestrovaPresenterKeys = { blackedOut: () => black !== null, fullScreenAsked };
})()
