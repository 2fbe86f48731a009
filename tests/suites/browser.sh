#!/usr/bin/env bash
# Browser tests: generate the demo site in both page forms (default and
# --compact), serve each on loopback and drive headless Chromium (Debian's
# chromium) through them with playwright-core; then compare the two forms.
# Needs a built tree in build/ (or QUILLBOOK_BIN), node, npm and chromium.
# Screenshots go to build/ (or SCREENSHOT_DIR); their paths are printed.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "browser test: $*" >&2; exit 1; }
BIN=${QUILLBOOK_BIN:-build/quillbook}
SHOTS=${SCREENSHOT_DIR:-build}
[ -x "$BIN" ] || fail "no program at $BIN (build first)"
CHROMIUM=$(command -v chromium || command -v chromium-browser) || fail "chromium is not installed"
command -v node >/dev/null && command -v npm >/dev/null || fail "node and npm are needed"
mkdir -p "$SHOTS"
SHOTS=$(cd "$SHOTS" && pwd)

tmp=$(mktemp -d)
servers=()
cleanup() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# playwright-core without its browser download (Debian's chromium is used)
# and axe-core, at the versions package.json names.
installed() {
  local name
  for name in playwright-core axe-core; do
    [ "$(node -p "require('./tests/browser/package.json').dependencies['$name']")" = \
      "$(node -p "require('./tests/browser/node_modules/$name/package.json').version" 2>/dev/null || true)" ] || return 1
  done
}
if ! installed; then
  echo "browser test: installing playwright-core and axe-core"
  (cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 timeout 300 \
     npm install --no-package-lock --no-audit --no-fund --loglevel=error) || fail "npm install failed"
fi

DEMO_SKIP_SETUP=1 DEMO_NO_SERVE=1 DEMO_WIKI="$tmp/wiki" DEMO_OUT="$tmp/site" QUILLBOOK_BIN="$BIN" \
  timeout 120 scripts/demo 2>"$tmp/demo.log" || { cat "$tmp/demo.log" >&2; fail "the demo site was not built"; }

"$BIN" --path "$tmp/wiki" --out "$tmp/site-compact" --compact >/dev/null 2>"$tmp/compact.log" ||
  { cat "$tmp/compact.log" >&2; fail "the compact demo site was not built"; }

# The search's own wiki, in both forms: many pages that share a word, matches deep in a page.
node tests/browser/search-wiki.mjs "$tmp/search-wiki"
for form in default compact; do
  "$BIN" --path "$tmp/search-wiki" --out "$tmp/search-$form" --no-git $([ $form = compact ] && echo --compact) \
    >/dev/null 2>"$tmp/search.log" || { cat "$tmp/search.log" >&2; fail "the search site ($form) was not built"; }
done

# serve FOLDER: serves FOLDER on a free loopback port and prints the port.
serve() {
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 "$port" --directory "$1" >>"$tmp/server.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
    sleep 0.1
  done
  port_of_last=$port
}
serve "$tmp/site"; plain=http://127.0.0.1:$port_of_last
serve "$tmp/site-compact"; compact=http://127.0.0.1:$port_of_last
serve "$tmp/search-default"; search_default=http://127.0.0.1:$port_of_last
serve "$tmp/search-compact"; search_compact=http://127.0.0.1:$port_of_last

status=0
for form in default compact; do
  base=$plain; [ $form = compact ] && base=$compact
  echo "browser test: the $form form"
  timeout 180 node tests/browser/check.mjs "$base" "$CHROMIUM" "$SHOTS" "$form" || status=1
  timeout 180 node tests/browser/reader.mjs "$base" "$CHROMIUM" || status=1
  timeout 180 node tests/browser/views.mjs "$base" "$CHROMIUM" || status=1
  search=$search_default; [ $form = compact ] && search=$search_compact
  timeout 180 node tests/browser/search.mjs "$search" "$CHROMIUM" || status=1
done
timeout 180 node tests/browser/forms.mjs "$plain" "$compact" "$CHROMIUM" || status=1
exit $status
