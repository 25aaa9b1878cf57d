#!/usr/bin/env bash
# After a message of varnelo-cli changes: makes po/varnelo.pot from the sources
# again and merges it into every po/<language>.po, where new and changed
# messages then wait for their translation (tests/catalogue.sh fails until
# each has one that is not marked fuzzy).
set -euo pipefail
cd "$(dirname "$0")/.."
po/make-pot.sh po/varnelo.pot
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --add-location=file "$po" po/varnelo.pot
done
