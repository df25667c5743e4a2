# check-lines.sh: sourced by the package checks. `check NAME COMMAND...`
# runs the command and prints "ok      NAME", or "FAILED  NAME" followed
# by the command's output; $passed and $failed count them. (Its locals
# have names of their own: the command sees the caller's variables.)
passed=0
failed=0
check() {
  local check_title=$1 check_log; shift
  check_log=$(mktemp)
  if "$@" >"$check_log" 2>&1; then
    echo "ok      $check_title"
    passed=$((passed + 1))
  else
    echo "FAILED  $check_title"
    sed 's/^/        /' "$check_log"
    failed=$((failed + 1))
  fi
  rm -f "$check_log"
}
