// A function of one text: hands a captured state back to the resource page once it
// reports that it has loaded. The listener is used up by the first message of any
// kind, and a newer one takes the place of one still waiting. It gives the text only
// to the frame that was shown when it was installed, so a state never reaches a page
// loaded later.
(text) => {
  const frame = document.getElementById('center_iframe');
  const waiting = window.kestrovaPendingRestore;
  if (waiting) window.removeEventListener('message', waiting);
  const listener = (event) => {
    window.removeEventListener('message', listener);
    if (window.kestrovaPendingRestore === listener) window.kestrovaPendingRestore = null;
    if (event.data !== 'appLoaded' && event.data !== 'resourcesLoaded') return;
    console.log(event.data);
    const shown = document.getElementById('center_iframe');
    if (!frame || shown !== frame || event.source !== frame.contentWindow) return;
    frame.contentWindow.App.serializer.deserialize(text);
  };
  window.kestrovaPendingRestore = listener;
  window.addEventListener('message', listener);
}
