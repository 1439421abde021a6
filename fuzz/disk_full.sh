#!/usr/bin/env bash
# usage: disk_full.sh HARNESS
# Runs a text harness with writes limited to 2 KB (they then fail as on a
# full disk) over an input the harness's own copy of it cannot hold and one
# whose CR LF rewrite outgrows the limit. A full disk is an outcome: the
# harness must end each input as usual, without a finding.
set -euo pipefail
harness=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'a\n%.0s' $(seq 750) >"$work/grows"
printf 'b%.0s' $(seq 4000) >"$work/large"
mkdir "$work/homes"
export KELVOR_FUZZ_TMP=$work/homes
# libFuzzer's own handler of the limit's signal would end the run: left ignored, a write fails
( trap '' XFSZ; ulimit -f 2; exec "$harness" -handle_xfsz=0 "$work/grows" "$work/large" )
