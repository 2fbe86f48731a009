#!/usr/bin/env bash
# CommonMark and GFM conformance of the Markdown converter (build/md2html); pass counts per section.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec python3 tests/markdown/conformance.py --md2html build/md2html
