// What the browser tests share: one line per expectation, a hard time limit
// for the whole run, the summary line, Chromium started the same way, pages
// that collect their script errors, and axe-core's findings.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The critical and serious violations axe-core finds on the page as it is now.
export async function axeViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
  });
}

// The checks of the test `name`: check(ok, what) prints "ok" or "FAIL" with
// `what`; finish() prints "<name>: all passed" or "<name>: N failed" and sets
// the exit status.
export function checker(name) {
  const failures = [];
  const check = (ok, what) => {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
    if (!ok) failures.push(what);
  };
  // Nothing may hang: the whole run has a hard limit.
  setTimeout(() => {
    console.error(`${name}: timed out`);
    process.exit(1);
  }, 150_000).unref();
  const finish = () => {
    if (failures.length) {
      console.log(`${name}: ${failures.length} failed`);
      process.exit(1);
    }
    console.log(`${name}: all passed`);
  };
  return { check, finish };
}

// Headless Chromium at `executablePath`, without the background traffic a
// closed network refuses.
export function launch(executablePath) {
  return chromium.launch({
    executablePath,
    timeout: 30_000,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// Pages of `browser`, each in a context of its own, whose script errors are
// collected in `errors`: newPage(options) makes one; open(url, options) also
// loads `url` and throws unless it answers 200.
export function pages(browser) {
  const errors = [];
  async function newPage(options = {}) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    page.setDefaultTimeout(10_000);
    page.on('pageerror', (e) => errors.push(`${page.url()}: ${e.message}`));
    return page;
  }
  async function open(url, options = {}) {
    const page = await newPage(options);
    const response = await page.goto(url);
    if (!response || response.status() !== 200) throw new Error(`${url} answers ${response && response.status()}`);
    return page;
  }
  return { errors, newPage, open };
}
