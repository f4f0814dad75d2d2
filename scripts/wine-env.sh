# Sourced by the scripts that run Windows programs under Wine (wine-tests.sh,
# bench-windows.sh), inside the namespace scripts/run-tests.sh makes, with $qt set to
# Qt for Windows' prefix. Sets up Wine there with a prefix of its own; the caller calls
# wine_prefix NAME to make it and wine_cleanup at the end (it stops the Wine server).

# The runner's own check, again: Wine starts only in a network namespace that is neither the
# one the run was started in nor the first process's, with the dev namespace beside it.
self_ns=$(readlink /proc/self/ns/net)
if [ "${TEST_NETNS:-}" != 1 ] || [ -z "${TEST_DEV_NETNS:-}" ] || [ -z "$self_ns" ] \
   || [ "$self_ns" = "${TEST_HOST_NETNS:-}" ] || [ "$self_ns" = "$(readlink /proc/1/ns/net 2>/dev/null)" ]; then
  echo "wine: refusing to start Wine outside an isolated network namespace" >&2
  exit 1
fi

wine=$(command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# A Linux path as Wine's Z: drive sees it.
z() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

work=$(mktemp -d /tmp/wine-run.XXXXXX)
wine_cleanup() {
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Qt's libraries and the compiler's runtime, where Windows looks for a program's DLLs.
gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPATH="$(z "$qt/bin");$(z "$gcc_dlls");$(z /usr/x86_64-w64-mingw32/lib)"
# Wine keeps Linux's QT_* variables from Windows programs and hands them WINEQT_* ones
# under the QT_* name instead. The offscreen platform of Qt 6.4 for Windows has no font
# database (every glyph the same box: captions, tab bars and tab order would be measured
# with nothing like a real font); the minimal one, with fonts on, has Windows' own.
export WINEQT_QPA_PLATFORM=minimal:enable_fonts WINEQT_PLUGIN_PATH="$(z "$qt/plugins")"

# Makes the prefix; the caller names itself for the message.
wine_prefix() {
  local start=$SECONDS
  "$wine" wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
  echo "$1: Wine prefix made in $((SECONDS - start)) s"
}

