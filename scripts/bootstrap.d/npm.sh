#!/usr/bin/env bash
# Installs the browser test's node packages into .tooling/ from the committed lock file.
# Quiet and quick when they are there already; never downloads a browser (the system's chromium is used).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
src=$root/tests/e2e
dest=$root/.tooling

if cmp -s "$src/package-lock.json" "$dest/package-lock.json" && [[ -d $dest/node_modules/playwright-core ]]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "bootstrap: npm is missing; install Debian's nodejs and npm packages" >&2
  exit 1
fi
echo "bootstrap: installing playwright-core into .tooling/"
mkdir -p "$dest"
cp "$src/package.json" "$src/package-lock.json" "$dest/"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$dest" --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null
