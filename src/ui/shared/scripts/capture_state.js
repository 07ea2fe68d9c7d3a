// The inner state of the resource page in the central frame, as its own
// App.serializer.serialize() gives it. Fails when there is no frame or the page
// offers no state interface.
(() => {
  const frame = document.getElementById('center_iframe');
  if (!frame || !frame.contentWindow) throw new Error('в странице нет кадра ресурса');
  const app = frame.contentWindow.App;
  if (!app || !app.serializer || typeof app.serializer.serialize !== 'function') {
    throw new Error('у страницы ресурса нет App.serializer.serialize()');
  }
  return app.serializer.serialize();
})()
