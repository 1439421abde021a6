#!/usr/bin/env bash
# Whether two builds save the same bytes: each drawing given is opened and
# saved by the bench_cad of each build (its BM_SaveDxf, through
# KELVOR_BENCH_DXF and KELVOR_BENCH_SAVED), and the saves are compared. A
# drawing both refuse counts as the same. Prints one line a drawing that
# differs and a count; exits 1 when any differs.
#   bench/same_saves.sh OLD_BENCH_CAD NEW_BENCH_CAD DRAWING...
set -uo pipefail
old=$1 new=$2
shift 2
export QT_QPA_PLATFORM=offscreen
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
differ=0 same=0
save() { # bench drawing saved-as
  (KELVOR_BENCH_DXF=$2 KELVOR_BENCH_SAVED=$3 "$1" --benchmark_filter='^BM_SaveDxf$' \
    --benchmark_min_time=0 || exit 1) >/dev/null 2>&1 || rm -f "$3"
}
for f in "$@"; do
  rm -f "$out"/old.dxf "$out"/new.dxf
  save "$old" "$f" "$out/old.dxf"
  save "$new" "$f" "$out/new.dxf"
  if [[ ! -e $out/old.dxf && ! -e $out/new.dxf ]] || cmp -s "$out/old.dxf" "$out/new.dxf"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "differs: $f"
  fi
done
echo "$same the same, $differ differ"
[[ $differ == 0 ]]
