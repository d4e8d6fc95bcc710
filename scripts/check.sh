#!/usr/bin/env bash
# Checks of the sources that need no build, run by CI before the tests. Prints every finding and
# fails when any check fails. (The layer rule, that no core includes QtWidgets, is enforced by the
# build itself.)
#   KORVEL_SKIP_CHECKS=all, or a comma-separated list of check names (vocabulary, format, balances,
#   catches, loops, announcements, cache), skips
#   checks on a local run; CI never sets it.
set -uo pipefail
cd "$(dirname "$0")/.."

skipped() { # name
    case ",${KORVEL_SKIP_CHECKS:-}," in
        *,all,* | *,1,* | *,"$1",*) return 0 ;;
    esac
    return 1
}

# The project's own words: the code says what things are, not which document asked for them.
check_vocabulary() {
    if git grep -n -iwE 's[p]ec(s|ification)?' -- src tests tools; then
        echo "check vocabulary: the lines above use a word the code does not use"
        return 1
    fi
}

# Every tracked C/C++ file is formatted as .clang-format says.
check_format() {
    command -v clang-format >/dev/null || {
        echo "check format: clang-format not found (scripts/setup.sh installs it)"
        return 1
    }
    git ls-files -z -- src tests tools bench | grep -zE '\.(c|cc|cpp|cxx|h|hh|hpp|hxx)$' |
        xargs -0 -r clang-format --dry-run -Werror || {
        echo "check format: the files above differ from clang-format's output (clang-format -i FILE mends them)"
        return 1
    }
}

# Money has one owner: only src/billing writes the balance columns of korvel.abonenti (summa,
# summa2, dolg, d_otkl, data_zakld). The SQL texts of the C++ sources in src/ and tools/ (string
# literals, adjacent ones joined, comments left out) are searched for an UPDATE of abonenti that
# sets one of them, a SET clause that names one (a statement made of parts), and an INSERT into
# abonenti that names one or names no columns at all. SELECTs, comments and COPY (the synthetic
# register bulk-loads whole new rows) are not writes of a balance. The live schema
# (schema/current.sql) is read too: no function body in it (a trigger's above all, which would
# rewrite a value the writer gave) may write one, by such a statement or by assigning NEW's column.
check_balances() {
    command -v python3 >/dev/null || {
        echo "check balances: python3 not found"
        return 1
    }
    {
        git ls-files -z -co --exclude-standard -- src tools | grep -zE '\.(c|cc|cpp|cxx|h|hh|hpp|hxx)$' |
            grep -zv '^src/billing/'
        printf 'schema/current.sql\0'
    } | python3 -c '
import re, sys

COLUMNS = r"(?:summa2|summa|dolg|d_otkl|data_zakld)"
TABLE = r"(?:\"?\w+\"?\.)?\"?abonenti\"?"
UPDATE = re.compile(r"\bupdate\s+(?:only\s+)?((?:\"?\w+\"?\.)?\"?\w+\"?)(?:\s+(?:as\s+)?(?!set\b)\w+)?\s+set\b(.*?)(?=\bwhere\b|\bfrom\b|\breturning\b|;|$)", re.S)
SET_FRAGMENT = re.compile(r"\bset\s+\(?[^;]*?\b" + COLUMNS + r"\b\s*[,)=]")
ASSIGNED = re.compile(r"(?:^|[\s,(])" + COLUMNS + r"\s*(?:=|,[^=]*\)\s*=|\)\s*=)")
INSERT = re.compile(r"\binsert\s+into\s+" + TABLE + r"(?:\s+(?:as\s+)?\w+)?\s*(\([^)]*\))?")
FUNCTION_BODY = re.compile(r"CREATE FUNCTION ([\w.]+)\(.*?\bAS \$(\w*)\$(.*?)\$\2\$", re.S)
NEW_ASSIGNED = re.compile(r"\bnew\." + COLUMNS + r"\s*:=")
CONFLICT = re.compile(r"\bdo\s+update\s+set\b(.*?)(?=\bwhere\b|\breturning\b|;|$)", re.S)

JOIN = re.compile(r"[\s()+]*(?:(?:QStringLiteral|QLatin1String|QString::fromUtf8|QString::fromLatin1)[\s(]*)?")
LITERAL_START = re.compile(r"(?:u8|u|U|L)?(R?)\"")

def literals(code):
    """(line, text) of the string literals; literals with only blanks, brackets, "+" or a Qt
    string macro between them are one text. Comments are skipped."""
    found, parts, start, gap = [], [], 0, ""
    i, n, line = 0, len(code), 1
    while i < n:
        if code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
            continue
        if code.startswith("/*", i):
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += code.count("\n", i, j)
            i = j
            continue
        m = LITERAL_START.match(code, i)
        if m and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            if m.group(1):  # raw literal: R"delim( ... )delim"
                open_paren = code.find("(", m.end())
                delim = code[m.end():open_paren]
                close = code.find(")" + delim + "\"", open_paren)
                close = n if close < 0 else close
                text, end = code[open_paren + 1:close], close + len(delim) + 2
            else:
                j, chars = m.end(), []
                while j < n and code[j] != "\"":
                    if code[j] == "\\" and j + 1 < n:
                        chars.append(" " if code[j + 1] in "nt" else code[j + 1])
                        j += 2
                    else:
                        chars.append(code[j])
                        j += 1
                text, end = "".join(chars), j + 1
            if parts and not JOIN.fullmatch(gap):
                found.append((start, "".join(parts)))
                parts = []
            if not parts:
                start = line
            parts.append(text)
            line += code.count("\n", i, end)
            gap, i = "", end
            continue
        if code[i] == "\x27":  # a character literal
            j = i + 1
            while j < n and code[j] != "\x27":
                j += 2 if code[j] == "\\" else 1
            gap += "?"
            i = j + 1
            continue
        if code[i] == "\n":
            line += 1
        gap += code[i]
        i += 1
    if parts:
        found.append((start, "".join(parts)))
    return found

def writes(sql):
    sql = " ".join(sql.lower().split())
    for m in UPDATE.finditer(sql):
        if re.fullmatch(TABLE, m.group(1)) and ASSIGNED.search(m.group(2)):
            return True
    if not UPDATE.search(sql) and SET_FRAGMENT.search(sql) and ASSIGNED.search(sql):
        return True
    for m in INSERT.finditer(sql):
        columns = m.group(1)
        if columns is None or re.search(r"\b" + COLUMNS + r"\b", columns):
            return True
        rest = sql[m.end():]
        for c in CONFLICT.finditer(rest):
            if ASSIGNED.search(c.group(1)):
                return True
    return False

found = False
for name in sys.stdin.read().split("\0"):
    if not name:
        continue
    try:
        code = open(name, encoding="utf-8").read()
    except (OSError, UnicodeDecodeError):
        continue
    if name.endswith(".sql"):
        for m in FUNCTION_BODY.finditer(code):
            body = m.group(3)
            if writes(body) or NEW_ASSIGNED.search(body.lower()):
                found = True
                print("%s:%d: function %s" % (name, code.count("\n", 0, m.start()) + 1, m.group(1)))
        continue
    for line, text in literals(code):
        if writes(text):
            found = True
            print("%s:%d: %s" % (name, line, " ".join(text.split())[:160]))
sys.exit(1 if found else 0)
' || {
        echo "check balances: the statements above write balance columns of korvel.abonenti outside src/billing" \
            "(billing::BalanceWriter is their one writer)"
        return 1
    }
}

