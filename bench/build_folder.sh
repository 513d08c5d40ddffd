# Sourced by every benchmark script: the build folder is $BUILD (default build/, configured
# by tools/build.sh), and `build_targets TARGET...` builds what the script needs there.
build=${BUILD:-build}
build_targets() {
  [ -f "$build/CMakeCache.txt" ] || { echo "configure first: tools/build.sh $build"; exit 1; }
  cmake --build "$build" --target "$@" >/dev/null
}
