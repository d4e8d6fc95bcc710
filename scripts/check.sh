#!/usr/bin/env bash
# Checks of the sources that need no build, run by CI before the tests. Prints every finding and
# fails when any check fails. (The layer rule, that no core includes QtWidgets, is enforced by the
# build itself.)
#   KORVEL_SKIP_CHECKS=all, or a comma-separated list of check names (vocabulary, format, catches), skips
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

# No failure is dropped unseen: a catch in src/ either reports, rethrows or says in a comment why
# it does neither (a clean-up in a destructor, a fallback that is tried next). A catch whose body
# is empty or only returns, with no comment in it or just above its try, is a finding.
check_catches() {
    git ls-files -z -- src | grep -zE '\.(cpp|h)$' | xargs -0 -r perl -0777 -ne '
        my $text = $_;
        # Braces inside literals and comments do not count; blanked with the same length so
        # that positions stay those of the text.
        (my $code = $text) =~ s{("(?:\\.|[^"\\\n])*"|'"'"'(?:\\.|[^'"'"'\\\n])*'"'"'|//[^\n]*|/\*.*?\*/)}{" " x length($1)}gse;
        while ($code =~ /\bcatch\s*\([^)]*\)\s*\{/g) {
            my ($start, $open) = ($-[0], $+[0] - 1);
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

status=0
for check in vocabulary format catches; do
    if skipped "$check"; then
        echo "check $check: SKIPPED (KORVEL_SKIP_CHECKS=$KORVEL_SKIP_CHECKS)"
    elif "check_$check"; then
        echo "check $check: passed"
    else
        status=1
    fi
done
exit $status
