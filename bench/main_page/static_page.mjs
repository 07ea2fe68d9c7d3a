// The static peer of the main page: its first screen as the browser shows it once
// the page has settled, saved as plain HTML with its style sheets (by the very
// addresses the main page uses) and its inline styles, without a single script. The
// resource frame stays, as it is part of that screen.

// Runs in the settled main page; returns the static page's text.
export function savedFirstScreen() {
  const copy = document.documentElement.cloneNode(true);
  for (const script of copy.querySelectorAll('script')) script.remove();
  return '<!DOCTYPE html>\n' + copy.outerHTML;
}

// The page saved from a main page that the tab shows, settled: connected, the
// resource frame loaded, the icon font in.
export async function saveStaticPage(page) {
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.evaluate(savedFirstScreen);
}
