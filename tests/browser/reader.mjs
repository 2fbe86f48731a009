// What a reader does beyond the layout's basics, one case per behaviour:
// versions, links to Markdown files, search, orientation, keyboard,
// accessibility (axe-core), print and dark mode.
// Usage: node reader.mjs BASE_URL CHROMIUM_PATH
import { axeViolations, checker, launch, pages } from './harness.mjs';

const [base, executablePath] = process.argv.slice(2);
const { check, finish } = checker('reader test');

const browser = await launch(executablePath);
const { errors, open: openURL } = pages(browser);
const open = (viewport, path, options = {}) => openURL(`${base}${path}`, { viewport, ...options });
const wide = { width: 1280, height: 800 };
const narrow = { width: 375, height: 740 };

const axeCheck = async (page, kind) => {
  const found = await axeViolations(page);
  check(found.length === 0, `axe: no critical or serious violation, ${kind}${found.length ? ': ' + found.join('; ') : ''}`);
};
// One case: an exception fails it and leaves the others to run.
async function run(fn) {
  try {
    await fn();
  } catch (e) {
    check(false, `unexpected error: ${e.message.split('\n')[0]}`);
  }
}
const sidebarOut = async (page) => (await page.locator('#sidebar').boundingBox()).x < -200;

try {
  // A history entry opens its version, which shows the notice and links back.
  // The demo's meeting notes change in several commits.
  await run(async () => {
    const page = await open(wide, '/notes/meeting-notes.html');
    await page.locator('#tabs button', { hasText: 'Historie' }).click();
    const entries = page.locator('#history li a');
    await entries.nth(1).waitFor();
    check((await entries.count()) >= 2, 'the history entries are links');
    const current = page.locator('#history li [aria-current]');
    check((await current.count()) === 1, 'one history entry is marked as the version shown');
    await axeCheck(page, 'history tab shown');
    const older = entries.first();
    const href = await older.getAttribute('href');
    check(/^\.\/[^/]+_[0-9a-f]+\.html$/.test(href), `the entry links its version in the same folder (${href})`);
    await older.click();
    await page.waitForLoadState();
    check(page.url().endsWith(href.slice(1)), `the entry opens its version (${page.url()})`);
    const notice = page.locator('#version-notice');
    check(await notice.isVisible(), 'an older version shows the notice');
    const back = notice.locator('a');
    check((await back.getAttribute('href')) === './meeting-notes.html', 'the notice links the latest version');
    check(/\d{4}-\d\d-\d\d \d\d:\d\d:\d\d/.test(await notice.textContent()), 'and tells the version\'s date');
    await page.locator('#history li [aria-current]').waitFor({ state: 'attached' });
    check((await page.locator('#history li [aria-current]').getAttribute('href')) === href,
          'the older version\'s own entry is the marked one');
    await axeCheck(page, 'older version');
    await back.click();
    await page.waitForLoadState();
    check(page.url().endsWith('/notes/meeting-notes.html'), 'and leads back to it');
    check((await page.locator('#version-notice').count()) === 0, 'the latest version shows no notice');
    await page.context().close();
  });

  // A link to a Markdown file, in a page inside a folder, loads its page.
  await run(async () => {
    const page = await open(wide, '/guide/writing-pages.html');
    const link = page.locator('#inhalt a', { hasText: 'Getting started' });
    check((await link.getAttribute('href')) === 'getting-started.html', 'the .md link is written as .html');
    check((await page.locator('#inhalt a', { hasText: 'definition lists' }).getAttribute('href')) ===
          'advanced/definitions.html#top', 'with its fragment kept');
    await link.click();
    await page.waitForLoadState();
    check(page.url().endsWith('/guide/getting-started.html') &&
          (await page.locator('main h1').first().textContent()) === 'Getting started', 'and opens the page');
    await page.context().close();
  });

  // A word that stands only in one page's body finds that page; Enter opens it.
  await run(async () => {
    const page = await open(wide, '/Start.html');
    const requests = [];
    page.on('request', (r) => requests.push(new URL(r.url()).pathname));
    check(!requests.some((p) => p.includes('search')), 'nothing of the search is fetched before it is used');
    await page.keyboard.press('/');
    check(await page.evaluate(() => document.activeElement.id === 'search-input'), '"/" focuses the search box');
    await page.keyboard.type('quokka');
    const results = page.locator('#search-results a');
    await results.first().waitFor();
    check((await results.count()) === 1, 'the search lists one page');
    const href = await results.first().getAttribute('href');
    check(/^\/guide\/writing-pages\.html(#|$)/.test(href), `the page that holds the word (${href})`);
    check((await results.first().textContent()).includes('Writing pages'), 'with its title');
    await page.keyboard.press('ArrowDown');
    check(await page.evaluate(() => document.activeElement.closest('#search-results') !== null), 'the arrow key moves to the results');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await page.waitForURL((u) => u.pathname === '/guide/writing-pages.html');
    check(true, 'Enter opens it');
    await page.context().close();
  });

  // A deep page loads with its menu entry marked and in view.
  await run(async () => {
    const page = await open({ width: 1280, height: 400 }, '/guide/advanced/definitions.html');
    const entry = page.locator('#sidebar a[aria-current="page"]');
    check((await entry.count()) === 1 && (await entry.getAttribute('href')) === '/guide/advanced/definitions.html',
          'the page\'s menu entry carries aria-current="page"');
    const marked = await entry.evaluate((e) => getComputedStyle(e).backgroundColor);
    const plain = await page.locator('#sidebar a:not([aria-current])').first().evaluate((e) => getComputedStyle(e).backgroundColor);
    check(marked !== plain, `and is marked visibly (${marked})`);
    check(await entry.evaluate((e) => {
      const r = e.getBoundingClientRect(), s = document.getElementById('sidebar').getBoundingClientRect();
      return r.top >= s.top && r.bottom <= Math.min(s.bottom, window.innerHeight);
    }), 'and is in view');
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    check((await page.locator('#sidebar').boundingBox()).y === 0, 'the sidebar stays in view as the page scrolls');
    await axeCheck(page, 'latest version, deep page');
    await page.context().close();
  });

  // Narrow screen: Escape closes the menu; while closed, Tab skips its links.
  await run(async () => {
    const page = await open(narrow, '/guide/advanced/definitions.html');
    await axeCheck(page, 'narrow, menu closed');
    await page.focus('#menu-btn');
    await page.keyboard.press('Tab');
    check(await page.evaluate(() => !document.getElementById('sidebar').contains(document.activeElement)),
          'with the narrow menu closed, Tab from the menu button skips the menu links');
    check((await page.getAttribute('#menu-btn', 'aria-expanded')) === 'false', 'the closed menu\'s button says so');
    await page.click('#menu-btn');
    await page.waitForTimeout(400);
    check(!(await sidebarOut(page)) && (await page.getAttribute('#menu-btn', 'aria-expanded')) === 'true', 'the menu opens');
    await axeCheck(page, 'narrow, menu open');
    await page.keyboard.press('Escape');
    await page.waitForTimeout(400);
    check(await sidebarOut(page), 'Escape closes the narrow menu');
    check(await page.evaluate(() => document.activeElement.id === 'menu-btn'), 'and gives the focus back to its button');
    await page.context().close();
  });

  // A skip link leads past the menu; the folder buttons say whether they are open.
  await run(async () => {
    const page = await open(wide, '/Start.html');
    await page.keyboard.press('Tab');
    check(await page.evaluate(() => document.activeElement.getAttribute('href') === '#main'), 'the first Tab reaches the skip link');
    await page.keyboard.press('Enter');
    check(await page.evaluate(() => document.activeElement.id === 'main'), 'which leads to the content');
    const button = page.locator('#sidebar button[aria-expanded]').first();
    check((await button.getAttribute('aria-expanded')) === 'false', 'a closed folder\'s button says so');
    await button.click();
    check((await button.getAttribute('aria-expanded')) === 'true', 'and tells when it opens');
    await axeCheck(page, 'latest version, top page');
    await page.context().close();
  });

  // Print media hides the sidebar; the dark preference changes the background.
  await run(async () => {
    const page = await open(wide, '/guide/writing-pages.html');
    const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const light = await background();
    await page.emulateMedia({ media: 'print' });
    check(await page.evaluate(() => getComputedStyle(document.getElementById('sidebar')).display === 'none' &&
                                    getComputedStyle(document.getElementById('tabs')).display !== 'none' &&
                                    document.getElementById('tabs').offsetParent === null),
          'print media hides the sidebar and the tab buttons');
    await page.emulateMedia({ media: 'screen', colorScheme: 'dark' });
    const dark = await background();
    check(dark !== light, `the dark preference changes the page background (${light} to ${dark})`);
    await axeCheck(page, 'dark mode');
    await page.context().close();
  });

  // At 375 px a wide table scrolls in its own box, not the main area.
  await run(async () => {
    const page = await open(narrow, '/guide/writing-pages.html');
    check(await page.evaluate(() => {
      const main = document.querySelector('main');
      return main.scrollWidth <= main.clientWidth;
    }), 'the main area does not scroll sideways');
    await page.context().close();
  });

  // "/" without the page itself: the index sends the reader to the first page of the menu.
  await run(async () => {
    const page = await open(wide, '/');
    await page.waitForURL((u) => u.pathname !== '/');
    const first = await page.locator('#sidebar nav a').first().getAttribute('href');
    check(new URL(page.url()).pathname === first, `/ leads to the first page of the menu (${page.url()})`);
    await page.context().close();
  });

  check(errors.length === 0, `no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} catch (e) {
  check(false, `unexpected error: ${e.message}`);
} finally {
  await browser.close();
}

finish();
