#!/usr/bin/env bash
# Makes a manual page from the program's own --help and its commands' --help,
# so that the page and the help cannot say different things. The frame
# (packaging/man/NAME.1.in) holds what --help has no place for; its lines
#   @HELP_DESCRIPTION@  become SYNOPSIS and DESCRIPTION (the help's first lines),
#   @HELP_SECTIONS@     the help's sections (options, commands, environment ...),
# and @VERSION@ and @DATE@ are filled in.
#   make-man.sh EXECUTABLE FRAME OUTPUT VERSION DATE
# The help's layout is the batch front end's: a description line, a "Usage:"
# line, free paragraphs, then sections ("Options:") of entries indented by two
# blanks, whose description starts in column 31 or after two blanks, and whose
# continuation lines are indented further.
set -euo pipefail
exe="$1" frame="$2" output="$3" version="$4" date="$5"

# The help of the program and of every command below it, each after a line
# "@@COMMAND WORDS" (no words for the program itself).
collect() {
    local help sub
    help=$("$exe" "$@" --help)
    printf '@@COMMAND %s\n%s\n' "$*" "$help"
    for sub in $(awk '/^Subcommands:$/ { on = 1; next } /^$/ { on = 0 } on && /^  [^ ]/ { print $1 }' <<<"$help"); do
        collect "$@" "$sub"
    done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
collect >"$work/help"
[ -s "$work/help" ] || { echo "make-man.sh: $exe --help printed nothing" >&2; exit 1; }

awk -v program="$(basename "$exe")" -v description="$work/description" -v sections="$work/sections" \
    -v commands="$work/commands" '
function esc(s) {
    gsub(/\\/, "\\e", s)
    if (s ~ /^[.'"'"']/) s = "\\&" s
    return s
}
function opt(s) { s = esc(s); gsub(/-/, "\\-", s); return s }
function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
# Where the current block writes: the program'"'"'s synopsis and description, its
# sections, or its command list with the commands'"'"' own sections (kept for the end).
function out(s) { print s > target }
function flush_entry() {
    if (entry_name == "") return
    out(".TP"); out("\\fB" opt(entry_name) "\\fR"); if (entry_text != "") out(esc(entry_text))
    entry_name = ""; entry_text = ""
}
function flush_para() {
    if (para == "") return
    out(".PP"); out(esc(para)); para = ""
}
function flush() { flush_entry(); flush_para() }
function heading(line,    name) {
    flush()
    name = line; sub(/:$/, "", name)
    if (command == "") {
        if (name == "Subcommands") {
            target = commands; heading_pending = ""; return
        }
        target = sections
        if (name == "Positionals") name = "Arguments"
        out(".SH \"" toupper(name) "\"")
    } else {
        target = commands
        if (name == "Subcommands") name = "Commands"
        heading_pending = ".PP\n\\fI" esc(name) ":\\fR"
    }
}
/^@@COMMAND/ {
    flush()
    command = substr($0, 11); line_no = 0; heading_pending = ""; target = (command == "" ? description : commands)
    if (command != "") out(".SS \"" opt(command) "\"")
    next
}
{ line_no++ }
line_no == 1 {
    if (command == "") { out(".SH SYNOPSIS"); synopsis_pending = 1; first = $0 } else out(esc($0))
    next
}
line_no == 2 && /^Usage: / {
    usage = substr($0, 8); word = usage; sub(/ .*/, "", word); rest = substr(usage, length(word) + 1)
    if (command == "") {
        out(".B " opt(word)); if (rest != "") out(esc(trim(rest)))
        out(".SH DESCRIPTION"); out(esc(first))
    } else {
        out(".PP"); out("\\fB" opt(program " " command) "\\fR" esc(substr(rest, length(command) + 2)))
    }
    next
}
/^$/ { flush(); next }
/^[^ ].*:$/ { heading($0); next }
# Every command has -h,--help: the options of the program say so once.
command != "" && /^  -h,--help  / { next }
/^  [^ ]/ {
    flush()
    if (heading_pending != "") { out(heading_pending); heading_pending = "" }
    body = substr($0, 3)
    # The name column (28 wide) holds one name of single-blank separated words.
    if (substr(body, 1, 28) ~ /^[^ ]+( [^ ]+)* *$/ && (length(body) <= 28 || substr(body, 28, 1) == " ")) {
        entry_name = trim(substr(body, 1, 28)); entry_text = trim(substr(body, 29))
    } else {
        entry_name = body; sub(/  .*/, "", entry_name)
        entry_text = trim(substr(body, length(entry_name) + 1))
    }
    next
}
/^   / {
    if (entry_name != "") entry_text = trim(entry_text " " trim($0)); else para = trim(para " " trim($0))
    next
}
{
    if (command == "" && target == description) { para = trim(para " " $0); next }
    if (heading_pending != "") { out(heading_pending); heading_pending = "" }
    para = trim(para " " $0)
}
END { flush() }
' "$work/help"

# The program's command list opens the commands' own sections.
{
    if [ -s "$work/commands" ]; then
        echo '.SH COMMANDS'
        cat "$work/commands"
    fi
} >"$work/all-commands"

awk -v version="$version" -v date="$date" -v d="$work/description" -v s="$work/sections" -v c="$work/all-commands" '
function copy(f,    line) { while ((getline line < f) > 0) print line; close(f) }
$0 == "@HELP_DESCRIPTION@" { copy(d); next }
$0 == "@HELP_SECTIONS@" { copy(s); copy(c); next }
{ gsub(/@VERSION@/, version); gsub(/@DATE@/, date); print }
' "$frame" >"$output.tmp"
mv "$output.tmp" "$output"
