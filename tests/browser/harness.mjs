// What the browser tests share: one line per expectation, a hard time limit
// for the whole run, the summary line, and Chromium started the same way.
import { chromium } from 'playwright-core';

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
