#!/usr/bin/env bash
# The build system's conventions, as a packager or a newcomer meets them.
#
#   configure_test.sh SOURCE
#
# A configure with -DBUILD_TESTING=OFF warns nothing, adds no test and no
# test program, shows its build type in the cache and writes
# compile_commands.json; an in-source configure is refused in one line; a
# missing GL library stops the configure with its name.
# Prints one "ok ..." or "not ok ..." line per check; exits 1 on any failure.
set -u
[ $# -eq 1 ] || { echo "usage: configure_test.sh SOURCE" >&2; exit 2; }
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../tools/script-helpers.sh"

cmake -S "$source" -B "$work/plain" -DBUILD_TESTING=OFF >"$work/plain.out" 2>"$work/plain.err"
check "cmake -DBUILD_TESTING=OFF configures (status $?)" test -f "$work/plain/Makefile"
sed 's/^/  stderr: /' "$work/plain.err"
check "  ... and prints nothing on standard error: no warning, no unused variable" \
    test ! -s "$work/plain.err"
tests=$(ctest --test-dir "$work/plain" -N 2>/dev/null | sed -n 's/^Total Tests: //p')
check "  ... with no test (ctest counts ${tests:-none})" test "${tests:-x}" = 0
cmake --build "$work/plain" --target help >"$work/targets" 2>&1
check "  ... and no test program among the targets" \
    bash -c '! grep -E "^\.\.\. [a-z0-9_]*_test$|^\.\.\. e2e_test$" "$1"' _ "$work/targets"
check "  ... which still build the program" grep -qx '\.\.\. varnholt-world' "$work/targets"
check "the default build type shows in the cache" \
    grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$work/plain/CMakeCache.txt"
check "compile_commands.json is written" test -s "$work/plain/compile_commands.json"

# A tree of its own for the refusal, so the repository stays clean.
mkdir "$work/in-source"
cp "$source/CMakeLists.txt" "$work/in-source/"
(cd "$work/in-source" && cmake . >"$work/in-source.out" 2>"$work/in-source.err")
status=$?
message=$(grep -v '^CMake Error at\|^$' "$work/in-source.err")
check "an in-source configure fails (status $status)" test "$status" -ne 0
check "  ... with one line that says why (got: $message)" \
    test "$(wc -l <<<"$message")" -eq 1 -a -n "$(grep 'In-source builds are refused' <<<"$message")"

# Every library search looks in an empty root: the first library the
# configure needs is missing, and named.
cmake -S "$source" -B "$work/no-libraries" -DBUILD_TESTING=OFF -DCMAKE_FIND_ROOT_PATH="$work/empty" \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    >"$work/no-libraries.out" 2>"$work/no-libraries.err"
status=$?
check "without the GL library the configure fails (status $status)" test "$status" -ne 0
check "  ... naming it: Could NOT find OpenGL" grep -q 'Could NOT find OpenGL' "$work/no-libraries.err"

[ "$failures" -eq 0 ]
