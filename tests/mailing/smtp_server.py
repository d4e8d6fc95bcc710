"""A throwaway SMTP server for the mailing tests, on 127.0.0.1 (Debian's aiosmtpd).

Prints "ready PORT" once it listens, keeps every accepted message as N.eml with N.json (the
headers as a mail reader decodes them) and N-K.pdf (its attachments), and ends when its standard
input closes. --refuse ADDRESS refuses that recipient; --die-at N ends the process abruptly when
the N-th message arrives, before answering it, as a server that goes away; --hold FILE keeps
every message unanswered until FILE exists; --discard accepts messages without keeping them (for
the benchmark).
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def args_tls(args):
    return args.security == "tls"


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in (a.lower() for a in self.args.refuse):
            return "550 5.1.1 <%s>: mailbox unavailable" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.args.die_at and self.count >= self.args.die_at:
            os._exit(0)
        n = self.count
        if self.args.discard:
            return "250 2.0.0 Message accepted for delivery"
        if self.args.hold:
            # Held until the test lets it go, so that it can act while a message is in hand.
            open(os.path.join(self.args.dir, "%d.arrived" % n), "w").close()
            while not os.path.exists(self.args.hold):
                await asyncio.sleep(0.01)
        raw = envelope.original_content or envelope.content
        if isinstance(raw, str):
            raw = raw.encode("utf-8")
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        info = {
            "mail_from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "date": str(msg["Date"]),
            "tls": session.ssl is not None or args_tls(self.args),
            "authenticated": bool(session.authenticated),
            "body": "",
            "attachments": [],
        }
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_filename():
                path = os.path.join(self.args.dir, "%d-%d.pdf" % (n, len(info["attachments"])))
                with open(path, "wb") as f:
                    f.write(part.get_payload(decode=True))
                info["attachments"].append(
                    {"filename": part.get_filename(), "type": part.get_content_type(), "file": path})
            elif part.get_content_type() == "text/plain":
                info["body"] = part.get_content()
        with open(os.path.join(self.args.dir, "%d.eml" % n), "wb") as f:
            f.write(raw)
        tmp = os.path.join(self.args.dir, "%d.json.part" % n)
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(info, f, ensure_ascii=False)
        os.rename(tmp, os.path.join(self.args.dir, "%d.json" % n))
        return "250 2.0.0 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--security", choices=["none", "starttls", "tls"], default="none")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--die-at", type=int, default=0)
    p.add_argument("--hold", help="hold each message until this file exists")
    p.add_argument("--discard", action="store_true", help="accept messages without keeping them")
    args = p.parse_args()

    context = None
    if args.security != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False)

    kwargs = {}
    if args.user:
        kwargs.update(authenticator=authenticator, auth_required=True,
                      # Under TLS from the first byte the server does not know it is encrypted.
                      auth_require_tls=args.security == "starttls")
    if args.security == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    elif args.security == "tls":
        kwargs.update(ssl_context=context)

    port = free_port()
    controller = Controller(Handler(args), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("ready %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