# No failure is dropped unseen: a catch in src/ either reports, rethrows or says in a comment why
# it does neither (a clean-up in a destructor, a fallback that is tried next). A catch whose body
# is empty or only returns, with no comment in it or just above its try, is a finding.
check_catches() {
    git ls-files -z -- src | grep -zE '\.(cpp|h)$' | xargs -0 -r perl -0777 -ne '
        my $text = $_;
        # Braces inside literals and comments do not count; blanked with the same length so
        # that positions stay those of the text.
        (my $code = $text) =~ s{("(?:\\.|[^"\\\n])*"|'"'"'(?:\\.|[^'"'"'\\\n])*'"'"'|//[^\n]*|/\*.*?\*/)}{" " x length($1)}gse;
        while ($code =~ /\bcatch\s*\(([^)]*)\)\s*\{/g) {
            my ($start, $open, $declared) = ($-[0], $+[0] - 1, $1);
            # The name the failure is caught under: a return that hands it on reports it.
            my ($caught) = $declared =~ /(\w+)\s*$/;
            my ($depth, $i) = (1, $open + 1);
            while ($depth > 0 && $i < length $code) {
                my $c = substr($code, $i++, 1);
                $depth++ if $c eq "{";
                $depth-- if $c eq "}";
            }
            my $body = substr($text, $open + 1, $i - $open - 2);
            next if $body =~ m{//|/\*};
            (my $statements = $body) =~ s/\s+/ /g;
            $statements =~ s/^ | $//g;
            next unless $statements eq "" || $statements =~ /^(?:return\b[^;]*; ?)+$/;
            next if $statements ne "" && defined $caught && $caught ne "..." && $statements =~ /\b\Q$caught\E\b/;
            # A comment just above the try that the catch belongs to documents it too.
            my $before = substr($code, 0, $start);
            $before =~ s/\s*\}\s*$//;
            my ($d, $j) = (1, length $before);
            while ($d > 0 && $j > 0) {
                my $c = substr($code, --$j, 1);
                $d++ if $c eq "}";
                $d-- if $c eq "{";
            }
            my $head = substr($text, 0, $j);
            $head =~ s/\s*try\s*$//;
            my @lines = split /\n/, $head;
            next if @lines && $lines[-1] =~ m{^\s*//};
            my $line = 1 + (substr($text, 0, $start) =~ tr/\n//);
            print "$ARGV:$line: a catch that only " . ($statements eq "" ? "swallows" : "returns") . ": $statements\n";
            $found = 1;
        }
        END { exit($found ? 1 : 0) }
    ' || {
        echo "check catches: the catches above drop a failure unseen (report it, rethrow it, or say why in a comment)"
        return 1
    }
}

# One event loop: a nested loop runs whatever is queued (a timer, a list's refresh, a second click)
# in the middle of the code that waits in it. The program waits only in a modal window's own loop,
# and that only in src/platform/ui/modal_loop.cpp (execModal() and its kin); long work runs on a
# worker behind the progress window or as a window's state with a continuation. Elsewhere in src/
# and tools/, a QEventLoop, processEvents(), an exec() (a dialog's, a menu's, a drag's) or a
# static modal getter of Qt (QFileDialog::getOpenFileName, QMessageBox::warning...) is a finding;
# the program's main loop (app.exec(), QCoreApplication::exec()) is not nested. Comments and
# string literals do not count.
check_loops() {
    git ls-files -z -- src tools | grep -zE '\.(c|cc|cpp|cxx|h|hh|hpp|hxx)$' |
        grep -zvx 'src/platform/ui/modal_loop\.cpp' | xargs -0 -r perl -ne '
        my $code = $_;
        $code =~ s{"(?:\\.|[^"\\\n])*"}{""}g;
        $code =~ s{//.*$}{};
        $code =~ s{\b(?:Q(?:Core|Gui)?Application|app|application)\s*(?:::|\.|->)\s*exec\(\s*\)}{}g;
        if ($code =~ /\bQEventLoop\b|\bprocessEvents\b|\bexec\(\s*\)|\w*(?:[Mm]enu|[Dd]rag)\w*\s*(?:\.|->)\s*exec\(|\bQ(?:File|Color|Font|Input)Dialog::get\w+|\bQMessageBox::(?:information|warning|critical|question|about)\b/) {
            print "$ARGV:$.: $_";
            $found = 1;
        }
        close ARGV if eof;
        END { exit($found ? 1 : 0) }
    ' || {
        echo "check loops: the lines above wait in an event loop of their own (use ui::execModal() and its kin, runJob or a continuation)"
        return 1
    }
}

# A change is announced by the unit of work that made it: the cores and the data sets note its
# topic on the session, and the workstation's one listener re-reads the shared lists. A window that
# announces a change by hand (notifyEntrancesChanged() and the like) or re-reads the workstation's
# city, street, entrance or subscriber list itself after a write is a finding.
check_announcements() {
    git grep --untracked -nE -e '\bnotify(Entrances|Directories|Subscribers|Streets|Cities|Requisites)Changed\b' \
        -e '\b(cities|streets|entrances|subscribers)\(\)[[:space:]]*(\.|->)[[:space:]]*refresh(Rows)?[[:space:]]*\(' \
        -- src ':!src/shell/core/workstation.cpp' ':!src/shell/core/workstation.h' && {
        echo "check announcements: the lines above announce a change by hand (note its db::Topic on the session instead)"
        return 1
    }
    return 0
}

# One compiler cache serves every checkout: the same commit cloned at two other paths builds a
# library, a test program and an optimised object of the second clone from what the first put in
# the cache (at least 90 % hits). On a warm cache both builds take seconds.
check_cache() {
    command -v ccache >/dev/null || {
        echo "check cache: ccache not found (scripts/setup.sh installs it)"
        return 1
    }
    local work status=0 root
    root=$(pwd)
    work=$(mktemp -d /tmp/korvel-cache-check.XXXXXX) || return 1
    for clone in first second-at-another-path; do
        git clone -q --no-hardlinks "$root" "$work/$clone" || { rm -rf "$work"; return 1; }
    done
    build() { # clone type
        cmake -S "$work/$1" -B "$work/$1/build/$2" -G Ninja -DCMAKE_BUILD_TYPE="$2" -DKORVEL_WERROR=ON \
            >"$work/configure.log" 2>&1 &&
            CCACHE_STATSLOG="$work/$1.stats" cmake --build "$work/$1/build/$2" --target "${@:3}" \
                >"$work/build.log" 2>&1 || { cat "$work/configure.log" "$work/build.log"; return 1; }
    }
    for clone in first second-at-another-path; do
        build "$clone" Debug korvel_money korvel_db test_money &&
            build "$clone" Release korvel_money korvel_db || status=1
    done
    if [ $status -eq 0 ]; then
        local hits misses
        hits=$(CCACHE_STATSLOG="$work/second-at-another-path.stats" ccache --show-log-stats -v |
            awk '/^ *Hits:/ { print $2; exit }')
        misses=$(CCACHE_STATSLOG="$work/second-at-another-path.stats" ccache --show-log-stats -v |
            awk '/^ *Misses:/ { print $2; exit }')
        echo "check cache: the second clone compiled ${hits:-?} objects from the cache, ${misses:-?} anew"
        if [ -z "$hits" ] || [ -z "$misses" ] || [ $((hits * 10)) -lt $(((hits + misses) * 9)) ]; then
            status=1
        fi
    fi
    rm -rf "$work"
    return $status
}

status=0
for check in vocabulary format balances catches loops announcements cache; do
    if skipped "$check"; then
        echo "check $check: SKIPPED (KORVEL_SKIP_CHECKS=$KORVEL_SKIP_CHECKS)"
    elif "check_$check"; then
        echo "check $check: passed"
    else
        status=1
    fi
done
exit $status
