// The first search of a reader, in headless Chromium: what the browser fetches
// for it (compressed as a web server would send it, gzip level 6) and how long
// the first result list takes after the index has arrived.
//
//   node bench/search-browser.mjs BASE_URL CHROMIUM_PATH PAGE_PATH RUNS
//
// Uses the playwright-core of tests/browser (run tests/suites/browser.sh once
// to install it). Prints one line of key=value pairs (times in ms, medians of RUNS).
import { createRequire } from 'node:module';
import { gzipSync } from 'node:zlib';

const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const [base, executablePath, pagePath, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

// The word of the index found in the most pages: the longest result list to rank.
async function commonestWord() {
  const index = await (await fetch(`${base}/search-index.json`)).json();
  let best = null, most = -1;
  for (const [term, fields] of index.index) {
    const pages = new Set(Object.values(fields).flatMap((postings) => Object.keys(postings))).size;
    if (/^[a-z]{4,}$/.test(term) && pages > most) [best, most] = [term, pages];
  }
  return { word: best, pages: most };
}

const browser = await chromium.launch({
  executablePath,
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const { word, pages } = await commonestWord();
  const afterIndex = [], fromFocus = [];
  let raw = 0, gzip = 0, files = [];
  for (let r = 0; r < runs; r++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${base}${pagePath}`);
    const fetched = [];
    page.on('response', async (response) => {
      const path = new URL(response.url()).pathname;
      if (path === '/search.js' || path === '/search-index.json') fetched.push(response);
    });
    await page.evaluate(() => {
      const list = document.getElementById('search-results');
      window.firstList = new Promise((resolve) => {
        new MutationObserver((m, observer) => {
          if (list.children.length) {
            observer.disconnect();
            resolve(performance.now());
          }
        }).observe(list, { childList: true });
      });
      window.focusedAt = null;
      document.getElementById('search-input').addEventListener('focus', () => { window.focusedAt = performance.now(); }, { once: true });
    });
    await page.focus('#search-input');
    await page.keyboard.type(word);
    const t = await page.evaluate(async () => {
      const listed = await window.firstList;
      const entry = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/search-index.json'));
      return { afterIndex: listed - entry.responseEnd, fromFocus: listed - window.focusedAt };
    });
    afterIndex.push(t.afterIndex);
    fromFocus.push(t.fromFocus);
    if (r === 0) {
      for (const response of fetched) {
        const body = await response.body();
        raw += body.length;
        gzip += gzipSync(body, { level: 6 }).length;
        files.push(new URL(response.url()).pathname);
      }
    }
    await context.close();
  }
  console.log(`word=${word} pages_with_word=${pages} fetched=${files.sort().join(',')} transfer_raw=${raw} ` +
              `transfer_gzip=${gzip} after_index_ms=${median(afterIndex).toFixed(1)} ` +
              `from_focus_ms=${median(fromFocus).toFixed(1)} runs=${runs}`);
} finally {
  await browser.close();
}
