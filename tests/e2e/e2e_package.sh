#!/bin/bash
# The Debian package and the install into a home folder.
# The package: `cpack -G DEB` makes it with its library dependencies and the font packages as
# recommendations, it holds the program, the command, the desktop entry, the icon, the
# software-centre metadata, the default settings, the manual page and the documents Debian asks
# for, its program is hardened, appstreamcli accepts its metadata, lintian finds nothing in it even
# when pedantic, and unpacked into a throwaway root its desktop entry is offered for plain text and
# its command opens a file.
# The home install: `cmake --install --prefix ~/.local` puts the entry among the programs offered for
# plain text and leaves the program that opened such files before as the default, lists every file
# it wrote in its manifest, and the uninstall script removes them all again.
# Arguments: the built program, the folder of default settings files, the build folder.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
build_dir=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps readelf; do
    command -v "$tool" >/dev/null || { e2e_log "skipped: $tool is not installed"; exit 77; }
done
e2e_setup "$1" "$2"

(cd "$E2E_WORK" && cpack -G DEB -B "$E2E_WORK/package" --config "$build_dir/CPackConfig.cmake") \
    >"$E2E_WORK/cpack.log" 2>&1 || e2e_fail "cpack failed: $(cat "$E2E_WORK/cpack.log")"
