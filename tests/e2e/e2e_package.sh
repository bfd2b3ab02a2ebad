#!/bin/bash
# The Debian package: `cpack -G DEB` makes it with its library and font dependencies, it holds the
# program, the command, the desktop entry, the icon, the default settings, the manual page and the
# documents Debian asks for, lintian finds no error in it, and unpacked into a throwaway root its desktop entry is
# offered for plain text and its command opens a file.
# Arguments: the built program, the folder of default settings files, the build folder.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
build_dir=$3
for tool in cpack dpkg-deb dpkg-shlibdeps; do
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
    ./usr/share/doc/orv-quillet/copyright ./usr/share/doc/orv-quillet/changelog.gz \
    ./usr/share/man/man1/orv-quillet.1.gz \
    ./usr/lib/orv-quillet/AppFiles/AppFile1.DLL ./usr/lib/orv-quillet/AppFiles/AppFile8.DLL; do
    grep -q " $path\( \|$\)" <<<"$contents" || e2e_fail "the package holds no $path: $contents"
done
grep -q ' ./usr/bin/orv-quillet -> ../lib/orv-quillet/quillet$' <<<"$contents" \
    || e2e_fail "the command is no relative link to the program"
grep -q "$E2E_WORK" <<<"$contents" && e2e_fail "the package holds a path of the build"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6printsupport6 libx11-6 fonts-liberation2 fonts-noto-core; do
    grep -q "\b$package\b" <<<"$depends" || e2e_fail "the package does not depend on $package: $depends"
done

if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit "$deb" >"$E2E_WORK/lintian.log" 2>&1
    if grep -q '^E:' "$E2E_WORK/lintian.log"; then
        sed 's/^/    /' "$E2E_WORK/lintian.log"
        e2e_fail "lintian reports errors"
    fi
    e2e_log "lintian: no errors ($(grep -c '^W:' "$E2E_WORK/lintian.log") warnings)"
else
    e2e_log "lintian is not installed: not run"
fi

# Unpacked into a throwaway root: the entry runs the installed command on the file it is given.
root="$E2E_WORK/root"
dpkg-deb -x "$deb" "$root"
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
