#!/usr/bin/env bash
# The studio's browser tests: installs playwright-core from the committed lockfile
# when it is missing (a fresh clone), then runs them against VOXTERA in headless
# Chromium. Usage: run.sh path/to/voxtera [screenshot.png]
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f node_modules/playwright-core/package.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
export VOXTERA="$1"
# The presets' pictures are kept here, not in the user's own cache.
export XDG_CACHE_HOME="${TMPDIR:-/tmp}/voxtera-browser-tests-cache"
if [ $# -ge 2 ]; then export VOXTERA_STUDIO_SCREENSHOT="$2"; fi
# STUDIO_TESTS: the test files to run (all by default).
exec node --test ${STUDIO_TESTS:-studio.test.mjs shot_making.test.mjs}
