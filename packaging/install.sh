#!/bin/sh
# Puts the version this installer carries in place of an installation, then stops:
# it restarts nothing, and it never touches the user's data in ~/kestrova.
#
#   kestrova-installer.run [FOLDER]
#
# FOLDER is the installation to replace (the update run passes the folder the running
# program came from). Without it, the folder named by the desktop entry is taken, and
# without one, a per-user installation in ~/.local/share/kestrova.
set -eu

say() { printf 'kestrova-installer: %s\n' "$*" >&2; }
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
payload=$(pwd)

folder_of_entry() {
  for entry in "$data_home/applications/kestrova.desktop" /usr/share/applications/kestrova.desktop; do
    if [ -f "$entry" ]; then
      sed -n 's/^X-Kestrova-Folder=//p' "$entry" | head -n 1
      return
    fi
  done
}

target=${1:-}
[ -n "$target" ] || target=$(folder_of_entry)
[ -n "$target" ] || target="$data_home/kestrova"
case $target in
  /*) ;;
  *) say "нужен полный путь к папке установки: $target"; exit 2 ;;
esac
target=${target%/}
# Never replace a folder that is not an installation of this program.
if [ -e "$target" ] && { [ ! -f "$target/kestrova" ] || [ ! -d "$target/_internal" ]; }; then
  say "в папке $target нет установленной программы, она не будет заменена"
  exit 2
fi

# The new version goes into a folder beside the old one and takes its place by
# rename, so a failure on the way leaves the old installation working.
parent=$(dirname "$target")
mkdir -p "$parent"
fresh="$target.new-$$"
previous="$target.old-$$"
trap 'rm -rf "$fresh"' EXIT
cp -R "$payload/kestrova" "$fresh"
chmod 755 "$fresh/kestrova" "$fresh/kestrova-catalogue"
if [ -e "$target" ]; then mv "$target" "$previous"; fi
if ! mv "$fresh" "$target"; then
  [ -e "$previous" ] && mv "$previous" "$target"
  say "не удалось поставить новую версию в $target"
  exit 1
fi
rm -rf "$previous"

# A per-user installation gets its own launcher, desktop entry and icons; a system
# one has them from its package.
case $target in
  "$HOME"/*)
    mkdir -p "$HOME/.local/bin" "$data_home/applications"
    sed "s|@KESTROVA_INSTALL_FOLDER@|$target|" "$payload/desktop/launcher.sh.in" > "$HOME/.local/bin/kestrova.tmp"
    chmod 755 "$HOME/.local/bin/kestrova.tmp"
    mv "$HOME/.local/bin/kestrova.tmp" "$HOME/.local/bin/kestrova"
    sed -e "s|^Exec=.*|Exec=$HOME/.local/bin/kestrova|" -e "s|^X-Kestrova-Folder=.*|X-Kestrova-Folder=$target|" \
      "$payload/desktop/kestrova.desktop" > "$data_home/applications/kestrova.desktop.tmp"
    mv "$data_home/applications/kestrova.desktop.tmp" "$data_home/applications/kestrova.desktop"
    (cd "$payload/desktop" && find icons -name '*.png') | while read -r icon; do
      mkdir -p "$(dirname "$data_home/$icon")"
      cp "$payload/desktop/$icon" "$data_home/$icon"
    done
    ;;
esac
say "установлено в $target"
