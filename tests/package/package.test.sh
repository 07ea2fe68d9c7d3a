#!/usr/bin/env bash
# The Debian package and the update installer, built from this build and used as a
# school's machine would: unpacked into a throw-away root, checked by lintian, and
# the installed program started from there and photographed; the installer run per
# user, twice, with the user's data kept, failing half-way without harm, and refused
# when damaged or pointed at a foreign folder.
#
#   package.test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
# The installers unpack into TMPDIR: kept here, where what they leave can be seen,
# instead of in the shared /tmp.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
# The programs started, one id a line: start_program runs in a command substitution,
# so a shell variable would not reach the clean-up.
started=$work/started-programs
cleanup() {
  if [ -f "$started" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$started"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL $*" >&2; exit 1; }
ok() { echo "ok   $*"; }

# Starts PROGRAM_FOLDER/kestrova --no-window from its folder with its own HOME and
# prints the address it gives on its first line.
start_program() {
  local folder=$1 home=$2 out=$work/out-$RANDOM
  (cd "$folder" && HOME=$home exec ./kestrova --no-window >"$out" 2>&1) &
  echo $! >>"$started"
  for _ in $(seq 1 200); do
    if [ -s "$out" ] && head -n 1 "$out" | grep -q '^http://localhost:'; then head -n 1 "$out"; return; fi
    sleep 0.1
  done
  cat "$out" >&2
  fail "the program in $folder gave no address"
}

# The page answers, and a resource page is served.
page_answers() {
  local address=$1 origin
  origin=$(printf '%s' "$address" | sed -E 's|^(http://localhost:[0-9]+)/.*|\1|')
  curl -fsS -o "$work/page.html" "$address" || fail "the main page at $address"
  grep -q '<html' "$work/page.html" || fail "the main page is no page"
  curl -fsS -o "$work/resource.html" "$origin/resources/intro/what-is-physics.html" || fail "a resource page"
  grep -q 'html' "$work/resource.html" || fail "the resource is no page"
}

# --- The Debian package ---------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/cpack/kestrova_*_"$(dpkg --print-architecture)".deb)
[ -f "$deb" ] || fail "no package kestrova_VERSION_ARCH.deb"
ok "cpack made $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libwebkit2gtk-4.1-0 libboost-json; do
  case $depends in *"$library"*) ;; *) fail "the dependencies lack $library: $depends" ;; esac
done
ok "dependencies computed from the binaries: $depends"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian found errors"; }
ok "lintian: no errors ($(grep -c '^W:' "$work/lintian.log" || true) warnings)"

root=$work/root
dpkg -x "$deb" "$root"
for file in opt/kestrova/kestrova opt/kestrova/kestrova-catalogue opt/kestrova/_internal/app.data \
            opt/kestrova/_internal/web/client.js opt/kestrova/resources usr/bin/kestrova \
            usr/share/applications/kestrova.desktop usr/share/icons/hicolor/48x48/apps/kestrova.png \
            usr/share/icons/hicolor/256x256/apps/kestrova.png usr/share/doc/kestrova/copyright; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
# A catalogue being rewritten by another test leaves a short-lived temporary beside it.
(cd "$build/stage" && find . -type f ! -name '*.tmp-*' | sort) >"$work/stage.list"
(cd "$root/opt/kestrova" && find . -type f ! -name '*.tmp-*' | sort) >"$work/installed.list"
diff -u "$work/stage.list" "$work/installed.list" || fail "/opt/kestrova is not laid out as build/stage"
grep -q "cd '/opt/kestrova'" "$root/usr/bin/kestrova" || fail "the launcher does not start from /opt/kestrova"
grep -q '^Categories=Education;' "$root/usr/share/applications/kestrova.desktop" || fail "the entry is not in Education"
grep -q '^Comment\[ru\]=' "$root/usr/share/applications/kestrova.desktop" || fail "the entry has no Russian comment"
[ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/48x48/apps/kestrova.png")" = 48x48 ] || fail "the 48 px icon"
ok "the layout under /opt/kestrova is build/stage's, with launcher, entry and icons"

address=$(start_program "$root/opt/kestrova" "$work/home-deb")
page_answers "$address"
ok "the installed program serves its page and a resource"

# What a teacher sees: the entry's icon as the desktop finds it by name, and the
# installed program's main page in a browser.
shots=$build/screenshots
mkdir -p "$shots"
icon_name=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/kestrova.desktop")
cp "$root/usr/share/icons/hicolor/256x256/apps/$icon_name.png" "$shots/desktop-entry-icon.png" \
  || fail "no 256 px icon named $icon_name, as the entry says"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1600,1000 \
  --virtual-time-budget=5000 --screenshot="$shots/installed-main-page.png" "$address" >/dev/null 2>&1 \
  || fail "no screenshot of the installed program's page"
# An empty page has a handful of colours; the composed main page, thousands.
colours=$(convert "$shots/installed-main-page.png" -format '%k' info:)
[ "$colours" -gt 2000 ] || fail "the installed program's page looks empty ($colours colours)"
ok "screenshots of the entry's icon and of the installed page ($colours colours)"

