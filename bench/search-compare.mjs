// Whether the search over the index's parts finds what the whole index finds:
// the same number of pages and the same first ten, in an order the whole
// index's scores allow (pages of equal score may trade places).
//
//   node bench/search-compare.mjs BASE_URL CHROMIUM_PATH WHOLE_INDEX_JSON [QUERIES]
//
// BASE_URL serves a site of this build; WHOLE_INDEX_JSON is the
// search-index.json an earlier build wrote for the same content (one file,
// loaded with MiniSearch.loadJSON). The queries are drawn from its words:
// every word of four letters or more (up to QUERIES, default 300), its first
// three letters, the word with one inner letter changed, with two inner
// letters swapped, with its first letter changed, and pairs of words.
// Prints one line per kind of query: how many agree with the whole index,
// and how many with the whole index whose fuzzy matches are kept to words of
// the first letter of a query's word, with the first few that do not.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const [base, executablePath, wholePath, limitText] = process.argv.slice(2);
const limit = Number(limitText || 300);

// The whole index, with the library of the site under test.
const library = await (await fetch(`${base}/search.js`)).text();
// (The page's search after it finds no box in this stand-in document and stops.)
const MiniSearch = new Function('document', `${library}; return MiniSearch;`)({ getElementById: () => null });
const whole = MiniSearch.loadJSON(readFileSync(wholePath, 'utf8'), {
  fields: ['t', 'h', 'b'],
  storeFields: ['t', 'l', 'x'],
  searchOptions: { boost: { t: 3, h: 2 }, prefix: true, fuzzy: 0.2, combineWith: 'AND' },
});

// The queries, by kind, from the whole index's words.
const words = JSON.parse(readFileSync(wholePath, 'utf8')).index.map((e) => e[0])
  .filter((w) => /^\p{L}{4,}$/u.test(w)).slice(0, limit);
const change = (w, i, c) => w.slice(0, i) + c + w.slice(i + 1);
const queries = {
  word: words,
  prefix: [...new Set(words.map((w) => w.slice(0, 3)))],
  'inner letter changed': words.map((w) => change(w, Math.floor(w.length / 2), w[Math.floor(w.length / 2)] === 'x' ? 'y' : 'x')),
  'inner letters swapped': words.map((w) => change(change(w, 1, w[2]), 2, w[1])),
  'first letter changed': words.map((w) => change(w, 0, w[0] === 'x' ? 'y' : 'x')),
  'two words': words.slice(0, 100).map((w, i) => `${w} ${words[(i * 7 + 3) % words.length]}`),
};

const browser = await chromium.launch({
  executablePath,
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${base}/`);
  await page.waitForLoadState();
  for (const [kind, list] of Object.entries(queries)) {
    let agree = 0, agreeSame = 0;
    const differ = [];
    for (const query of list) {
      await page.evaluate(() => { document.getElementById('search-status').textContent = ''; });
      await page.fill('#search-input', query);
      await page.waitForFunction(() => /Treffer/.test(document.getElementById('search-status').textContent));
      const got = await page.evaluate(() => ({
        count: document.getElementById('search-status').textContent,
        links: Array.from(document.querySelectorAll('#search-results a'), (a) => a.getAttribute('href').split('#')[0]),
      }));
      const letters = new Set(query.split(' ').map((w) => w.toLowerCase().codePointAt(0)));
      const sameLetter = (id, term) => (letters.has(term.codePointAt(0)) ? 1 : 0);
      const agrees = (want) => {
        const score = new Map(want.map((r) => [r.l, r.score]));
        const count = want.length === 0 ? 'Keine Treffer' : `${want.length} Treffer`;
        const top = want.slice(0, 10);
        return got.count === count && got.links.length === top.length &&
          got.links.every((l, i) => score.get(l) === top[i].score);
      };
      if (agrees(whole.search(query))) agree++;
      if (agrees(whole.search(query, { boostDocument: sameLetter }))) agreeSame++;
      else if (differ.length < 3) differ.push(`"${query}": ${got.count}`);
    }
    console.log(`${kind}: ${list.length} queries, ${agree} agree with the whole index, ${agreeSame} with its ` +
                `fuzzy matches of the same first letter${differ.length ? '; not: ' + differ.join(', ') : ''}`);
  }
} finally {
  await browser.close();
}
