#!/bin/sh
# Installs the built project into a fresh prefix, then builds the example
# hosts installed with the documentation, and a host that calls nothing of
# the host runtime itself, against the installed files only, once with
# pkg-config and once with the CMake package, and runs them and the installed
# dazirazi: with the distribution's linker flags and --as-needed, and without
# LD_LIBRARY_PATH, so that everything is found through the RUNPATHs.
#
#   install_test.sh BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR
#
# LIBDIR is the library directory under the prefix (lib, lib64, ...).
# Environment: CC (the C compiler), SANITIZER_FLAGS (the flags the library
# was built with, which its hosts need too).
set -eu
build=$1 source=$2 work=$3 libdir=$4
cc=${CC:-cc}
flags=${SANITIZER_FLAGS:-}

fail() {
  echo "install_test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed (see $work/install.log)"

for file in "$libdir/libdazirazi.so" "$libdir/libqxrt.so" include/dazirazi.h include/dazirazi_status.h \
  include/qxrt.h bin/dazirazi "$libdir/pkgconfig/dazirazi.pc" "$libdir/pkgconfig/qxrt.pc" \
  "$libdir/cmake/dazirazi/dazirazi-config.cmake" share/man/man1/dazirazi.1 \
  share/doc/dazirazi/examples/CMakeLists.txt share/doc/dazirazi/examples/build_and_save.c \
  share/doc/dazirazi/examples/xpath_query.c; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
examples=$prefix/share/doc/dazirazi/examples

# Every installed binary finds what it needs relative to itself.
for file in "$prefix/bin/dazirazi" "$prefix/$libdir"/*.so; do
  readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -v '\$ORIGIN' >&2 && fail "$file: a RUNPATH that is not \$ORIGIN-relative"
done

export LC_ALL=C.UTF-8
unset LD_LIBRARY_PATH
# The distribution's flags, and --as-needed as distributions link.
ldflags="$(dpkg-buildflags --get LDFLAGS 2>/dev/null || true) -Wl,--as-needed"

# A host that calls nothing of the host runtime itself: --as-needed would drop
# the runtime, and the library would end the process for want of it.
cat >"$work/bare_host.c" <<'EOF_C'
#include <stdio.h>
#include <dazirazi.h>
int main(void) {
  uint64_t session = 0;
  int32_t status = ZEPDocumentOpen(0, &session);
  ZEPDocumentClose(session);
  printf("bare host: %d\n", (int)status);
  return status != DZ_OK;
}
EOF_C
printf 'cmake_minimum_required(VERSION 3.20)\nproject(bare_host LANGUAGES C)\nfind_package(dazirazi REQUIRED)\nadd_executable(bare_host bare_host.c)\ntarget_link_libraries(bare_host PRIVATE dazirazi::dazirazi)\n' \
  >"$work/CMakeLists.txt"

check_bare_host() {
  way=$1 program=$2
  "$program" >"$program.out" 2>&1 || fail "$way: a host that calls no runtime function failed: $(cat "$program.out")"
  [ "$(cat "$program.out")" = 'bare host: 0' ] || fail "$way: bare host: $(cat "$program.out")"
}

# Runs the two examples built in DIR and checks what they do.
check_examples() {
  way=$1 dir=$2
  out=$dir/library.xml

  "$dir/build_and_save" "$out" >"$dir/build.out" 2>&1 || fail "$way: build_and_save failed: $(cat "$dir/build.out")"
  [ -s "$out" ] || fail "$way: build_and_save wrote nothing"
  # Pretty-printed, with the comment, the namespace and the attributes.
  for line in '<!-- A catalogue built by build_and_save -->' \
    '<lib:library xmlns:lib="urn:example:library" name="Town library">' \
    '  <lib:book id="b1" year="1998">' \
    '    <lib:title>Going Postal</lib:title>'; do
    grep -qxF "$line" "$out" || fail "$way: saved file lacks the line '$line':
$(cat "$out")"
  done

  # The saved file parses, and the query finds its elements in order.
  "$dir/xpath_query" "$out" '//lib:book/lib:title/text()' >"$dir/titles.out" 2>"$dir/titles.err" ||
    fail "$way: xpath_query failed: $(cat "$dir/titles.err")"
  printf 'Small Gods\nGoing Postal\n' | diff -u - "$dir/titles.out" >&2 || fail "$way: wrong titles"
  "$dir/xpath_query" "$out" '/lib:library[@name = "Town library"]/lib:book[@year > 2000]/lib:title' \
    >"$dir/recent.out" 2>&1 || fail "$way: xpath_query failed: $(cat "$dir/recent.out")"
  [ "$(cat "$dir/recent.out")" = '<lib:title xmlns:lib="urn:example:library">Going Postal</lib:title>' ] ||
    fail "$way: wrong selection: $(cat "$dir/recent.out")"

  # A bad expression: non-zero exit, the status's name and the engine's message.
  if "$dir/xpath_query" "$out" '//lib:book[' >"$dir/bad.out" 2>"$dir/bad.err"; then
    fail "$way: xpath_query accepted a bad expression"
  fi
  grep -q 'XPathEvaluateContextToNodeArray failed: -2768 (DZ_XPATH_SYNTAX)' "$dir/bad.err" ||
    fail "$way: no status name for a bad expression: $(cat "$dir/bad.err")"
  [ "$(wc -l <"$dir/bad.err")" -ge 2 ] || fail "$way: no engine message for a bad expression"
  [ ! -s "$dir/bad.out" ] || fail "$way: output for a bad expression"

  # A file that does not parse: the parser's message and the status's name.
  printf '<a><b></a>\n' >"$dir/broken.xml"
  if "$dir/xpath_query" "$dir/broken.xml" '/a' >/dev/null 2>"$dir/broken.err"; then
    fail "$way: xpath_query loaded a broken file"
  fi
  grep -q 'Line 1, Column .*Message: ' "$dir/broken.err" && grep -q 'ZEPLoadFile failed: -2628 (DZ_E_PARSE)' "$dir/broken.err" ||
    fail "$way: broken file not reported: $(cat "$dir/broken.err")"
}

# ---- pkg-config ----
pc=$work/pkg-config
mkdir -p "$pc"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
cflags=$(pkg-config --cflags dazirazi) || fail "pkg-config does not know dazirazi"
libs=$(pkg-config --libs dazirazi)
pclibdir=$(pkg-config --variable=libdir dazirazi)
for example in "$examples/build_and_save.c" "$examples/xpath_query.c" "$work/bare_host.c"; do
  name=$(basename "$example" .c)
  # shellcheck disable=SC2086 # the flags are lists
  "$cc" -std=c99 -Wall -Wextra -Werror $flags $cflags "$example" -o "$pc/$name" $ldflags $libs \
    -Wl,-rpath,"$pclibdir" >"$pc/$name.log" 2>&1 || fail "pkg-config: cannot build $name: $(cat "$pc/$name.log")"
  [ ! -s "$pc/$name.log" ] || fail "pkg-config: warnings building $name: $(cat "$pc/$name.log")"
done
check_examples pkg-config "$pc"
check_bare_host pkg-config "$pc/bare_host"

# ---- CMake package ----
cm=$work/cmake
cmake -S "$examples" -B "$cm" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags $ldflags" >"$work/cmake-configure.log" 2>&1 ||
  fail "CMake: configuring the examples failed: $(cat "$work/cmake-configure.log")"
grep -q "dazirazi" "$cm/CMakeCache.txt" && grep -q "^dazirazi_DIR:PATH=$prefix/" "$cm/CMakeCache.txt" ||
  fail "CMake: the package was not found under the prefix"
cmake --build "$cm" >"$work/cmake-build.log" 2>&1 || fail "CMake: building the examples failed: $(cat "$work/cmake-build.log")"
check_examples cmake "$cm"
cmake -S "$work" -B "$work/cmake-bare" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags $ldflags" >"$work/cmake-bare.log" 2>&1 &&
  cmake --build "$work/cmake-bare" >>"$work/cmake-bare.log" 2>&1 || fail "CMake: building the bare host failed: $(cat "$work/cmake-bare.log")"
check_bare_host cmake "$work/cmake-bare/bare_host"

# ---- the installed command-line host ----
"$prefix/bin/dazirazi" --help >"$work/cli-help.out" 2>&1 || fail "installed dazirazi --help failed: $(cat "$work/cli-help.out")"
"$prefix/bin/dazirazi" check "$cm/library.xml" >"$work/cli.out" 2>&1 || fail "installed dazirazi failed: $(cat "$work/cli.out")"
grep -qxF "$cm/library.xml: ok" "$work/cli.out" || fail "installed dazirazi: $(cat "$work/cli.out")"

echo "install_test: installed into $prefix; examples built with pkg-config and CMake, and run, without LD_LIBRARY_PATH"
