#!/bin/sh
# Peak memory of `vornctl validate` on project files made to cost the most
# memory per byte: 1 MiB of each shape, and each shape at the most parts a
# file may hold (a few of which the checks after the parse refuse). Aim: no
# file peaks over 64 MiB. Run by hand after `make`:
#
#   bench/projectfile_memory.sh [path/to/vornctl]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing: apt-get install time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
head = '[app]\nname = "shop"\n[deploy]\nhealth_path = "/"\n'
# Each shape: a function of n, the number of its units, giving text and parts.
shapes = {
    'inline tables': lambda n: 'a = [' + ','.join(['{}'] * n) + ']\n' + head,
    'job records': lambda n: 'jobs = [' + ','.join(['{}'] * n) + ']\n' + head,
    'volume headers': lambda n: head + '[[volumes]]\n' * n,
    'dotted keys 99 deep': lambda n: ''.join(f'k{i}' + '.a' * 98 + '=0\n' for i in range(n)) + head,
    'unknown tables': lambda n: head + ''.join(f'[t{i}]\n' for i in range(n)),
    'env entries': lambda n: head + '[env]\n' + ''.join(f'A{i}=""\n' for i in range(n)),
}
parts_per_unit = {'inline tables': 1, 'job records': 1, 'volume headers': 2, 'dotted keys 99 deep': 100,
                  'unknown tables': 1, 'env entries': 2}
for name, make in shapes.items():
    slug = name.replace(' ', '_')
    n = 1
    while len(make(n * 2)) <= 1 << 20:
        n *= 2
    lo, hi = n, n * 2
    while hi - lo > 1:
        mid = (lo + hi) // 2
        lo, hi = (mid, hi) if len(make(mid)) <= 1 << 20 else (lo, mid)
    open(f'{work}/{slug}.1mib.toml', 'w').write(make(lo))
    open(f'{work}/{slug}.budget.toml', 'w').write(make((100000 - 8) // parts_per_unit[name]))
PY
printf '%-40s %9s %10s  %s\n' file bytes 'peak KiB' outcome
for file in "$work"/*.toml; do
  /usr/bin/time -v -o "$work/time" "$bin" validate "$file" >/dev/null 2>"$work/err" && outcome=valid ||
    outcome=$(grep -v '^Error: validation failed' "$work/err" | head -1 | cut -c1-60)
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  printf '%-40s %9s %10s  %s\n' "$(basename "$file")" "$(wc -c <"$file")" "$peak" "$outcome"
done
