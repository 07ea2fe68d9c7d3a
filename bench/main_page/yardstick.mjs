// The yardstick of the main page's benchmarks: the main page's own style sheets and
// front-end scripts, by the very addresses the main page uses (so the browser's cache
// treats both alike), without the page client and the page's data.
export function yardstickHtml(mainHtml) {
  const sheets = [...mainHtml.matchAll(/<link rel="stylesheet" href="([^"]+)">/g)].map((m) => m[1]);
  const scripts = [...mainHtml.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1])
    .filter((src) => !src.split('?')[0].endsWith('/client.js'));
  return `<!DOCTYPE html>
<html lang="ru"><head><meta charset="utf-8"><title>Мерило</title>
${sheets.map((href) => `<link rel="stylesheet" href="${href}">`).join('\n')}
</head><body><div id="app"></div>
${scripts.map((src) => `<script src="${src}"></script>`).join('\n')}
<script>
(function () {
  const { createApp, h, resolveComponent } = Vue;
  const app = createApp({ render: () => h(resolveComponent('q-layout'), { view: 'hHh lpR fFf' },
    { default: () => h(resolveComponent('q-page-container'), null, { default: () => h(resolveComponent('q-btn'), { label: 'Мерило', icon: 'home' }) }) }) });
  app.use(Quasar, { lang: Quasar.Lang && Quasar.Lang.ru });
  app.mount('#app');
  window.pageClient = { connected: false };
  const token = new URLSearchParams(location.search).get('token');
  const socket = new WebSocket('ws://' + location.host + '/_ws?page=yardstick&token=' + encodeURIComponent(token));
  socket.onopen = () => { window.pageClient.connected = true; };
})();
</script>
</body></html>
`;
}
