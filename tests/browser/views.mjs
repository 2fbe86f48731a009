// What a reader can link into and follow, one case per behaviour: page
// titles, section links.
// Usage: node views.mjs BASE_URL CHROMIUM_PATH
import { checker, launch } from './harness.mjs';

const [base, executablePath] = process.argv.slice(2);
const { check, finish } = checker('views test');

const browser = await launch(executablePath);
const errors = [];
async function open(viewport, path) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.setDefaultTimeout(10_000);
  page.on('pageerror', (e) => errors.push(`${page.url()}: ${e.message}`));
  const response = await page.goto(`${base}${path}`);
  if (!response || response.status() !== 200) throw new Error(`${path} answers ${response && response.status()}`);
  return page;
}
const wide = { width: 1280, height: 800 };
// One case: an exception fails it and leaves the others to run.
async function run(fn) {
  try {
    await fn();
  } catch (e) {
    check(false, `unexpected error: ${e.message.split('\n')[0]}`);
  }
}
const inView = (locator) => locator.evaluate((e) => {
  const r = e.getBoundingClientRect();
  return r.top >= 0 && r.top < window.innerHeight / 2;
});

try {
  // Every page's document title names the page, then the wiki.
  await run(async () => {
    const page = await open(wide, '/Start.html');
    check((await page.title()) === 'Welcome – Mein Wiki', `the title names the page (${await page.title()})`);
    await page.goto(`${base}/guide/writing-pages.html`);
    check((await page.title()) === 'Writing pages – Mein Wiki', `and differs per page (${await page.title()})`);
    await page.context().close();
  });

  // A section heading carries its id and a link to itself, shown on hover and on focus.
  await run(async () => {
    const page = await open(wide, '/guide/writing-pages.html');
    const heading = page.locator('#inhalt h2#the-header-block');
    check((await heading.count()) === 1, 'the heading "The header block" has the id the-header-block');
    const anchor = heading.locator('a.anchor');
    check((await anchor.getAttribute('href')) === '#the-header-block', 'and ends in a link to itself');
    const opacity = () => anchor.evaluate((e) => getComputedStyle(e).opacity);
    check((await opacity()) === '0', 'the link is not shown at rest');
    await heading.hover();
    check((await opacity()) === '1', 'it shows while the heading is pointed at');
    await page.mouse.move(0, 0);
    await anchor.focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    check(await anchor.evaluate((e) => e === document.activeElement) && (await opacity()) === '1',
          'and while it has the keyboard focus');
    await anchor.click();
    check(page.url().endsWith('/guide/writing-pages.html#the-header-block'), 'it puts the section in the address');
    await page.context().close();
  });

  // A link to a section of another page opens that page at the section.
  await run(async () => {
    const page = await open({ width: 1280, height: 500 }, '/guide/getting-started.html');
    const link = page.locator('#inhalt a', { hasText: 'the header block' });
    check((await link.getAttribute('href')) === 'writing-pages.html#the-header-block', 'the link keeps its section');
    await page.goto(`${base}/guide/writing-pages.html#links-between-pages`);
    check(await inView(page.locator('#links-between-pages')), 'an address with a section shows that section');
    await page.goto(`${base}/guide/getting-started.html`);
    await link.click();
    await page.waitForURL('**/guide/writing-pages.html#the-header-block');
    check(await inView(page.locator('#the-header-block')), 'and a followed link lands on the heading');
    await page.context().close();
  });

  check(errors.length === 0, `no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} catch (e) {
  check(false, `unexpected error: ${e.message}`);
} finally {
  await browser.close();
}

finish();
