# The converter's test scripts' common start: the converter from the first argument, a work
# folder made current and removed at exit, and fail(), which counts each fault so that a script
# reports every one before it ends with report_failures.
convert=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the script: 1 after any fault, else `summary` on standard output.
report_failures() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1"
}
