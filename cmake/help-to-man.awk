# Turns the text of `kxquerolt --help` into the program's manual page (roff, section 1), so
# the manual says exactly what the program says about itself.
#
#   awk -v version=0.1.0 -v date=2026-12-13 -v summary="..." -f help-to-man.awk help.txt
#
# The help text is read as the program prints it: the "Usage:" lines (the synopsis), the
# paragraphs before "Options:" (the description), the option table (an option at two spaces'
# indent, its text in the column the first option sets, continued on lines indented to that
# column), then paragraphs about results and output; the one that starts "Exit codes:" is the
# exit status. Paragraphs are separated by empty lines.

# Roff reads a backslash as an escape and a minus sign in an option must not become a hyphen
# (a copied `\-\-run` must stay `--run`).
function esc(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    return text
}

# A line that starts with a period or an apostrophe would be read as a request.
function line_out(text) {
    if (text ~ /^[.']/)
        text = "\\&" text
    print text
}

# The option's words: its names in bold, the value it takes in italics ("NAME=VALUE").
function term_out(term,    n, words, i, w, comma, out, m, parts, j) {
    n = split(term, words, / +/)
    out = ""
    for (i = 1; i <= n; i++) {
        w = words[i]
        comma = ""
        if (w ~ /,$/) {
            comma = ","
            w = substr(w, 1, length(w) - 1)
        }
        if (w ~ /^-/) {
            w = "\\fB" esc(w) "\\fR"
        } else {
            m = split(w, parts, "=")
            w = ""
            for (j = 1; j <= m; j++)
                w = w (j > 1 ? "=" : "") "\\fI" esc(parts[j]) "\\fR"
        }
        out = out (i > 1 ? " " : "") w comma
    }
    return out
}

function flush_paragraph() {
    if (paragraph == "")
        return
    if (part == "after" && paragraph ~ /^Exit codes: /) {
        print ".SH \"EXIT STATUS\""
        sub(/^Exit codes: /, "", paragraph)
        paragraph = toupper(substr(paragraph, 1, 1)) substr(paragraph, 2)
    } else if (part == "after" && !notes_started) {
        print ".SH NOTES"
        notes_started = 1
    } else {
        print ".PP"
    }
    line_out(esc(paragraph))
    paragraph = ""
}

function flush_option() {
    if (option_term == "")
        return
    print ".TP"
    line_out(term_out(option_term))
    line_out(esc(option_text))
    option_term = ""
    option_text = ""
}

BEGIN {
    part = "usage"
    column = 0
    print ".TH KXQUEROLT 1 \"" date "\" \"kxquerolt " version "\" \"User Commands\""
    print ".SH NAME"
    print "kxquerolt \\- " esc(summary)
    print ".SH SYNOPSIS"
}

part == "usage" {
    if ($0 == "") {
        print ".SH DESCRIPTION"
        part = "description"
        next
    }
    sub(/^Usage: +/, "")
    sub(/^ +/, "")
    if (!sub(/^kxquerolt */, ""))
        exit_code = 1
    if (synopsis_lines++ > 0)
        print ".br"
    print ".B kxquerolt"
    line_out(esc($0))
    next
}

part == "description" {
    if ($0 == "Options:") {
        flush_paragraph()
        print ".SH OPTIONS"
        part = "options"
    } else if ($0 == "") {
        flush_paragraph()
    } else {
        paragraph = paragraph (paragraph == "" ? "" : " ") $0
    }
    next
}

part == "options" {
    if ($0 == "") {
        flush_option()
        part = "after"
        next
    }
    if ($0 ~ /^  -/) {
        flush_option()
        rest = substr($0, 3)
        # The option's words end at a gap of two spaces, or at the text column when the
        # option is as wide as the column.
        if (match(rest, /  +/)) {
            option_term = substr(rest, 1, RSTART - 1)
            option_text = substr(rest, RSTART + RLENGTH)
            if (column == 0)
                column = RSTART + RLENGTH + 2
        } else if (column > 0) {
            option_term = substr($0, 3, column - 3)
            option_text = substr($0, column)
            sub(/ +$/, "", option_term)
        } else {
            option_term = rest
            option_text = ""
        }
    } else if (option_term != "" && $0 ~ /^   /) {
        sub(/^ +/, "")
        option_text = option_text (option_text == "" ? "" : " ") $0
    } else {
        # Anything else in the option table means its layout changed: say so rather than
        # print a wrong manual.
        printf "help-to-man: unexpected line in the options: %s\n", $0 > "/dev/stderr"
        exit_code = 1
    }
    next
}

part == "after" {
    if ($0 == "")
        flush_paragraph()
    else
        paragraph = paragraph (paragraph == "" ? "" : " ") $0
    next
}

END {
    if (part == "options")
        flush_option()
    flush_paragraph()
    print ".SH \"SEE ALSO\""
    print ".BR isql (1),"
    print ".BR odbcinst (1)"
    if (part != "after" || synopsis_lines == 0) {
        print "help-to-man: the help text has no synopsis or no option table" > "/dev/stderr"
        exit_code = 1
    }
    exit exit_code
}
