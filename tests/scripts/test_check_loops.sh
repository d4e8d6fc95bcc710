#!/usr/bin/env bash
# The check that keeps nested event loops out: it fires on a planted file with one, names the
# file, and passes the one allowed place, the main loop and mentions in comments and texts.
set -uo pipefail
check=$1
work=$(mktemp -d /tmp/korvel-check-loops.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/src/platform/ui" "$work/src/planted" "$work/tools/program"
cp "$check" "$work/scripts/check.sh"
cd "$work" && git init -q && git config user.email t@t && git config user.name t || exit 1
cat >src/platform/ui/modal_loop.cpp <<'CPP'
int execModal(QDialog& dialog) { QEventLoop loop; loop.exec(); return dialog.exec(); }
CPP
cat >tools/program/main.cpp <<'CPP'
int main(int argc, char** argv) { QApplication app(argc, argv); QCoreApplication::exec(); return app.exec(); }
CPP
failures=0
# run NAME EXPECTED(pass|fail) CODE: plants CODE as src/planted/NAME.cpp and runs the check.
run() {
    rm -f src/planted/*.cpp
    printf '%s\n' "$3" >"src/planted/$1.cpp"
    git add -A >/dev/null
    local out status
    out=$(KORVEL_SKIP_CHECKS=vocabulary,format,balances,catches,cache bash scripts/check.sh 2>&1)
    status=$?
    if [ "$2" = pass ] && [ $status -ne 0 ]; then
        echo "FAIL $1: the check fired on allowed code:"; echo "$out"; failures=$((failures + 1))
    elif [ "$2" = fail ] && { [ $status -eq 0 ] || ! grep -q "src/planted/$1.cpp:1:" <<<"$out"; }; then
        echo "FAIL $1: the check did not name the planted loop:"; echo "$out"; failures=$((failures + 1))
    else
        echo "ok $1"
    fi
}
run clean pass 'void f(db::Session& s) { s.exec(kSql, {}); dialog->open(); }'
run mentioned pass 'void f() { say("QEventLoop and processEvents()"); } // not QEventLoop loop; loop.exec();'
run event_loop fail 'void wait() { QEventLoop loop; loop.exec(); }'
run process_events fail 'void wait() { while (busy) QCoreApplication::processEvents(); }'
run dialog_exec fail 'void ask() { QDialog box; box.exec(); }'
run pointer_exec fail 'int ask(QDialog* d) { return d->exec(); }'
run menu_exec fail 'void menu(QMenu* m_menu, QPoint p) { m_menu->exec(p); }'
run file_getter fail 'QString f() { return QFileDialog::getSaveFileName(nullptr, "", "", ""); }'
run message_getter fail 'void f() { QMessageBox::warning(nullptr, "a", "b"); }'
exit $((failures > 0))
