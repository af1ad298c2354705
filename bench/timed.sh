# Sourced by the benchmarks.

# Runs the command three times and prints its best wall time in seconds:
# the machine's other work only ever slows a run down.
timed() {
  best=
  for run in 1 2 3; do
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v best="$best" 'BEGIN { t = b - a; print (best == "" || t < best) ? t : best }')
  done
  echo "$best"
}
