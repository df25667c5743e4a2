# check-lines.sh: sourced by the package checks. `check NAME COMMAND...`
# runs the command and prints "ok      NAME", or "FAILED  NAME" followed
# by the command's output; $passed and $failed count them.
passed=0
failed=0
check() {
  local name=$1 log; shift
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then
    echo "ok      $name"
    passed=$((passed + 1))
  else
    echo "FAILED  $name"
    sed 's/^/        /' "$log"
    failed=$((failed + 1))
  fi
  rm -f "$log"
}