# --- The update installer -----------------------------------------------------------
openssl genpkey -algorithm ed25519 -out "$work/maker.pem" 2>/dev/null
openssl pkey -in "$work/maker.pem" -pubout -out "$work/maker.pub"
"$source_dir/scripts/make-update" "$build" "$work/maker.pem" "$work/update" >/dev/null
installer=$work/update/kestrova-installer.run
openssl pkeyutl -verify -rawin -pubin -inkey "$work/maker.pub" -in "$installer" -sigfile "$installer.sig" >/dev/null \
  || fail "the signature does not verify"
[ "$(stat -c %s "$installer.sig")" = 64 ] || fail "the signature is not a bare Ed25519 signature"
unzip -Z1 "$work/update/kestrova-update.zip" | sort | tr '\n' ' ' | grep -qx 'kestrova-installer.run kestrova-installer.run.sig ' \
  || fail "the update archive does not hold the installer and its signature at the top"
ok "make-update signed the installer and packed both"

home=$work/home
mkdir -p "$home/kestrova/physics7/my_lesson"
echo "урок учителя" >"$home/kestrova/physics7/my_lesson/note.t"
HOME=$home XDG_DATA_HOME= "$installer" >"$work/install1.log" 2>&1 || { cat "$work/install1.log" >&2; fail "the first per-user install"; }
installed=$home/.local/share/kestrova
[ -x "$installed/kestrova" ] && [ -f "$installed/_internal/app.data" ] || fail "nothing installed in $installed"
grep -q "^Exec=$home/.local/bin/kestrova$" "$home/.local/share/applications/kestrova.desktop" || fail "the per-user entry"
grep -q "^X-Kestrova-Folder=$installed$" "$home/.local/share/applications/kestrova.desktop" || fail "the entry names its folder"
[ -f "$home/.local/share/icons/hicolor/64x64/apps/kestrova.png" ] || fail "the per-user icons"
ok "a per-user installation with launcher, entry and icons"

echo old >"$installed/left-from-the-old-version"
HOME=$home XDG_DATA_HOME= "$installer" >"$work/install2.log" 2>&1 || { cat "$work/install2.log" >&2; fail "the second install"; }
[ ! -e "$installed/left-from-the-old-version" ] || fail "the old version was not replaced"
[ "$(cat "$home/kestrova/physics7/my_lesson/note.t")" = "урок учителя" ] || fail "the user's data changed"
ls -d "$home/.local/share/"kestrova.* 2>/dev/null && fail "a scratch folder was left beside the installation"
ok "installing again replaces the version found from the desktop entry and keeps the user's data"

page_answers "$(start_program "$installed" "$home")"
ok "the per-user installation serves its page"

# A failure half-way through the copy (here the file size limit, below the size of
# the largest file) leaves the old installation in place and working.
extracted=$work/extracted
"$installer" --noexec --target "$extracted" >/dev/null 2>&1 || fail "the installer does not unpack"
largest=$(find "$extracted/kestrova" -type f -printf '%s\n' | sort -n | tail -n 1)
cp "$installed/kestrova" "$work/kestrova.before"
if (cd "$extracted" && ulimit -f $((largest / 2048)) && HOME=$home XDG_DATA_HOME= sh ./install.sh "$installed") \
  >"$work/halfway.log" 2>&1; then
  fail "an installation that could not copy its files succeeded"
fi
cmp -s "$installed/kestrova" "$work/kestrova.before" || fail "a failed installation changed the old one"
ls -d "$home/.local/share/"kestrova.* 2>/dev/null && fail "a failed installation left a scratch folder"
page_answers "$(start_program "$installed" "$home")"
ok "an installation failing half-way leaves the old one working"

mkdir -p "$work/foreign" && echo mine >"$work/foreign/file"
if HOME=$home "$installer" "$work/foreign" >"$work/foreign.log" 2>&1; then fail "a foreign folder was replaced"; fi
[ "$(cat "$work/foreign/file")" = mine ] || fail "the foreign folder changed"
ok "a folder that is no installation is refused"

damaged=$work/damaged.run
cp "$installer" "$damaged"
size=$(stat -c %s "$damaged")
printf 'X' | dd of="$damaged" bs=1 seek=$((size - 4096)) conv=notrunc status=none
folders_before=$(ls -A "$TMPDIR")
if HOME=$home "$damaged" >"$work/damaged.log" 2>&1; then fail "a damaged installer ran"; fi
[ "$(ls -A "$TMPDIR")" = "$folders_before" ] || fail "a damaged installer left a folder in TMPDIR: $(ls -A "$TMPDIR")"
cmp -s "$installed/kestrova" "$work/kestrova.before" || fail "a damaged installer changed the installation"
openssl pkeyutl -verify -rawin -pubin -inkey "$work/maker.pub" -in "$damaged" -sigfile "$installer.sig" >/dev/null 2>&1 \
  && fail "the signature verifies a damaged installer"
ok "a damaged installer refuses to run, leaves no folder and fails its signature; the installation stays"
