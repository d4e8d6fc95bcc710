#!/usr/bin/env python3
"""Bridge between the workstation and LibreOffice Writer, run as a child process.

Connects to the LibreOffice listening on the given pipe, starting one when none answers (a
LibreOffice the operator closed is thereby started again), then either opens the template itself
for editing or makes a new document from it and replaces every placeholder everywhere in it.

The request comes as JSON on standard input:
  {"mode": "new" | "open" | "quit", "template": PATH, "replacements": [[TEXT, VALUE], ...],
   "out": PATH or absent}
With "out" the filled document is stored there (the format follows the extension) and closed;
without it the document is shown and left open. A new document is filled while hidden and shown
only when every replacement succeeded; on a failure it is closed unsaved. "quit" ends the
LibreOffice of the pipe, if one runs. With "end_started" in the office options a LibreOffice this
run had to start is ended when the run is over (batch runs leave nothing behind).

The profile folder is prepared by the caller (private to the user); the bridge does not create it.

Exit status: 0 done; 3 LibreOffice could not be started or reached; 4 any other failure. The
reason of a failure is the last line on standard error.
"""

import json
import os
import subprocess
import sys
import time

EXIT_CANNOT_START = 3
EXIT_FAILED = 4


class CannotStart(Exception):
    pass


def fail(status, message):
    sys.stderr.write(message.replace("\n", " ") + "\n")
    sys.stderr.flush()
    sys.exit(status)


def file_url(path):
    import uno
    return uno.systemPathToFileUrl(os.path.abspath(path))


def prop(name, value):
    from com.sun.star.beans import PropertyValue
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe):
    import uno
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
    return ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)


def start_office(soffice, pipe, headless, profile):
    args = [soffice, "--norestore", "--nologo", "--nodefault", "--nolockcheck",
            "--accept=pipe,name=%s;urp;" % pipe]
    if headless:
        args.append("--headless")
    if profile:
        if not os.path.isdir(profile) or os.path.islink(profile):
            raise CannotStart("no profile folder " + profile)
        args.append("-env:UserInstallation=" + file_url(profile))
    # The log is ours alone: never follow a link planted in its place.
    log = subprocess.DEVNULL
    if profile:
        try:
            log = os.open(os.path.join(profile, "office.log"),
                          os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_NOFOLLOW, 0o600)
        except OSError as e:
            raise CannotStart("%s: %s" % (os.path.join(profile, "office.log"), e.strerror))
    try:
        # The office outlives this bridge: its own session, no inherited standard streams; what
        # it says goes to a log in its profile.
        return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True)
    except OSError as e:
        raise CannotStart("%s: %s" % (soffice, e.strerror))
    finally:
        if log is not subprocess.DEVNULL:
            os.close(log)


def log_tail(profile):
    """The last line the office wrote to its log, as ": text", or nothing."""
    try:
        with open(os.path.join(profile, "office.log"), "rb") as f:
            lines = [l for l in f.read().decode("utf-8", "replace").splitlines() if l.strip()]
        return ": " + lines[-1].strip() if lines else ""
    except (OSError, TypeError):
        return ""


def desktop_for(opts):
    """The desktop of the office on the pipe, started when none answers; notes in opts["started"]
    that this run started one."""
    from com.sun.star.connection import NoConnectException
    try:
        return connect(opts["pipe"])
    except NoConnectException:
        pass
    opts["started"] = True
    proc = start_office(opts["soffice"], opts["pipe"], opts.get("headless", False), opts.get("profile"))
    restarted = False
    deadline = time.monotonic() + float(opts.get("timeout", 60))
    while time.monotonic() < deadline:
        time.sleep(0.25)
        try:
            return connect(opts["pipe"])
        except NoConnectException:
            code = proc.poll()
            # A launcher that hands over to an office already running ends with 0; keep waiting.
            # 81 asks to be started again (a new profile was just made).
            if code == 81 and not restarted:
                restarted = True
                proc = start_office(opts["soffice"], opts["pipe"], opts.get("headless", False),
                                    opts.get("profile"))
            elif code not in (None, 0):
                raise CannotStart("%s ended with status %d%s" % (opts["soffice"], code,
                                                                  log_tail(opts.get("profile"))))
    # What was started and never answered is ended, not left behind holding the pipe.
    try:
        proc.kill()
        proc.wait(5)
    except Exception:
        pass
    raise CannotStart("LibreOffice не ответил за %s с (канал %s)" % (opts.get("timeout", 60), opts["pipe"]))


STORE_FILTERS = {
    ".odt": "writer8",
    ".docx": "MS Word 2007 XML",
    ".doc": "MS Word 97",
    ".dot": "MS Word 97 Vorlage",
    ".pdf": "writer_pdf_Export",
    ".txt": "Text (encoded)",
}


REGEX_SPECIAL = set(".^$|?*+()[]{}\\#-&/")


def literal_pattern(text):
    """The text as an ICU regular expression that matches it literally."""
    return "".join("\\" + c if c in REGEX_SPECIAL else c for c in text)


