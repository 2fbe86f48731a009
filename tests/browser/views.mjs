// What a reader can link into and follow, one case per behaviour: page
// titles, section links, tabs in the address, a version's changes, the pages before and after,
// older versions for search engines, reading without script, line length and
// printed code.
// Usage: node views.mjs BASE_URL CHROMIUM_PATH
import { axeViolations, checker, launch, pages } from './harness.mjs';

const [base, executablePath] = process.argv.slice(2);
const { check, finish } = checker('views test');

const browser = await launch(executablePath);
const { errors, newPage, open: openURL } = pages(browser);
const open = (viewport, path, options = {}) => openURL(`${base}${path}`, { viewport, ...options });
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
    // The compact form's plain pages of the menu and of a history too.
    if ((await page.goto(`${base}/menu.html`)).status() === 200) {
      check((await page.title()) === 'Wiki-Menü – Mein Wiki', `so does the plain menu page (${await page.title()})`);
      await page.goto(`${base}/guide/writing-pages_history.html`);
      check((await page.title()) === 'Versionshistorie: guide/writing-pages.md – Mein Wiki',
            `and a plain history page (${await page.title()})`);
    }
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

  // Repeated headings are numbered "-1", "-2"; h3 and h4 link to themselves
  // as h2 do; an address naming a repeat lands on that heading.
  await run(async () => {
    const page = await open({ width: 1280, height: 300 }, '/notes/meeting-notes.html');
    const headings = page.locator('#inhalt .prose :is(h2, h3, h4)');
    const ids = await headings.evaluateAll((hs) => hs.map((h) => h.id));
    check(JSON.stringify(ids) === JSON.stringify(['2024-03-01', 'decisions', 'next', '2024-02-02', 'decisions-1',
                                                  'standing-items', 'decisions-2', 'who-keeps-the-notes']),
          `a repeated heading's id is numbered -1, -2 (${ids.join(' ')})`);
    check(await headings.evaluateAll((hs) => hs.every((h) => h.lastElementChild?.matches('a.anchor') &&
                                                             h.lastElementChild.getAttribute('href') === `#${h.id}`)),
          'every h2, h3 and h4 ends in a link to itself');
    const h4 = page.locator('h4#who-keeps-the-notes');
    await h4.hover();
    check((await h4.locator('a.anchor').evaluate((e) => getComputedStyle(e).opacity)) === '1', 'an h4\'s link shows on hover');
    await page.goto(`${base}/notes/meeting-notes.html#decisions-2`);
    check(await inView(page.locator('#decisions-2')) && !(await inView(page.locator('#decisions'))),
          'an address naming a repeat shows that heading, not the first of its name');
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

  // "Auf dieser Seite" lists the sections: beside the content when wide, above it when narrow.
  await run(async () => {
    const page = await open({ width: 1440, height: 900 }, '/guide/writing-pages.html');
    const toc = page.locator('#toc');
    check((await toc.locator('p').textContent()) === 'Auf dieser Seite', 'a page with sections lists them under "Auf dieser Seite"');
    const hrefs = await toc.locator('a').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
    check(JSON.stringify(hrefs) === JSON.stringify(['#the-header-block', '#line-breaks', '#links-between-pages']),
          `one entry per section, in order (${hrefs.join(' ')})`);
    const box = await toc.boundingBox(), prose = await page.locator('#inhalt .prose').boundingBox();
    check(box.x >= prose.x + prose.width && box.y < prose.y + 50, 'on a wide screen the list stands beside the content');
    await toc.locator('a').last().click();
    check(await inView(page.locator('#links-between-pages')), 'an entry leads to its section');
    await page.setViewportSize({ width: 375, height: 740 });
    const small = await toc.boundingBox(), text = await page.locator('#inhalt .prose').boundingBox();
    check(small.y + small.height <= text.y + 1, 'on a narrow screen it stands above the content');
    await page.goto(`${base}/notes/meeting-notes.html`);
    const levels = await page.locator('#toc li').evaluateAll((lis) => lis.map((li) =>
      `${li.querySelector('a').getAttribute('href')}${getComputedStyle(li).marginLeft === '0px' ? '' : '>'}`));
    check(levels.join(' ') === '#2024-03-01 #decisions> #next> #2024-02-02 #decisions-1> #standing-items #decisions-2>',
          `h3 sections are listed indented, h4 ones not at all (${levels.join(' ')})`);
    await page.goto(`${base}/Start.html`);
    check((await page.locator('#toc').count()) === 0, 'a page without two sections has no list');
    await page.context().close();
  });

  // A page whose file was deleted says so on its latest page.
  await run(async () => {
    const page = await open(wide, '/notes/old-ideas.html');
    const notice = page.locator('#deleted-notice');
    check(await notice.isVisible() && (await notice.textContent()).startsWith('Diese Seite wurde gelöscht'),
          'the latest page of a deleted file says "Diese Seite wurde gelöscht"');
    check(/^Diese Seite wurde gelöscht am \d{4}-\d\d-\d\d \d\d:\d\d:\d\d /.test(await notice.textContent()),
          'with the date of the commit that deleted it');
    await page.goto(`${base}/notes/meeting-notes.html`);
    check((await page.locator('#deleted-notice').count()) === 0, 'a live page does not');
    await page.context().close();
  });

  // The tabs are a tab list; the address names the tab shown and opens it.
  await run(async () => {
    const page = await open(wide, '/notes/meeting-notes.html');
    const tab = (name) => page.locator('#tabs [role="tab"]', { hasText: name });
    check((await page.locator('#tabs[role="tablist"]').count()) === 1 && (await page.locator('[role="tabpanel"]').count()) === 3,
          'the tab bar is a tab list with three panels');
    check((await tab('Inhalt').getAttribute('aria-selected')) === 'true' &&
          (await tab('Historie').getAttribute('aria-selected')) === 'false', 'the content tab starts selected');
    await tab('Historie').click();
    check(new URL(page.url()).hash === '#historie', `choosing "Historie" puts #historie in the address (${page.url()})`);
    check((await tab('Historie').getAttribute('aria-selected')) === 'true' &&
          (await tab('Inhalt').getAttribute('aria-selected')) === 'false', 'and moves aria-selected');
    await page.keyboard.press('ArrowLeft');
    check(await page.locator('#inhalt').isVisible() && new URL(page.url()).hash === '' &&
          (await tab('Inhalt').evaluate((e) => e === document.activeElement)),
          'the arrow key opens the other tab and the address loses the tab name');
    await page.goto(`${base}/notes/meeting-notes.html#historie`);
    check(await page.locator('#history').isVisible() && !(await page.locator('#inhalt').isVisible()),
          'an address ending in #historie opens the history');
    check(await page.evaluate(() => window.scrollY === 0), 'without scrolling the page');
    await page.context().close();
  });

  // "Änderungen" shows what a version changed, word by word; it opens by a
  // click and by the address; the first version says it is the first.
  await run(async () => {
    const page = await open(wide, '/Start.html');
    const tab = page.locator('#tab-aenderungen');
    const panel = page.locator('#aenderungen');
    check(!(await panel.isVisible()) && (await tab.getAttribute('aria-selected')) === 'false', 'the changes start hidden');
    await tab.click();
    check(await panel.isVisible() && !(await page.locator('#inhalt').isVisible()) &&
          (await tab.getAttribute('aria-selected')) === 'true', 'choosing "Änderungen" shows the changes');
    check(new URL(page.url()).hash === '#aenderungen', `and puts #aenderungen in the address (${page.url()})`);
    const ins = await panel.locator('pre.diff ins').count(), del = await panel.locator('pre.diff del').count();
    check(ins > 0 && del > 0, `added words stand in <ins>, removed ones in <del> (${ins}, ${del})`);
    const look = await panel.locator('pre.diff ins').first().evaluate((e) => getComputedStyle(e).textDecorationLine);
    check(look === 'underline', `added words are underlined, not only coloured (${look})`);
    const violations = await axeViolations(page);
    check(violations.length === 0, `axe: no critical or serious violation on the open "Änderungen" tab${violations.length ? ': ' + violations.join('; ') : ''}`);
    const previous = await panel.locator('a', { hasText: 'vorigen Version' }).getAttribute('href');
    await page.goto(new URL(previous, page.url()).href + '#aenderungen');
    check(await panel.isVisible() && !(await page.locator('#inhalt').isVisible()),
          'an address ending in #aenderungen opens the changes');
    check((await panel.textContent()).includes('Dies ist die erste Version dieser Seite.') &&
          (await panel.locator('ins, del').count()) === 0, 'the first version says that it is the first');
    await page.context().close();
  });

  // "Zurück" and "Weiter" walk the pages in the menu's order.
  await run(async () => {
    const page = await open(wide, '/Start.html');
    const menu = await page.$$eval('#sidebar nav a', (as) => as.map((a) => a.getAttribute('href')));
    await page.goto(`${base}${menu[0]}`);
    check((await page.locator('#pager a[rel="prev"]').count()) === 0, 'the first page has no "Zurück"');
    const walked = [new URL(page.url()).pathname];
    for (let i = 1; i < menu.length + 2; ++i) {
      const next = page.locator('#pager a[rel="next"]');
      if ((await next.count()) === 0) break;
      check(i > 1 || (await next.textContent()).startsWith('Weiter'), 'the link to the next page reads "Weiter"');
      await next.click();
      await page.waitForLoadState();
      walked.push(new URL(page.url()).pathname);
    }
    check(JSON.stringify(walked) === JSON.stringify(menu), `"Weiter" follows the menu (${walked.join(' ')})`);
    const prev = page.locator('#pager a[rel="prev"]');
    check((await prev.textContent()).startsWith('Zurück') && (await prev.getAttribute('href')) === menu[menu.length - 2],
          'the last page\'s "Zurück" leads to the one before it');
    await page.context().close();
  });

  // An older version names the latest page as canonical and asks not to be indexed.
  await run(async () => {
    const page = await open(wide, '/notes/meeting-notes.html');
    const canonical = () => page.evaluate(() => document.querySelector('link[rel="canonical"]').href);
    const robots = () => page.evaluate(() => document.querySelector('meta[name="robots"]')?.content ?? null);
    const latest = `${base}/notes/meeting-notes.html`;
    check((await canonical()) === latest && (await robots()) === null, 'the latest page is its own canonical page');
    await page.goto(`${base}${(await page.locator('#history li a').first().getAttribute('href')).replace('./', '/notes/')}`);
    check((await canonical()) === latest, `an older version names the latest page as canonical (${await canonical()})`);
    check((await robots()) === 'noindex', 'and carries robots noindex');
    await page.context().close();
  });

  // Without script every version and every menu page is one visible link away.
  await run(async () => {
    for (const [name, viewport] of [['wide', wide], ['narrow', { width: 375, height: 740 }]]) {
      const page = await open(viewport, '/notes/meeting-notes.html', { javaScriptEnabled: false });
      check(!(await page.locator('#tabs').isVisible()), `${name}, without script: no tab buttons that do nothing`);
      check(await page.locator('#aenderungen').isVisible() && (await page.locator('#aenderungen pre.diff').count()) > 0,
            `${name}, without script: the changes stand below the content`);
      // The compact form leads to the plain pages of the history and the menu.
      const visibleLinks = (selector) => page.locator(selector).evaluateAll((as) => as.length > 0 && as.every((a) => {
        const r = a.getBoundingClientRect();
        return a.checkVisibility() && r.right > 0 && r.left < window.innerWidth;
      }) ? as.length : 0);
      const follow = async (text) => {
        const link = page.locator('a', { hasText: text });
        if ((await link.count()) === 0) return false;
        check(await link.isVisible(), `${name}, without script: "${text}" is a visible link`);
        await link.click();
        await page.waitForLoadState();
        return true;
      };
      if (await follow('Historie als Seite')) {
        check((await visibleLinks('a[href*="meeting-notes_"]')) >= 2, `${name}, without script: the history page links every version`);
        await page.goBack();
      } else {
        check((await visibleLinks('#history li a')) >= 2, `${name}, without script: the history shows a link to every version`);
      }
      if (await follow('Menü als Seite')) {
        check((await visibleLinks('a[href$=".html"]')) >= 5, `${name}, without script: the menu page shows every page as a link`);
      } else {
        check((await visibleLinks('#sidebar nav a')) >= 5, `${name}, without script: every page of the menu is a visible link`);
      }
      await page.context().close();
    }
  });

  // Lines of the content stay near 80 characters; printed code is dark on white.
  await run(async () => {
    const page = await open({ width: 1920, height: 1000 }, '/guide/writing-pages.html');
    const perLine = await page.evaluate(() => {
      const p = document.querySelector('#inhalt .prose p');
      const probe = document.createElement('span');
      probe.textContent = 'The header block knows two keys and every line of a paragraph is kept as written. ';
      p.appendChild(probe);
      const perChar = probe.getBoundingClientRect().width / probe.textContent.length;
      probe.remove();
      return document.querySelector('#inhalt .prose').clientWidth / perChar;
    });
    check(perLine >= 60 && perLine <= 85, `a line of the content holds about ${Math.round(perLine)} characters on a wide screen`);
    // Printed in either colour scheme: the code, the text and an older
    // version's notice are dark on white.
    const colours = (selector, background) => page.evaluate(([selector, background]) => {
      const rgb = (c) => { const ctx = document.createElement('canvas').getContext('2d'); ctx.fillStyle = c; ctx.fillRect(0, 0, 1, 1); return Array.from(ctx.getImageData(0, 0, 1, 1).data.slice(0, 3)); };
      return [rgb(getComputedStyle(document.querySelector(selector)).color),
              rgb(getComputedStyle(document.querySelector(background)).backgroundColor)];
    }, [selector, background]);
    const darkOnWhite = ([fg, bg]) => fg.every((v) => v < 100) && bg.every((v) => v > 240);
    const older = (await page.goto(`${base}/notes/meeting-notes.html`),
                   (await page.locator('#history li a').first().getAttribute('href')).replace('./', '/notes/'));
    for (const colorScheme of ['light', 'dark']) {
      await page.goto(`${base}/reference/markdown-cheatsheet.html`);
      await page.emulateMedia({ media: 'print', colorScheme });
      const code = await colours('#inhalt pre code', '#inhalt pre');
      check(darkOnWhite(code), `printed code is dark on white, ${colorScheme} scheme (${code.join(' on ')})`);
      const text = await colours('#inhalt .prose p', 'body');
      check(darkOnWhite(text), `and so is the text (${text.join(' on ')})`);
      await page.goto(`${base}${older}`);
      const notice = await colours('#version-notice', '#version-notice');
      check(darkOnWhite(notice), `and an older version's notice (${notice.join(' on ')})`);
    }
    await page.context().close();
  });

  // "Letzte Änderungen": linked in every page's own HTML (not by script), with
  // the feed in the head; the page lists the changes newest first, each page
  // linking its version; the feed is well-formed Atom; axe finds nothing serious.
  await run(async () => {
    const html = await (await fetch(`${base}/guide/writing-pages.html`)).text();
    check(html.includes('<a id="recent-link" href="/letzte-aenderungen.html"'), 'the page\'s HTML links "Letzte Änderungen"');
    const feedLink = /<link rel="alternate" type="application\/atom\+xml"[^>]* href="\/letzte-aenderungen\.xml">/;
    check(feedLink.test(html), 'and names the Atom feed in its head');
    const top = await (await fetch(`${base}/`)).text();
    check(feedLink.test(top), 'the site\'s address (index.html) names the feed too');
    // The compact form's plain pages too.
    for (const path of ['/menu.html', '/guide/writing-pages_history.html']) {
      const answer = await fetch(`${base}${path}`);
      if (answer.status !== 200) continue;
      const plain = await answer.text();
      check(plain.includes('<a href="/letzte-aenderungen.html"') && feedLink.test(plain),
            `${path} links "Letzte Änderungen" and names the feed`);
    }
    const page = await open(wide, '/guide/writing-pages.html');
    await page.click('#recent-link');
    await page.waitForURL(/letzte-aenderungen\.html$/);
    check((await page.title()) === 'Letzte Änderungen – Mein Wiki', `the link opens the page (${await page.title()})`);
    const entries = page.locator('#changes > li');
    check((await entries.count()) >= 5, `it lists the demo's changes (${await entries.count()})`);
    const first = await entries.first().locator('b').textContent();
    const last = await entries.last().locator('b').textContent();
    check(first === 'Definition lists, the March meeting, a blue logo' && last === 'Start the wiki',
          `newest first (${first} ... ${last})`);
    const link = entries.first().locator('a').first();
    check(/_[0-9a-f]{40}\.html$/.test(await link.getAttribute('href')), 'each page links the version the change made');
    await link.click();
    await page.waitForURL(/_[0-9a-f]{40}\.html$/);
    check((await page.locator('#inhalt').count()) === 1, 'and the link opens that version\'s page');
    await page.goBack();
    const found = await axeViolations(page);
    check(found.length === 0, `axe: no critical or serious violation on "Letzte Änderungen"${found.length ? ': ' + found.join(', ') : ''}`);
    const feed = await page.evaluate(async () => {
      const text = await (await fetch('/letzte-aenderungen.xml')).text();
      const doc = new DOMParser().parseFromString(text, 'application/xml');
      const atom = 'http://www.w3.org/2005/Atom';
      return { broken: doc.getElementsByTagName('parsererror').length > 0, root: doc.documentElement.namespaceURI === atom,
               entries: doc.getElementsByTagNameNS(atom, 'entry').length };
    });
    check(!feed.broken && feed.root && feed.entries >= 5, `the feed is well-formed Atom with an entry per change (${feed.entries})`);
    await page.context().close();
  });

  // A server answers a missing address anywhere in the site with 404.html:
  // seen from a nested address, its stylesheet, menu, search and start link
  // still resolve, and axe finds nothing critical or serious.
  await run(async () => {
    const page = await newPage({ viewport: wide });
    const context = page.context();
    const answer = await context.request.get(`${base}/404.html`);
    check(answer.status() === 200, `404.html is at the top of the site (${answer.status()})`);
    const body = await answer.text();
    await page.route('**/a/b/missing.html', (route) =>
      route.fulfill({ status: 404, contentType: 'text/html; charset=utf-8', body }));
    await page.goto(`${base}/a/b/missing.html`);
    check((await page.locator('#main h1').textContent()) === 'Seite nicht gefunden', 'it says that the page was not found');
    check(await page.locator('#search-results').evaluate((e) => getComputedStyle(e).display === 'none'),
      'the stylesheet applies at a nested address');
    const links = await page.locator('#sidebar nav a').evaluateAll((as) => as.map((a) => a.href));
    check(links.length > 0, `the menu lists pages (${links.length})`);
    for (const href of links) {
      const r = await context.request.get(href);
      check(r.status() === 200, `the menu link ${href} resolves (${r.status()})`);
    }
    const home = await page.locator('#main a', { hasText: 'Zur Startseite' }).evaluate((a) => a.href);
    check(home === `${base}/` && (await context.request.get(home)).status() === 200, `the start page link resolves (${home})`);
    await page.fill('#search-input', 'Welcome');
    const hit = page.locator('#search-results a').first();
    await hit.waitFor();
    const found = await hit.evaluate((a) => a.href);
    check((await context.request.get(found)).status() === 200, `the search finds pages that resolve (${found})`);
    const violations = await axeViolations(page);
    check(violations.length === 0, `axe: no critical or serious violation on 404.html${violations.length ? ': ' + violations.join('; ') : ''}`);
    await context.close();
  });

  // The dark colour scheme: axe finds nothing critical or serious on the
  // views of their own either (and on the compact form's plain history page).
  await run(async () => {
    const page = await newPage({ viewport: wide, colorScheme: 'dark' });
    for (const path of ['/letzte-aenderungen.html', '/Start.html#aenderungen', '/404.html', '/notes/meeting-notes_history.html']) {
      const answer = await page.goto(`${base}${path}`);
      if (answer.status() !== 200) continue;
      const found = await axeViolations(page);
      check(found.length === 0, `axe, dark scheme: no critical or serious violation on ${path}${found.length ? ': ' + found.join('; ') : ''}`);
    }
    await page.context().close();
  });

  check(errors.length === 0, `no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} catch (e) {
  check(false, `unexpected error: ${e.message}`);
} finally {
  await browser.close();
}

finish();
