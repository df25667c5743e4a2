# cache-folder.sh: sourced by the scripts that make something once per
# machine and keep it (Qt and libmodbus for Windows, the Wine prefix the
# Windows tests copy). Sets $cache, the folder they keep it in
# (QUORVANE_CACHE, default ~/.cache/quorvane), and defines cache_lock.

cache=${QUORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane}

# cache_lock NAME [WAITING-TEXT]: takes the cache folder's lock NAME on
# descriptor 9, held until the script ends or lets it go (flock -u 9).
# One run makes a thing at a time: a second waits (saying WAITING-TEXT,
# if given) and then finds it made.
cache_lock() {
  mkdir -p "$cache"
  exec 9>"$cache/.$1-lock"
  if ! flock -n 9; then
    [ -n "${2:-}" ] && echo "$2" >&2
    flock 9
  fi
}
