#!/usr/bin/env bash
# Fails when a tracked C++ file (.cpp, .h) is not as the committed .clang-format writes it, naming
# each such file with clang-format's own diagnostics. Changes nothing; `clang-format -i FILE` fixes.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 2
fi
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no tracked .cpp or .h files found" >&2
  exit 2
fi
if ! clang-format --dry-run --Werror --style=file "${files[@]}"; then
  echo "check-format: the files above are not formatted; run clang-format -i on them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted ($(clang-format --version))"
