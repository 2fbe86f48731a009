// The two page forms side by side: a page of the compact form, once its menu
// and history are in place, shows what the same page of the default form
// shows (menu with its marks, history, content, scroll position of the
// menu), and without script it leads to the plain pages of the menu and of
// the file's history.
// Usage: node forms.mjs DEFAULT_BASE_URL COMPACT_BASE_URL CHROMIUM_PATH
import { checker, launch, pages } from './harness.mjs';

const [plain, compact, executablePath] = process.argv.slice(2);
const { check, finish } = checker('forms test');

const browser = await launch(executablePath);
const { errors, open: openURL } = pages(browser);
const open = (base, path, options = {}) =>
  openURL(`${base}${path}`, { viewport: { width: 1280, height: 240 }, ...options });

// What a reader meets on the page once it has loaded everything it loads.
async function view(page) {
  await page.locator('#history li').first().waitFor({ state: 'attached' });
  return page.evaluate(() => ({
    menu: document.querySelector('#sidebar nav > ul').innerHTML,
    scroll: document.getElementById('sidebar').scrollTop,
    history: document.querySelector('#history ul').innerHTML,
    heading: document.querySelector('main .max-w-screen-xl').firstElementChild.outerHTML,
    content: document.getElementById('inhalt').innerHTML,
    notice: (document.getElementById('version-notice') || {}).outerHTML || '',
  }));
}

try {
  // The top page, a deep page (scrolled menu, open folders), and an older
  // version, reached through the history of the latest one.
  const paths = ['/Start.html', '/guide/advanced/definitions.html', '/notes/meeting-notes.html'];
  const first = await open(plain, '/notes/meeting-notes.html');
  paths.push('/notes/' + (await first.locator('#history li a').first().getAttribute('href')).slice(2));
  await first.context().close();
  for (const path of paths) {
    const a = await open(plain, path);
    const b = await open(compact, path);
    const [va, vb] = [await view(a), await view(b)];
    for (const key of Object.keys(va)) {
      check(va[key] === vb[key], `${path}: the ${key} is the same in both forms` + (key === 'scroll' ? ` (${va[key]})` : '') +
            (va[key] === vb[key] ? '' : ` (${String(va[key]).slice(0, 80)} | ${String(vb[key]).slice(0, 80)})`));
    }
    check(va.menu.includes('aria-current="page"'), `${path}: the menu marks the page`);
    await a.context().close();
    await b.context().close();
  }

  // Without script: the compact page leads to the plain menu and history pages.
  const page = await open(compact, '/guide/writing-pages.html', { javaScriptEnabled: false });
  const menuLink = page.locator('#sidebar a', { hasText: 'Menü als Seite' });
  check(await menuLink.isVisible(), 'without script the sidebar links the plain menu');
  await menuLink.click();
  await page.waitForLoadState();
  const menuLinks = await page.$$eval('nav a[href]', (as) => as.map((a) => a.getAttribute('href')));
  check(menuLinks.includes('/guide/writing-pages.html') && menuLinks.includes('/guide/advanced/definitions.html'),
        `the plain menu lists the pages, folders open (${menuLinks.length} links)`);
  for (const href of menuLinks) {
    const response = await page.request.get(new URL(href, compact).href);
    check(response.status() === 200, `plain menu: ${href} answers 200`);
  }
  await page.goto(`${compact}/guide/writing-pages.html`);
  const historyLink = page.locator('main a', { hasText: 'Historie als Seite' });
  check(await historyLink.isVisible(), 'without script the tab bar links the plain history');
  await historyLink.click();
  await page.waitForLoadState();
  const versions = await page.$$eval('#history-list a[href]', (as) => as.map((a) => a.href));
  check(versions.length >= 1, `the plain history lists the versions (${versions.length})`);
  for (const href of versions) {
    const response = await page.request.get(href);
    check(response.status() === 200, `plain history: ${new URL(href).pathname} answers 200`);
  }
  await page.context().close();

  check(errors.length === 0, `no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} catch (e) {
  check(false, `unexpected error: ${e.message}`);
} finally {
  await browser.close();
}

finish();
