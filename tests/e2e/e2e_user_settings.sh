#!/bin/bash
# Installed into a folder only root may write, the program keeps each user's settings in that
# user's own folder: made from the installed defaults at the first start, changed by the Font
# dialog, written at Exit without any message, read again at the next start; a second user starts
# with the defaults, and the installed defaults never change.
# Arguments: the built program, the folder of default settings files, the build folder.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
build_dir=$3
if [ "$(id -u)" -ne 0 ]; then
    e2e_log "skipped: installing as root and running as other users needs root"
    exit 77
fi
command -v setpriv >/dev/null || { e2e_log "skipped: setpriv is not installed"; exit 77; }
e2e_setup "$1" "$2"
chmod 755 "$E2E_WORK"

prefix="$E2E_WORK/prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1 \
    || e2e_fail "cmake --install failed: $(cat "$E2E_WORK/install.log")"
installed="$prefix/lib/orv-quillet/AppFiles"
cp -r "$installed" "$E2E_WORK/installed-before"

# start_as USER HOME [XDG_CONFIG_HOME]: starts the installed program as that user.
start_as()
{
    local user=$1 home=$2 config=${3:-}
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    chown -R "$user:" "$home"
    local environment=(-u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home/runtime")
    [ -n "$config" ] && environment+=(XDG_CONFIG_HOME="$config")
    env "${environment[@]}" setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
        "$prefix/bin/orv-quillet" >>"$E2E_WORK/program.log" 2>&1 &
    E2E_PROGRAM_PID=$!
    e2e_wait_window "Orv Quillet - New Text Document"
    e2e_focus "$E2E_WINDOW"
}

# File > Exit, which must end the program with no message.
exit_program()
{
    e2e_open_menu alt+f
    e2e_key x
    e2e_wait_exit
    [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS"
}

first_home="$E2E_WORK/first"
first_settings="$first_home/.config/orv-quillet/AppFiles"
start_as nobody "$first_home"
main=$E2E_WINDOW
# Format > Font..., Underline, OK.
e2e_open_menu alt+o
e2e_key f
e2e_wait_window "Font"
e2e_focus "$E2E_WINDOW"
e2e_key alt+u alt+k
e2e_wait_no_window "Font"
e2e_focus "$main"
exit_program
e2e_expect_bytes "$first_settings/AppFile6.DLL" '1\r\n'
[ "$(stat -c %U "$first_settings/AppFile6.DLL")" = nobody ] || e2e_fail "the user's settings are not the user's"

# The next start reads the user's folder: the underline is kept, so Exit writes it again.
start_as nobody "$first_home"
exit_program
e2e_expect_bytes "$first_settings/AppFile6.DLL" '1\r\n'

# Another user, with a settings home of their own, starts from the installed defaults.
second_home="$E2E_WORK/second"
start_as daemon "$second_home" "$second_home/settings"
exit_program
for number in 1 2 3 4 5 6 7 8; do
    cmp -s "$second_home/settings/orv-quillet/AppFiles/AppFile$number.DLL" "$E2E_WORK/installed-before/AppFile$number.DLL" \
        || e2e_fail "the second user's AppFile$number.DLL is not the default"
done
diff -r "$installed" "$E2E_WORK/installed-before" >/dev/null || e2e_fail "the installed defaults changed"
e2e_log "each user kept settings of their own; the installed defaults stayed as installed"
