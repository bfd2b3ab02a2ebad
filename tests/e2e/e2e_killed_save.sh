#!/bin/bash
# The real program killed outright (SIGKILL) at several moments of saving a file of about 80 MB,
# replaced whole, and rewritten in place because it has a second name (a hard link). The moments
# are found by watching the save's own files: the temporary new text (named or not yet named) as
# it grows, the copy of the old text as it grows, the file's first bytes turning new, the save's
# end. After each kill the file holds the whole old text or the whole new one, or else the next
# start tells where the whole old text is and opens it; nothing else is left beside the file once
# the next start has run.
# Arguments: the built program, the folder of default settings files.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1" "$2"
state="$HOME/.local/state/orv-quillet"
references="$E2E_WORK/references"
mkdir -p "$references"
seq 1 5000000 | sed 's/^/old line /' >"$references/old.txt"
{
    printf 'new '
    cat "$references/old.txt"
} >"$references/new.txt"
old_size=$(stat -c %s "$references/old.txt")
new_size=$(stat -c %s "$references/new.txt")
document="$E2E_FILES/doc.txt"
other="$E2E_FILES/other-name.txt"

# The size of the program's open temporary beside the document: named, or made without a name
# (which shows as "#<inode> (deleted)").
temporary_size()
{
    local fd target
    for fd in /proc/"$E2E_PROGRAM_PID"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        case $target in
            "$E2E_FILES"/.doc.txt.*.tmp | "$E2E_FILES"/\#*" (deleted)")
                stat -L -c %s "$fd" 2>/dev/null && return 0
                ;;
        esac
    done
    return 1
}

# The size of the copy of the old text an in-place rewrite keeps beside the document.
backup_size()
{
    local backup
    for backup in "$E2E_FILES"/.doc.txt.*.old; do
        [ -e "$backup" ] && stat -c %s "$backup" && return 0
    done
    return 1
}

# The copy of the old text left beside the document, if any.
first_backup()
{
    local backup
    for backup in "$E2E_FILES"/.doc.txt.*.old; do
        [ -e "$backup" ] && printf '%s' "$backup" && return 0
    done
}

reached()
{
    local size
    case $1 in
        writing) size=$(temporary_size) && [ "$size" -gt 0 ] ;;
        half-written) size=$(temporary_size) && [ "$size" -ge $((new_size / 2)) ] ;;
        written) size=$(temporary_size) && [ "$size" -ge "$new_size" ] ;;
        backing-up) size=$(backup_size) && [ "$size" -gt 0 ] ;;
        backed-up) size=$(backup_size) && [ "$size" -ge "$old_size" ] ;;
        # Read without starting a process, to be quick enough to see it part way.
        rewriting) IFS= read -r -N 4 first <"$document" && [ "$first" = "new " ] ;;
        saved) [ "$(stat -c %s "$document" 2>/dev/null)" = "$new_size" ] ;;
    esac
}

# Waits for the moment, or for the save to end without it being seen (then says so).
wait_for_moment()
{
    local tries=0
    until reached "$1"; do
        if [ "$1" != saved ] && reached saved && ! backup_size >/dev/null && ! temporary_size >/dev/null; then
            e2e_log "$2, $1: the save ended before that moment was seen"
            return 1
        fi
        [ "$tries" -ge $((E2E_TIMEOUT * 1000)) ] && e2e_fail "$2: the save never reached \"$1\""
        tries=$((tries + 1))
    done
}

kills_inside=0
for variant in replaced in-place; do
    if [ "$variant" = in-place ]; then
        moments="backing-up backed-up rewriting saved"
    else
        moments="writing half-written written saved"
    fi
    for moment in $moments; do
        rm -f "$E2E_FILES"/.doc.txt.* "$other"
        cat "$references/old.txt" >"$document"
        [ "$variant" = in-place ] && ln "$document" "$other"
        e2e_start "$document"
        e2e_wait_window "Orv Quillet - $document"
        e2e_focus "$E2E_WINDOW"
        e2e_key ctrl+Home
        e2e_type "new "
        # Without the usual pause after the key, so that the watching starts as the save does.
        xdotool key --clearmodifiers ctrl+s || e2e_fail "xdotool key ctrl+s"
        wait_for_moment "$moment" "$variant" && [ "$moment" != saved ] && kills_inside=$((kills_inside + 1))
        kill -KILL "$E2E_PROGRAM_PID"
        e2e_wait_exit

        if cmp -s "$document" "$references/old.txt"; then
            holds="the old text"
        elif cmp -s "$document" "$references/new.txt"; then
            holds="the new text"
        else
            holds=""
        fi
        if [ "$variant" = in-place ] && [ "$(stat -c %i "$document")" != "$(stat -c %i "$other")" ]; then
            e2e_fail "$variant, $moment: the second name no longer names the file"
        fi
        # A temporary left with a name holds one whole text or the other.
        for temporary in "$E2E_FILES"/.doc.txt.*.tmp; do
            [ -e "$temporary" ] || continue
            cmp -s "$temporary" "$references/old.txt" || cmp -s "$temporary" "$references/new.txt" \
                || e2e_fail "$variant, $moment: $temporary holds neither text whole"
            rm -f "$temporary"
        done

        # The next start, without the unsaved text's recovery copy, which is not what this is about.
        rm -f "$state"/recovery-*.txt
        e2e_start
        if [ -z "$holds" ]; then
            backup=$(first_backup)
            [ -n "$backup" ] || e2e_fail "$variant, $moment: the file is half written and no copy of its old text is left"
            cmp -s "$backup" "$references/old.txt" || e2e_fail "$variant, $moment: the copy left is not the whole old text"
            e2e_wait_window "Save"
            e2e_focus "$E2E_WINDOW"
            e2e_key alt+y
            e2e_wait_window "Orv Quillet - $backup"
            e2e_log "$variant, $moment: half written; the next start told of the whole old text and opened it"
        else
            e2e_wait_window "Orv Quillet - New Text Document"
            e2e_log "$variant, $moment: the file holds $holds"
        fi
        told=""
        [ -n "$holds" ] && backup=""
        # Nothing else piles up beside the file once the start has looked: a copy of the old text
        # stays only where the user was told of it, and no note of the rewrite is left.
        tries=0
        while :; do
            left=""
            for name in "$E2E_FILES"/.doc.txt.* "$state"/rewrite-*.note; do
                [ -e "$name" ] || continue
                [ "$name" = "$backup" ] && { [ -z "$holds" ] || [ -n "$told" ]; } && continue
                left="$name"
            done
            [ -z "$left" ] && break
            # Killed after the file was whole again but before the rewrite's note went: the start
            # cannot tell a whole new text from a mix, and tells of the old text all the same.
            if [ -n "$holds" ] && [ -z "$told" ] && e2e_has_window "Save"; then
                e2e_focus "$(xdotool search --onlyvisible --name '^Save$' | head -n 1)"
                e2e_key alt+n
                backup=$(first_backup)
                told=yes
                e2e_log "$variant, $moment: the next start told of the old text beside the whole file"
            fi
            [ "$tries" -ge $((E2E_TIMEOUT * 10)) ] && e2e_fail "$variant, $moment: $left was left after the next start"
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -TERM "$E2E_PROGRAM_PID"
        e2e_wait_exit
    done
done
e2e_log "$kills_inside kills landed inside a save"
