#!/usr/bin/env bash
# release-flags.sh: the CMake options that build with Debian's build flags
# and all its hardening (stack protector, fortified functions, read-only
# relocations bound at start), one per line. The tests run on a build made
# with them, and the package is made from that build.
set -euo pipefail
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo"
echo "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)"
echo "-DCMAKE_C_FLAGS=$(flags CPPFLAGS) $(flags CFLAGS)"
echo "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)"
