#!/bin/sh
# Lists the C++ files that differ from the project's .clang-format and fails
# when there is one (`make format` rewrites them).
#   tools/check-format.sh          check
#   tools/check-format.sh --fix    rewrite in place
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files -- '*.cc' '*.h')
if [ "${1:-}" = --fix ]; then
  echo "$files" | xargs clang-format -i
  exit 0
fi
bad=""
for f in $files; do
  clang-format "$f" | cmp -s - "$f" || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "Not formatted as .clang-format says (run 'make format'):" >&2
  for f in $bad; do echo "  $f" >&2; done
  exit 1
fi
