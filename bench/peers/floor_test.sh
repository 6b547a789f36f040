#!/bin/sh
# floor_test.sh NORK_2 FLOOR: the floor writes the same module as NORK_2 for a
# generated document with short names and for one with long names.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
nork=$(absolute "$1")
floor=$(absolute "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/nork_floor.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for flag in "" --long-names; do
  dir=$work/doc$flag
  python3 "$here/make_documents.py" $flag 3000 "$dir" > /dev/null
  (cd "$dir/nork" && "$nork" > nork.log)
  mkdir "$dir/floor"
  (cd "$dir/floor" && "$floor" ../doc.txt)
  if ! cmp "$dir/nork/out.txt" "$dir/floor/out.txt"; then
    echo "3000 lines, ${flag:-short names}: the floor's module differs from NORK_2's" >&2
    status=1
  fi
done
exit $status
