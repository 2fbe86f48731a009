// The search's results, one case per behaviour, on the wiki of
// search-wiki.mjs: the excerpt around the first match with the matched words
// marked, the link to the match's section, the true number of matches and
// the way to all of them, a visible "Keine Treffer", typing errors and
// prefixes, and axe-core on the results.
// Usage: node search.mjs BASE_URL CHROMIUM_PATH
import { axeViolations, checker, launch, pages } from './harness.mjs';

const [base, executablePath] = process.argv.slice(2);
const { check, finish } = checker('search test');

const browser = await launch(executablePath);
const { errors, open: openURL } = pages(browser);
const open = () => openURL(`${base}/quartalsbericht.html`, { viewport: { width: 1280, height: 800 } });
// Types `query` into the box and waits for its answer in the status line
// (emptied first, so that an earlier query's answer does not count).
async function search(page, query) {
  await page.evaluate(() => { document.getElementById('search-status').textContent = ''; });
  await page.fill('#search-input', query);
  await page.waitForFunction(() => /Treffer/.test(document.getElementById('search-status').textContent));
}
const links = (page) => page.locator('#search-results a');
async function run(fn) {
  try {
    await fn();
  } catch (e) {
    check(false, `unexpected error: ${e.message.split('\n')[0]}`);
  }
}

try {
  // A word deep in a page: the excerpt stands around it, marked, and the
  // result links the section it is in.
  await run(async () => {
    const page = await open();
    await search(page, 'zebrafisch');
    check((await links(page).count()) === 1, 'one page holds the word');
    check((await links(page).first().getAttribute('href')) === '/anleitung.html#installation',
          `the result links the section of the match (${await links(page).first().getAttribute('href')})`);
    const excerpt = links(page).first().locator('span').nth(1);
    const text = await excerpt.textContent();
    check(text.startsWith('…') && !text.includes('Einleitung') && text.includes('Zebrafisch'),
          `the excerpt stands around the first match, not at the page's start (${text})`);
    const marks = await excerpt.locator('mark').allTextContents();
    check(marks.length === 2 && marks.every((m) => m === 'Zebrafisch'), `the matched words are marked (${marks})`);
    await search(page, 'algenkratzer');
    check((await links(page).first().getAttribute('href')) === '/anleitung.html#pflege-im-winter',
          `a Markdown heading's id is the link's fragment (${await links(page).first().getAttribute('href')})`);
    await links(page).first().click();
    await page.waitForURL('**/anleitung.html#pflege-im-winter');
    check(await page.evaluate(() => document.getElementById('pflege-im-winter') !== null), 'and names the heading');
    await page.context().close();
  });

  // The status tells how many pages match; "Weitere Treffer anzeigen" shows
  // the rest, ten at a time, until all are there.
  await run(async () => {
    const page = await open();
    await search(page, 'gemeinsam');
    check((await page.locator('#search-status').textContent()) === '43 Treffer', 'the status counts every match');
    check((await links(page).count()) === 10, 'ten are shown at first');
    const more = page.locator('#search-more');
    for (let shown = 10; shown < 43; shown += 10) {
      check(await more.isVisible(), `with a button for more (${shown} shown)`);
      await more.click();
      await page.waitForFunction((n) => document.querySelectorAll('#search-results a').length > n, shown);
    }
    const hrefs = await links(page).evaluateAll((all) => all.map((a) => a.getAttribute('href')));
    check(hrefs.length === 43 && new Set(hrefs).size === 43, `all 43 pages can be reached (${hrefs.length})`);
    check(!(await more.isVisible()), 'then the button goes');
    check(await page.evaluate(() => document.activeElement.closest('#search-results') !== null),
          'the focus moves to the first result added');
    const found = await axeViolations(page);
    check(found.length === 0, `axe: no critical or serious violation on the results${found.length ? ': ' + found.join('; ') : ''}`);
    await page.context().close();
  });

  // Nothing matches: the box says so where it can be seen.
  await run(async () => {
    const page = await open();
    await search(page, 'xylophonquark');
    const status = page.locator('#search-status');
    check((await status.textContent()) === 'Keine Treffer' && (await status.isVisible()), 'a visible "Keine Treffer"');
    check((await links(page).count()) === 0 && !(await page.locator('#search-more').isVisible()),
          'and no result or button');
    const found = await axeViolations(page);
    check(found.length === 0, `axe: no critical or serious violation without results${found.length ? ': ' + found.join('; ') : ''}`);
    await page.context().close();
  });

  // Typing errors and word starts still find the page.
  await run(async () => {
    const page = await open();
    for (const query of ['zebrafich', 'zebraf', 'ANLEITUNG']) {
      await search(page, query);
      const hrefs = await links(page).evaluateAll((all) => all.map((a) => a.getAttribute('href')));
      check(hrefs.some((h) => h.startsWith('/anleitung.html')), `"${query}" finds the page (${hrefs})`);
    }
    await page.context().close();
  });

  // A word only in the title: the excerpt is the page's start, the link the
  // page itself, the word marked in the title.
  await run(async () => {
    const page = await open();
    await search(page, 'quartalsbericht');
    const link = links(page).first();
    check((await link.getAttribute('href')) === '/quartalsbericht.html', 'the result links the page');
    check((await link.locator('span').nth(1).textContent()).startsWith('Zahlen und Tabellen'), 'the excerpt is its start');
    check((await link.locator('span').first().locator('mark').textContent()) === 'Quartalsbericht',
          'the word is marked in the title');
    await page.context().close();
  });

  check(errors.length === 0, `no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} catch (e) {
  check(false, `unexpected error: ${e.message}`);
} finally {
  await browser.close();
}

finish();
