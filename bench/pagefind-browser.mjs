// Pagefind's first search on the same site, in headless Chromium, beside
// bench/search-browser.mjs: its script and index loaded on the first query
// (pagefind.js, its WebAssembly and index chunks, the first ten results'
// fragments), raw and gzip -6, and the time from the query to the ten
// results' data. The site must hold Pagefind's index in /pagefind/
// (`npx pagefind --site SITE --glob '**/*_*.html'`).
//
//   node bench/pagefind-browser.mjs BASE_URL CHROMIUM_PATH PAGE_PATH RUNS WORD
import { createRequire } from 'node:module';
import { gzipSync } from 'node:zlib';

const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const [base, executablePath, pagePath, runsText, word] = process.argv.slice(2);
const runs = Number(runsText || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

const browser = await chromium.launch({
  executablePath,
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const times = [];
  let raw = 0, gzip = 0, files = 0, count = 0;
  for (let r = 0; r < runs; r++) {
    const page = await (await browser.newContext()).newPage();
    await page.goto(`${base}${pagePath}`);
    const fetched = [];
    page.on('response', (response) => {
      if (new URL(response.url()).pathname.startsWith('/pagefind/')) fetched.push(response);
    });
    const t = await page.evaluate(async (query) => {
      const start = performance.now();
      const pagefind = await import('/pagefind/pagefind.js');
      await pagefind.init();
      const search = await pagefind.search(query);
      await Promise.all(search.results.slice(0, 10).map((result) => result.data()));
      return { ms: performance.now() - start, count: search.results.length };
    }, word);
    times.push(t.ms);
    if (r === 0) {
      count = t.count;
      for (const response of fetched) {
        const body = await response.body();
        raw += body.length;
        gzip += gzipSync(body, { level: 6 }).length;
        files++;
      }
    }
    await page.context().close();
  }
  console.log(`word=${word} results=${count} files_fetched=${files} transfer_raw=${raw} transfer_gzip=${gzip} ` +
              `query_to_results_ms=${median(times).toFixed(1)} runs=${runs}`);
} finally {
  await browser.close();
}
