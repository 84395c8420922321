#!/usr/bin/env bash
# Fails when a source file differs from what .clang-format makes of it.
# usage: check_format.sh SOURCE_ROOT
set -euo pipefail
cd "$1"
find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -not -path '*/corpus/*' -print0 |
  sort -z | xargs -0 clang-format --dry-run --Werror
echo "format: every file follows .clang-format"
