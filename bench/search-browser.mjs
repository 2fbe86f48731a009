// The first search of a reader, in headless Chromium: what the browser fetches
// for it (raw, and compressed as a web server would send it, gzip level 6)
// and how long the first result list takes after the last key.
//
//   node bench/search-browser.mjs BASE_URL CHROMIUM_PATH PAGE_PATH RUNS [WORD [DELAY_MS]]
//
// WORD defaults to the word of the index found in the most pages (the longest
// result list to rank); DELAY_MS (default 0) is the pause between keys.
// Uses the playwright-core of tests/browser (run tests/suites/browser.sh once
// to install it). Prints one line of key=value pairs (times in ms, medians of RUNS).
import { createRequire } from 'node:module';
import { gzipSync } from 'node:zlib';

const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const [base, executablePath, pagePath, runsText, wordArg, delayText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const delay = Number(delayText || 0);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const json = async (path) => (await fetch(`${base}/search-index/${path}`)).json();

// The word of the index found in the most pages, read from its parts.
async function commonestWord() {
  const head = await json('index.json');
  const parts = new Set();
  for (const letter of head.words) for (const run of await json(`words/${letter}.json`)) parts.add(run[0]);
  let best = null, most = -1;
  for (const n of parts) {
    for (const [term, fields] of await json(`terms/${n}.json`)) {
      if (!/^[a-z]{4,}$/.test(term)) continue;
      const pages = new Set(Object.values(fields).flatMap((postings) => Object.keys(postings))).size;
      if (pages > most) [best, most] = [term, pages];
    }
  }
  return best;
}

const browser = await chromium.launch({
  executablePath,
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const word = wordArg || await commonestWord();
  const afterKey = [], fromFocus = [];
  let raw = 0, gzip = 0, files = 0, hits = '';
  for (let r = 0; r < runs; r++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${base}${pagePath}`);
    const fetched = [];
    page.on('response', (response) => {
      const path = new URL(response.url()).pathname;
      if (path === '/search.js' || path.startsWith('/search-index/')) fetched.push(response);
    });
    await page.evaluate(() => {
      // When the list gains results; an answer to an earlier prefix of the
      // word may come first when the keys pause, so the time that counts is
      // the first one after the last key.
      const list = document.getElementById('search-results');
      window.listed = [];
      new MutationObserver(() => {
        if (list.children.length) window.listed.push(performance.now());
      }).observe(list, { childList: true });
      window.focusedAt = null;
      window.lastKey = null;
      const input = document.getElementById('search-input');
      input.addEventListener('focus', () => { window.focusedAt = performance.now(); }, { once: true });
      input.addEventListener('input', () => { window.lastKey = performance.now(); });
    });
    await page.focus('#search-input');
    await page.keyboard.type(word, { delay });
    await page.waitForFunction(() => window.listed.some((t) => t > window.lastKey));
    const t = await page.evaluate(() => {
      const listed = window.listed.find((at) => at > window.lastKey);
      return { afterKey: listed - window.lastKey, fromFocus: listed - window.focusedAt,
               status: document.getElementById('search-status').textContent };
    });
    afterKey.push(t.afterKey);
    fromFocus.push(t.fromFocus);
    if (r === 0) {
      hits = t.status.replace(/\s+/g, '_');
      for (const response of fetched) {
        const body = await response.body();
        raw += body.length;
        gzip += gzipSync(body, { level: 6 }).length;
        files++;
      }
    }
    await context.close();
  }
  console.log(`word=${word} status=${hits} files_fetched=${files} transfer_raw=${raw} transfer_gzip=${gzip} ` +
              `after_key_ms=${median(afterKey).toFixed(1)} from_focus_ms=${median(fromFocus).toFixed(1)} ` +
              `delay_ms=${delay} runs=${runs}`);
} finally {
  await browser.close();
}