deb=$(ls "$E2E_WORK"/package/orv-quillet_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || e2e_fail "cpack made no orv-quillet_*.deb: $(cat "$E2E_WORK/cpack.log")"
e2e_log "built $(basename "$deb")"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/lib/orv-quillet/quillet ./usr/bin/orv-quillet \
    ./usr/share/applications/orv-quillet.desktop \
    ./usr/share/icons/hicolor/scalable/apps/orv-quillet.svg \
    ./usr/share/metainfo/com.example.orvquillet.metainfo.xml \
    ./usr/share/doc/orv-quillet/copyright ./usr/share/doc/orv-quillet/changelog.gz \
    ./usr/share/man/man1/orv-quillet.1.gz \
    ./usr/lib/orv-quillet/AppFiles/AppFile1.DLL ./usr/lib/orv-quillet/AppFiles/AppFile8.DLL; do
    grep -q " $path\( \|$\)" <<<"$contents" || e2e_fail "the package holds no $path: $contents"
done
grep -q ' ./usr/bin/orv-quillet -> ../lib/orv-quillet/quillet$' <<<"$contents" \
    || e2e_fail "the command is no relative link to the program"
grep -q "$E2E_WORK" <<<"$contents" && e2e_fail "the package holds a path of the build"

# The libraries are needed; the fonts only give the font dialog's faces their look-alikes.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in libqt6widgets6 libqt6printsupport6 libx11-6; do
    grep -q "\b$package\b" <<<"$depends" || e2e_fail "the package does not depend on $package: $depends"
done
grep -q 'fonts-' <<<"$depends" && e2e_fail "the package requires font packages: $depends"
for package in fonts-liberation2 fonts-dejavu-core fonts-wine fonts-noto-core fonts-comic-neue fonts-urw-base35; do
    grep -q "\b$package\b" <<<"$recommends" || e2e_fail "the package does not recommend $package: $recommends"
done

root="$E2E_WORK/root"
dpkg-deb -x "$deb" "$root"

# Hardened as the distribution builds: position-independent, relocations read-only and bound at
# start, stack protection and fortified functions in use.
program="$root/usr/lib/orv-quillet/quillet"
readelf -hW "$program" | grep -q 'Type: *DYN' || e2e_fail "the program is not position-independent"
readelf -lW "$program" | grep -q 'GNU_RELRO' || e2e_fail "the program has no read-only relocations"
readelf -dW "$program" | grep -Eq 'BIND_NOW|FLAGS.*\bNOW\b' || e2e_fail "the program is not bound at start"
symbols=$(readelf --dyn-syms -W "$program")
grep -q '__stack_chk_fail' <<<"$symbols" || e2e_fail "the program has no stack protection"
grep -Eq '__[a-z]+_chk\b' <<<"$symbols" || e2e_fail "the program calls no fortified function"

if command -v appstreamcli >/dev/null; then
    # The tree, not the file alone: the metadata's launchable must name the package's entry.
    appstreamcli validate-tree --no-net --pedantic --explain "$root" >"$E2E_WORK/appstream.log" 2>&1 \
        || e2e_fail "appstreamcli rejects the metadata: $(cat "$E2E_WORK/appstream.log")"
    grep -Eq '^[EWIP]:' "$E2E_WORK/appstream.log" \
        && e2e_fail "appstreamcli remarks on the metadata: $(cat "$E2E_WORK/appstream.log")"
    e2e_log "appstreamcli: metadata valid"
else
    e2e_log "appstreamcli is not installed: not run"
fi

if command -v lintian >/dev/null; then
    lintian --pedantic --display-info --tag-display-limit 0 "$deb" >"$E2E_WORK/lintian.log" 2>&1
    if grep -Eq '^[EWIPX]:' "$E2E_WORK/lintian.log"; then
        sed 's/^/    /' "$E2E_WORK/lintian.log"
        e2e_fail "lintian has remarks"
    fi
    e2e_log "lintian: no remarks, pedantic ones included"
else
    e2e_log "lintian is not installed: not run"
fi

# The home install, as a user's own: the system offers a stand-in editor for plain text, and
# installing the editor into ~/.local adds it to the offer without taking the default.
if command -v update-desktop-database >/dev/null && command -v gio >/dev/null; then
    system="$E2E_WORK/system"
    mkdir -p "$system/applications"
    printf '[Desktop Entry]\nType=Application\nName=Stand-in\nExec=true %%f\nMimeType=text/plain;\n' \
        >"$system/applications/standin-editor.desktop"
    update-desktop-database -q "$system/applications"
    prefix="$HOME/.local"
    (
        export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$system" XDG_CONFIG_DIRS="$E2E_WORK/xdg"
        unset XDG_CURRENT_DESKTOP XDG_MENU_PREFIX
        # What a file manager (gio) and xdg-open (xdg-mime) take as the default, on one line.
        default_now() {
            {
                gio mime text/plain | sed -n 's/^Default application for .*: //p'
                command -v xdg-mime >/dev/null && xdg-mime query default text/plain
            } | tr '\n' ' '
        }
        before=$(default_now)
        grep -q standin-editor.desktop <<<"$before" || e2e_fail "the stand-in is not the default: $before"

        # A component's manifest is this run's own: installs of the other flows do not write it.
        manifest="$build_dir/install_manifest_Unspecified.txt"
        rm -f "$manifest"
        cmake --install "$build_dir" --prefix "$prefix" --component Unspecified >"$E2E_WORK/install.log" 2>&1 \
            || e2e_fail "cmake --install failed: $(cat "$E2E_WORK/install.log")"
        after=$(default_now)
        [ "$after" = "$before" ] || e2e_fail "installing changed the default from $before to $after"
        offered=$(gio mime text/plain)
        grep -q 'orv-quillet.desktop' <<<"$offered" || e2e_fail "text/plain does not offer the entry: $offered"
        e2e_log "installed into ~/.local: offered for plain text, default still $after"

        # Every file written, links included, is in the manifest; only the shared caches are not.
        written=$(find "$prefix" \( -type f -o -type l \) ! -name mimeinfo.cache | sort)
        listed=$(sort "$manifest")
        [ "$written" = "$listed" ] \
            || e2e_fail "the manifest differs from what was written: $(diff <(echo "$listed") <(echo "$written"))"
        [ "$(wc -l <<<"$written")" -eq 16 ] || e2e_fail "expected 16 files, the install wrote: $written"

        cmake "-DMANIFEST=$manifest" "-DQUILLET_SOURCE_DIR=$source_dir" -P "$source_dir/cmake/Uninstall.cmake" \
            >"$E2E_WORK/uninstall.log" 2>&1 || e2e_fail "uninstalling failed: $(cat "$E2E_WORK/uninstall.log")"
        left=$(find "$prefix" \( -type f -o -type l \) ! -name mimeinfo.cache)
        [ -z "$left" ] || e2e_fail "uninstalling left $left"
        [ -e "$prefix/lib/orv-quillet" ] && e2e_fail "uninstalling left the program's folder"
        offered=$(gio mime text/plain)
        grep -q 'orv-quillet.desktop' <<<"$offered" && e2e_fail "text/plain still offers the entry: $offered"
        [ "$(default_now)" = "$before" ] || e2e_fail "after uninstalling, the default is $(default_now)"
        e2e_log "manifest lists all 16 files; uninstalled without a trace"
    ) || exit 1
fi

# Unpacked into a throwaway root: the entry runs the installed command on the file it is given.
entry="$root/usr/share/applications/orv-quillet.desktop"
grep -q '^Exec=/usr/bin/orv-quillet %f$' "$entry" || e2e_fail "the entry runs $(grep '^Exec=' "$entry")"
printf 'from the package\r\n' >"$E2E_FILES/note.txt"

# As a file manager sees it once the system's trigger refreshed the database: the entry, its
# command taken into the throwaway root, is offered for plain text and opens the file.
if command -v update-desktop-database >/dev/null && command -v gio >/dev/null; then
    desktop="$E2E_WORK/desktop/applications"
    mkdir -p "$desktop"
    sed "s|^Exec=/usr/|Exec=$root/usr/|" "$entry" >"$desktop/orv-quillet.desktop"
    update-desktop-database -q "$desktop"
    export XDG_DATA_DIRS="$E2E_WORK/desktop" XDG_DATA_HOME="$HOME/.local/share"
    offered=$(gio mime text/plain 2>&1)
    grep -q 'Registered applications:' -A3 <<<"$offered" && grep -q 'orv-quillet.desktop' <<<"$offered" \
        || e2e_fail "text/plain does not offer the entry: $offered"
    gio open "$E2E_FILES/note.txt" >>"$E2E_WORK/program.log" 2>&1 || e2e_fail "gio open failed"
    e2e_wait_window "Orv Quillet - $E2E_FILES/note.txt"
    # Started by gio, not by this script: found by its window, so that the run still ends it.
    E2E_PROGRAM_PID=$(xdotool getwindowpid "$E2E_WINDOW")
else
    "$root/usr/bin/orv-quillet" "$E2E_FILES/note.txt" >>"$E2E_WORK/program.log" 2>&1 &
    E2E_PROGRAM_PID=$!
    e2e_wait_window "Orv Quillet - $E2E_FILES/note.txt"
fi
e2e_log "the packaged program opened a file"
