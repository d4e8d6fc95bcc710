#!/usr/bin/env python3
"""Bridge between the workstation and LibreOffice Writer, run as a child process.

Connects to the LibreOffice listening on the given pipe, starting one when none answers (a
LibreOffice the operator closed is thereby started again), then either opens the template itself
for editing or makes a new document from it and replaces each placeholder everywhere in it.

The request comes as JSON on standard input:
  {"mode": "new" | "open" | "quit", "template": PATH, "replacements": [[TEXT, VALUE], ...],
   "out": PATH or absent}
With "out" the filled document is stored there (the format follows the extension) and closed;
without it the document is shown and left open. A new document is filled while hidden and shown
only when every replacement succeeded; on a failure it is closed unsaved. "quit" ends the
LibreOffice of the pipe, if one runs.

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
        os.makedirs(profile, exist_ok=True)
        args.append("-env:UserInstallation=" + file_url(profile))
    try:
        # The office outlives this bridge: its own session, no inherited standard streams.
        return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError as e:
        raise CannotStart("%s: %s" % (soffice, e.strerror))


def desktop_for(opts):
    from com.sun.star.connection import NoConnectException
    try:
        return connect(opts["pipe"])
    except NoConnectException:
        pass
    proc = start_office(opts["soffice"], opts["pipe"], opts.get("headless", False), opts.get("profile"))
    deadline = time.monotonic() + float(opts.get("timeout", 60))
    while time.monotonic() < deadline:
        time.sleep(0.25)
        try:
            return connect(opts["pipe"])
        except NoConnectException:
            code = proc.poll()
            # A launcher that hands over to an office already running ends with 0; keep waiting.
            if code not in (None, 0):
                raise CannotStart("%s ended with status %d" % (opts["soffice"], code))
    raise CannotStart("LibreOffice did not answer on pipe %s" % opts["pipe"])


STORE_FILTERS = {
    ".odt": "writer8",
    ".docx": "MS Word 2007 XML",
    ".doc": "MS Word 97",
    ".dot": "MS Word 97 Vorlage",
    ".pdf": "writer_pdf_Export",
    ".txt": "Text (encoded)",
}


def replace_all(doc, text, value):
    desc = doc.createReplaceDescriptor()
    desc.SearchString = text
    desc.ReplaceString = value
    desc.SearchCaseSensitive = False
    desc.SearchWords = False
    desc.SearchRegularExpression = False
    desc.SearchSimilarity = False
    doc.replaceAll(desc)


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
            return
        except Exception:
            pass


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
    out = req.get("out")
    if req["mode"] == "open":
        doc = desktop.loadComponentFromURL(file_url(template), "_blank", 0, ())
        if doc is None:
            fail(EXIT_FAILED, "Не удалось открыть шаблон: " + template)
        return
    doc = desktop.loadComponentFromURL(file_url(template), "_blank", 0,
                                       (prop("AsTemplate", True), prop("Hidden", True)))
    if doc is None:
        fail(EXIT_FAILED, "Не удалось создать документ по шаблону: " + template)
    try:
        for text, value in req.get("replacements", []):
            replace_all(doc, text, value)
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
    except Exception as e:
        try:
            doc.close(True)
        except Exception:
            pass
        fail(EXIT_FAILED, "%s" % (getattr(e, "Message", None) or e))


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


if __name__ == "__main__":
    main()
