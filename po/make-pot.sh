#!/usr/bin/env bash
# Writes the template of varnelo-cli's messages, every Tr("…") of cli/, to the
# file given (po/varnelo.pot by default). Placeholders are %1 to %9, which
# gettext's tools know as Qt's, so msgfmt --check holds a translation to the
# same ones. Locations name the file only, so moving a line changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-po/varnelo.pot}
version=$(sed -nE 's/^project\(Varnelo VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
find cli -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
  xgettext --files-from=- --output="$output" --from-code=UTF-8 --language=C++ --qt \
    --keyword= --keyword=Tr --flag=Tr:1:qt-format --add-comments=TRANSLATORS: \
    --add-location=file --package-name=varnelo --package-version="$version" \
    --msgid-bugs-address=varnelo@varnelo.example
