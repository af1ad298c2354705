# Sourced by the log benchmarks: starts a stream server (the command given,
# one of build/bench/*_env) in the background, exports the environment it
# prints for vornctl and stops it on exit. $work is a scratch folder.
start_log_streams() {
  work=$(mktemp -d)
  helper=
  trap 'cleanup_log_streams' EXIT
  mkdir "$work/home"
  mkfifo "$work/control"
  "$@" <"$work/control" >"$work/env" &
  helper=$!
  exec 3>"$work/control" # the helper serves while this stays open
  until grep -q '^ready=1' "$work/env" 2>/dev/null; do sleep 0.1; done
  . "$work/env"
  export VORN_API_URL VORN_TOKEN HOME="$work/home"
}

cleanup_log_streams() {
  [ -z "$helper" ] || kill "$helper" 2>/dev/null || true
  rm -rf "$work"
}

