// Drives headless Chromium through the demo site and checks what a reader sees:
// menu links, the tabs and their underline, folders, the narrow-screen menu,
// the stylesheet, and a console free of errors.
// Usage: node check.mjs BASE_URL CHROMIUM_PATH SCREENSHOT_DIR [FORM]
// (FORM names the screenshots: browser-FORM-desktop.png; none: browser-desktop.png)
import { checker, launch } from './harness.mjs';

const [base, executablePath, shotDir, form] = process.argv.slice(2);
const shot = (name) => `${shotDir}/browser-${form ? form + '-' : ''}${name}.png`;
const { check, finish } = checker('browser test');

// The alpha of a computed colour: rgba(r, g, b, a), color(... / a), oklab(... / a).
function alpha(color) {
  const slash = color.match(/\/\s*([\d.]+)(%?)\s*\)$/);
  if (slash) return slash[2] ? Number(slash[1]) / 100 : Number(slash[1]);
  const rgba = color.match(/^rgba\(([^)]*)\)$/);
  if (rgba) return Number(rgba[1].split(',')[3]);
  return color === 'transparent' ? 0 : 1;
}
const transparent = (color) => alpha(color) === 0;

const browser = await launch(executablePath);
try {
  const consoleErrors = [];
  const watch = (page) => {
    // The browser asks for /favicon.ico by itself; the site has none, and
    // that 404 is no fault of a page.
    page.on('console', (m) => {
      if (m.type() !== 'error' || m.location().url.endsWith('/favicon.ico')) return;
      consoleErrors.push(`${page.url()}: ${m.text()} (${m.location().url})`);
    });
    page.on('pageerror', (e) => consoleErrors.push(`${page.url()}: ${e.message}`));
    page.setDefaultTimeout(10_000);
    return page;
  };

  // Desktop.
  const desktop = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = watch(await desktop.newPage());
  const start = await page.goto(`${base}/Start.html`);
  check(start && start.status() === 200, 'Start.html answers 200');

  // Every menu link answers 200, and so does the stylesheet.
  const links = await page.$$eval('#sidebar a[href]', (as) => as.map((a) => a.getAttribute('href')));
  check(links.length >= 5, `the menu holds ${links.length} links`);
  for (const href of [...links, '/output.css']) {
    const response = await page.request.get(new URL(href, base).href);
    check(response.status() === 200, `${href} answers 200`);
  }

  // The stylesheet applies: the sidebar has the grey of bg-gray-200,
  // oklch(92.8% 0.006 264.531) in the default palette.
  const sidebarBg = await page.$eval('#sidebar', (e) => getComputedStyle(e).backgroundColor);
  const lch = sidebarBg.match(/^oklch\(([\d.]+) ([\d.]+) ([\d.]+)\)$/);
  check(lch && Math.abs(lch[1] - 0.928) < 0.001 && Math.abs(lch[2] - 0.006) < 0.001 &&
        Math.abs(lch[3] - 264.531) < 0.01, `sidebar background is gray-200 (${sidebarBg})`);

  // Tabs: "Historie" shows the history, hides the content, and takes the underline.
  const tab = (name) => page.locator('#tabs button', { hasText: name });
  const underline = async (name) => tab(name).evaluate((e) => {
    const s = getComputedStyle(e);
    return { width: s.borderBottomWidth, color: s.borderBottomColor };
  });
  const tabState = async (active, inactive, shown, hidden) => {
    check(await page.locator(`#${shown}`).isVisible(), `#${shown} is shown`);
    check(!(await page.locator(`#${hidden}`).isVisible()), `#${hidden} is hidden`);
    const on = await underline(active), off = await underline(inactive);
    check(on.width === '2px' && !transparent(on.color), `"${active}" is underlined (${on.width} ${on.color})`);
    check(transparent(off.color), `"${inactive}" is not underlined (${off.width} ${off.color})`);
  };
  await tabState('Inhalt', 'Historie', 'inhalt', 'history');
  await tab('Historie').click();
  await tabState('Historie', 'Inhalt', 'history', 'inhalt');
  await page.locator('#history li').nth(1).waitFor();
  check((await page.locator('#history li').count()) >= 2, 'the history lists the versions');
  await tab('Inhalt').click();
  await tabState('Inhalt', 'Historie', 'inhalt', 'history');

  // A closed folder opens on a click and flips its marker, and closes again.
  const closedIcon = page.locator('#sidebar span[id^="icon-"]', { hasText: '\u25B6' }).first();
  const id = (await closedIcon.getAttribute('id')).slice('icon-'.length);
  const icon = page.locator(`[id="icon-${id}"]`);
  const list = page.locator(`[id="${id}"]`);
  check(!(await list.isVisible()), 'a closed folder hides its list');
  await icon.click();
  check(await list.isVisible(), 'a click shows the folder\'s list');
  check((await icon.textContent()).trim() === '\u25BC', 'the marker of the opened folder is \u25BC');
  check((await list.locator('a, button').count()) > 0, 'the opened list holds entries');
  await icon.click();
  check(!(await list.isVisible()) && (await icon.textContent()).trim() === '\u25B6', 'a second click closes it');

  // A page deeper down opens the folders on its path.
  await page.goto(`${base}/guide/advanced/definitions.html`);
  check((await page.locator('#inhalt dl dt').count()) === 3, 'the definition list is rendered');
  check(await page.locator('#sidebar a[href="/guide/advanced/definitions.html"]').isVisible(),
        'the page\'s own menu entry is visible');
  const desktopShot = shot('desktop');
  await page.goto(`${base}/guide/writing-pages.html`);
  await page.screenshot({ path: desktopShot, fullPage: true });
  console.log(`screenshot: ${desktopShot}`);

  // Narrow screen: the menu button slides the sidebar in over a half-transparent overlay.
  const narrow = await browser.newContext({ viewport: { width: 375, height: 740 } });
  const phone = watch(await narrow.newPage());
  await phone.goto(`${base}/Start.html`);
  const sidebarX = async () => (await phone.locator('#sidebar').boundingBox()).x;
  const overlay = async () => phone.$eval('#overlay', (e) => {
    const s = getComputedStyle(e);
    return { opacity: Number(s.opacity), events: s.pointerEvents, bg: s.backgroundColor };
  });
  check(await phone.locator('#menu-btn').isVisible(), 'the menu button is shown');
  check((await sidebarX()) < -200, 'the sidebar starts out of view');
  await phone.click('#menu-btn');
  await phone.waitForTimeout(500);  // the slide takes 200 ms
  check(Math.abs(await sidebarX()) < 1, 'the menu button slides the sidebar in');
  const open = await overlay();
  check(open.opacity === 1 && open.events === 'auto', 'the overlay is shown and catches clicks');
  check(Math.abs(alpha(open.bg) - 0.5) < 0.02, `the overlay is half-transparent (${open.bg})`);
  const narrowShot = shot('narrow');
  await phone.screenshot({ path: narrowShot });
  console.log(`screenshot: ${narrowShot}`);
  await phone.mouse.click(340, 400);  // right of the 256-pixel sidebar
  await phone.waitForTimeout(500);
  check((await sidebarX()) < -200, 'a click on the overlay hides the sidebar');
  const closed = await overlay();
  check(closed.opacity === 0 && closed.events === 'none', 'and the overlay');

  check(consoleErrors.length === 0, `no console errors${consoleErrors.length ? ': ' + consoleErrors.join('; ') : ''}`);
} catch (e) {
  check(false, `unexpected error: ${e.message}`);
} finally {
  await browser.close();
}

finish();
