#!/bin/sh
# Builds the Debian package of a build tree with cpack into a fresh directory:
#   build_package.sh CPACK BUILD_DIR PACKAGE_DIR
# Ends with 77 (a skipped test) when the Debian tools that cpack needs here
# are missing.
set -eu
cpack=$1 build=$2 out=$3
for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "no $tool on this machine: the package is not built"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out"
