#!/usr/bin/env bash
# zsh and fish read varnelo-cli's completions without an error: each shell
# that is installed parses its file (zsh -n, fish --no-execute). Skips, with
# the reason, where neither is.
set -uo pipefail
completions=$(cd "$(dirname "$0")/../resources/completions" && pwd)
checked=0
status=0
if command -v zsh >/dev/null; then
  zsh -n "$completions/_varnelo-cli" || status=1
  checked=$((checked + 1))
fi
if command -v fish >/dev/null; then
  fish --no-execute "$completions/varnelo-cli.fish" || status=1
  checked=$((checked + 1))
fi
if [ $checked -eq 0 ]; then
  echo "SKIP: neither zsh nor fish is installed to read its completion file"
  exit 77
fi
exit $status
