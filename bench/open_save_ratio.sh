#!/usr/bin/env bash
# How many times faster the CAD host opens and saves the 200,000-entity
# sheet ezdxf writes than ezdxf's own readfile and saveas of it, both in
# CPU seconds (ezdxf's those of its python process), medians of a few
# runs taken in turns. Run on a quiet machine.
#   bench/open_save_ratio.sh [build folder] [runs]   (default build-release, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
runs=${2:-3}
export QT_QPA_PLATFORM=offscreen
export KELVOR_BENCH_FOREIGN=${KELVOR_BENCH_FOREIGN:-$(mktemp -d)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < runs; i++)); do
  "$build/bench/bench_cad" --benchmark_filter='^BM_(Ezdxf)?OpenSaveForeignSheet/' \
    --benchmark_format=json --benchmark_out="$out/$i.json" --benchmark_out_format=json >/dev/null
done
/usr/bin/python3 - "$out" <<'PY'
import json, os, statistics, sys
times = {}
for f in os.listdir(sys.argv[1]):
    for b in json.load(open(os.path.join(sys.argv[1], f)))["benchmarks"]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        manual = b["name"].endswith("manual_time")
        times.setdefault(b["name"].split("/")[0], []).append((b["real_time"] if manual else b["cpu_time"]) * scale)
ours, theirs = statistics.median(times["BM_OpenSaveForeignSheet"]), statistics.median(times["BM_EzdxfOpenSaveForeignSheet"])
print(f"open+save CPU: ours {ours:.0f} ms, ezdxf {theirs:.0f} ms, ratio {theirs / ours:.1f}x")
PY
