#!/usr/bin/env bash
# Builds the page: the core rooms and the web glue compiled to WebAssembly
# with Debian's emscripten, written with the page's files into build-web/
# (index.html, vistrel.js, vistrel.wasm, the scripts and the icon), ready for
# any static host. zlib, libspng, giflib and libzip are compiled with emcc from
# Debian's own source packages, at the versions the native build links.
#   VISTREL_WEB_OUT   the folder written (default: build-web/ in the checkout)
#   VISTREL_WEB_WORK  the CMake build tree and the library cache (default: build-wasm/)
set -euo pipefail
shopt -s inherit_errexit
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
out="${VISTREL_WEB_OUT:-$root/build-web}"
work="${VISTREL_WEB_WORK:-$root/build-wasm}"
deps="$work/deps"
prefix="$deps/prefix"
jobs="${VISTREL_WEB_JOBS:-$(nproc)}"
# Debian's emscripten runs its optimizer with the packaged node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
for tool in emcc emcmake dpkg-source apt-get; do
  command -v "$tool" > /dev/null || { echo "build-web: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

# apt with a list of its own: only deb-src entries, under the cache folder,
# so the system's sources and lock are left alone.
aptdir="$deps/apt"
apt_options=(-o "Dir::Etc::SourceList=$aptdir/sources.list" -o "Dir::Etc::SourceParts=$aptdir/parts"
  -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)")
apt_ready=0
prepare_apt() {
  ((apt_ready)) && return
  mkdir -p "$aptdir/parts" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  : > "$aptdir/sources.list"
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    python3 - "$file" >> "$aptdir/sources.list" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
if path.endswith(".sources"):
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line or line[0].isspace():
                continue
            key, value = line.split(":", 1)
            fields[key.strip().lower()] = value.strip()
        if "deb" not in fields.get("types", "").split() or fields.get("enabled", "yes") == "no":
            continue
        signed = fields.get("signed-by", "")
        opts = f"[signed-by={signed}] " if signed and not signed.startswith("-") else ""
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                print(f"deb-src {opts}{uri} {suite} {fields.get('components', '')}")
else:
    for line in text.splitlines():
        if re.match(r"\s*deb\s", line):
            print(re.sub(r"^\s*deb\s", "deb-src ", line))
PY
  done
  # A source without source packages (a third-party one) only warns; a
  # missing package fails below, naming itself.
  apt-get "${apt_options[@]}" -qq update < /dev/null >&2 || echo "build-web: some source lists failed" >&2
  apt_ready=1
}

# Fetches and unpacks the source package of an installed binary package at
# its installed version; prints the source tree's path.
debian_source() {
  local binary="$1" name version tree
  name="$(dpkg-query -W -f='${source:Package}' "$binary")"
  version="$(dpkg-query -W -f='${source:Version}' "$binary")"
  tree="$deps/src/$name-${version#*:}"
  if [[ ! -f "$tree/.unpacked" ]]; then
    prepare_apt
    rm -rf "$tree" "$deps/download/$name"
    mkdir -p "$deps/download/$name" "$deps/src"
    (cd "$deps/download/$name" && apt-get "${apt_options[@]}" -qq source --download-only "$name=$version" < /dev/null >&2)
    (cd "$deps/download/$name" && dpkg-source --no-check -x ./*.dsc "$tree" > /dev/null)
    touch "$tree/.unpacked"
  fi
  echo "$tree"
}

# emcc -O2 on the listed C files of a tree, into $prefix/lib/lib$name.a.
build_library() {
  local name="$1" tree="$2"
  shift 2
  local objects="$deps/obj/$name" file
  rm -rf "$objects"
  mkdir -p "$objects" "$prefix/lib"
  for file in "$@"; do
    emcc -O2 -w -I"$tree" -I"$prefix/include" ${LIB_FLAGS:-} -c "$tree/$file" -o "$objects/$(basename "$file" .c).o"
  done
  rm -f "$prefix/lib/lib$name.a"
  emar rcs "$prefix/lib/lib$name.a" "$objects"/*.o
}

# Builds a library once per source version.
stamped() {
  local binary="$1" stamp
  stamp="$prefix/.$binary-$(dpkg-query -W -f='${source:Version}' "$binary")"
  [[ -f "$stamp" ]] && return 0
  "build_$binary"
  touch "$stamp"
}

build_zlib1g-dev() {
  local tree
  tree="$(debian_source zlib1g-dev)"
  build_library z "$tree" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c \
    inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  mkdir -p "$prefix/include"
  cp "$tree/zlib.h" "$tree/zconf.h" "$prefix/include/"
}

build_libspng-dev() {
  local tree
  tree="$(debian_source libspng-dev)"
  LIB_FLAGS=-DSPNG_STATIC build_library spng "$tree" spng/spng.c
  cp "$tree/spng/spng.h" "$prefix/include/"
  mkdir -p "$prefix/lib/pkgconfig"
  cat > "$prefix/lib/pkgconfig/spng.pc" <<PC
prefix=$prefix
Name: spng
Description: libspng compiled for WebAssembly
Version: $(dpkg-query -W -f='${Version}' libspng-dev)
Cflags: -I\${prefix}/include -DSPNG_STATIC
Libs: -L\${prefix}/lib -lspng -lz
PC
}

build_libgif-dev() {
  local tree
  tree="$(debian_source libgif-dev)"
  build_library gif "$tree" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c \
    quantize.c
  cp "$tree/gif_lib.h" "$prefix/include/"
}

build_libzip-dev() {
  local tree objects="$deps/obj/zip"
  tree="$(debian_source libzip-dev)"
  # libzip configures itself with CMake: zlib only (no bzip2, lzma, zstd or
  # crypto libraries), a static library, no tools, tests or manuals. CMake's
  # type-size checks cannot read a WebAssembly object, so the sizes are given:
  # wasm32 has a 64-bit off_t and a 32-bit size_t.
  rm -rf "$objects"
  emcmake cmake -S "$tree" -B "$objects" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -w" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4 > /dev/null
  cmake --build "$objects" -j "$(nproc)" > /dev/null
  cmake --install "$objects" > /dev/null
}

mkdir -p "$prefix/include"
stamped zlib1g-dev
stamped libspng-dev
stamped libgif-dev
stamped libzip-dev
# nlohmann-json is header-only: its own folder only, not the rest of /usr/include.
json_header="$(dpkg -L nlohmann-json3-dev | grep '/nlohmann/json.hpp$' | head -1)"
ln -sfn "$(dirname "$json_header")" "$prefix/include/nlohmann"

emcmake cmake -S "$root" -B "$work" -DCMAKE_BUILD_TYPE=Release -DVISTREL_WEB=ON -DVISTREL_WEB_DEPS="$prefix" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVISTREL_WERROR=ON > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work" -j "$jobs" --target vistrel_web >&2

mkdir -p "$out"
cp "$work/web/vistrel.js" "$work/web/vistrel.wasm" "$out/"
cp "$root/web/index.html" "$root/web/vistrel.css" "$root/web/vistrel-page.js" "$out/"
cp "$root/packaging/vistrel.svg" "$out/vistrel.svg"
# The module's bytes again as a script, for the page opened straight from the
# folder (file://), where browsers fetch no .wasm.
{ printf 'window.VistrelWasm = "'; base64 -w0 "$work/web/vistrel.wasm"; printf '";\n'; } > "$out/vistrel-wasm.js"
# The page's test drives Chromium with puppeteer-core, from the npm registry.
if command -v npm > /dev/null; then
  mkdir -p "$work/npm"
  if ! cmp -s "$root/tests/web/package-lock.json" "$work/npm/package-lock.json" || [[ ! -d "$work/npm/node_modules" ]]; then
    cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$work/npm/"
    (cd "$work/npm" && npm ci --no-audit --no-fund --loglevel=error >&2)
  fi
fi
echo "build-web: wrote $out" >&2
