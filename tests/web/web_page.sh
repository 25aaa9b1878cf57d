#!/usr/bin/env bash
# The web edition in headless Chromium (web_page_test.js), on the site that
# VARNELO_WEB_SITE names: scripts/test.sh web builds one and runs this test
# on it. Without a site, Chromium, Node or Node's ws it reports a skip.
# Usage: web_page.sh VARNELO_CLI
set -euo pipefail
cli=$1
site=${VARNELO_WEB_SITE:-}
skip() {
  echo "skipped: $1"
  exit 77
}
[ -n "$site" ] && [ -f "$site/index.html" ] || skip "no web site built (scripts/test.sh web builds and tests one)"
for tool in chromium node python3; do
  command -v "$tool" >/dev/null || skip "no $tool (scripts/setup.sh web installs it)"
done
[ -d /usr/share/nodejs/ws ] || skip "no node-ws (scripts/setup.sh web installs it)"
export NODE_PATH=/usr/share/nodejs
exec node "$(dirname "$0")/web_page_test.js" "$cli" "$site"