def replace_placeholders(doc, replacements):
    """Replaces every placeholder everywhere in the document in one pass over its text: every
    occurrence of all of them is found first, then each is given its value, so a value that
    contains a placeholder (a name typed as "#adres#") stays as it is. Placeholders are matched
    case-insensitively and literally; one absent from the document changes nothing."""
    values = {}
    for text, value in replacements:
        if text:
            values.setdefault(text.lower(), value)
    if not values:
        return
    desc = doc.createSearchDescriptor()
    # The longest first, so that a placeholder that begins another never takes its place.
    desc.SearchString = "|".join(literal_pattern(t) for t in sorted(values, key=len, reverse=True))
    desc.SearchRegularExpression = True
    desc.SearchCaseSensitive = False
    desc.SearchWords = False
    desc.SearchSimilarity = False
    found = doc.findAll(desc)
    ranges = [found.getByIndex(i) for i in range(found.getCount())]
    for r in ranges:
        value = values.get(r.getString().lower())
        if value is not None:
            r.setString(value)


def quit_office(opts):
    from com.sun.star.connection import NoConnectException
    try:
        desktop = connect(opts["pipe"])
    except NoConnectException:
        return
    try:
        desktop.terminate()
    except Exception:
        pass  # the bridge goes down with the office
    # Wait until the pipe is gone, so that the next run starts a new office instead of reaching
    # the one shutting down.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        time.sleep(0.2)
        try:
            connect(opts["pipe"])
        except NoConnectException:
            break
        except Exception:
            pass
    # The pipe closes before the process ends; a new office started on the same profile meanwhile
    # would hand its request to the one going away.
    wait_until_gone(opts["pipe"], 20)


def office_processes(pipe):
    """The process ids of the offices listening on the pipe (read from /proc, Linux only)."""
    marker = ("pipe,name=%s;" % pipe).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                if marker in f.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


def wait_until_gone(pipe, seconds):
    deadline = time.monotonic() + seconds
    while office_processes(pipe) and time.monotonic() < deadline:
        time.sleep(0.1)


def fill_new_document(desktop, template, replacements, out):
    """Makes a hidden document from the template, replaces every placeholder, then stores it to
    `out` and closes it, or shows it. Raises on any failure, with the document closed unsaved."""
    doc = desktop.loadComponentFromURL(file_url(template), "_blank", 0,
                                       (prop("AsTemplate", True), prop("Hidden", True)))
    if doc is None:
        raise RuntimeError("Не удалось создать документ по шаблону: " + template)
    try:
        replace_placeholders(doc, replacements)
        if out:
            ext = os.path.splitext(out)[1].lower()
            if ext not in STORE_FILTERS:
                raise ValueError("unknown output format " + ext)
            args = [prop("FilterName", STORE_FILTERS[ext])]
            if ext == ".txt":
                args.append(prop("FilterOptions", "UTF8"))
            doc.storeToURL(file_url(out), tuple(args))
            doc.close(True)
        else:
            window = doc.getCurrentController().getFrame().getContainerWindow()
            window.setVisible(True)
            window.setFocus()
    except Exception:
        try:
            doc.close(True)
        except Exception:
            pass
        raise


def run(req, opts):
    if req["mode"] == "quit":
        return quit_office(opts)
    template = req["template"]
    # The office first: when it cannot be started, that is all the operator is told.
    try:
        desktop = desktop_for(opts)
    except CannotStart as e:
        fail(EXIT_CANNOT_START, str(e))
    if not os.path.isfile(template):
        fail(EXIT_FAILED, "Нет файла шаблона: " + template)
    if req["mode"] == "open":
        # The file itself, not an untitled document made from it (what a template opens as by
        # default), so that saving it changes the template the next contracts are made from.
        doc = desktop.loadComponentFromURL(file_url(template), "_blank", 0, (prop("AsTemplate", False),))
        if doc is None:
            fail(EXIT_FAILED, "Не удалось открыть шаблон: " + template)
        return
    # A new document is filled hidden and shown or stored only at the end, so when the office
    # fails under it (it crashed, or it was closed, or it was still starting) nothing has reached
    # the operator and the whole step is made once more on a sound office.
    for attempt in (1, 2):
        try:
            return fill_new_document(desktop, template, req.get("replacements", []), req.get("out"))
        except Exception as e:
            reason = "%s" % (getattr(e, "Message", None) or e)
            if attempt == 2 or isinstance(e, ValueError):
                fail(EXIT_FAILED, reason)
            sys.stderr.write("retrying after: %s\n" % reason.replace("\n", " "))
        try:
            desktop = connect(opts["pipe"])
        except Exception:
            # The office is gone or going: wait for it to end, then start a new one.
            wait_until_gone(opts["pipe"], 20)
            try:
                desktop = desktop_for(opts)
            except CannotStart as e:
                fail(EXIT_CANNOT_START, str(e))


def main():
    try:
        import uno  # noqa: F401
    except ImportError:
        fail(EXIT_CANNOT_START, "python3-uno is not installed")
    try:
        req = json.load(sys.stdin)
    except ValueError as e:
        fail(EXIT_FAILED, "bad request: %s" % e)
    opts = req.get("office", {})
    try:
        run(req, opts)
    except SystemExit:
        raise
    except Exception as e:
        fail(EXIT_FAILED, "%s" % (getattr(e, "Message", None) or e))
    finally:
        if opts.get("end_started") and opts.get("started"):
            try:
                quit_office(opts)
            except Exception:
                pass


if __name__ == "__main__":
    main()
