#!/usr/bin/env python3
"""A small SMTP server with implicit TLS for the tests of the daily analysis e-mail.

It listens on 127.0.0.1 (a free port unless --port is given), speaks TLS from the first byte, accepts
EHLO/HELO, AUTH PLAIN and AUTH LOGIN against one user and password, MAIL FROM, RCPT TO, DATA, RSET,
NOOP and QUIT. Every accepted message is written to --out as NNN.eml (the data as received, dot-stuffing
undone) plus NNN.json with the envelope sender and recipients and the user that logged in. When ready it
prints "PORT <n>" on one line. Standard library only.
"""

import argparse
import base64
import json
import os
import socketserver
import ssl
import sys
import threading


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, options, context):
        super().__init__(address, Handler)
        self.options = options
        self.context = context
        self.lock = threading.Lock()
        self.count = 0

    def save(self, data, sender, recipients, user):
        with self.lock:
            self.count += 1
            base = os.path.join(self.options.out, "%03d" % self.count)
        with open(base + ".eml.part", "wb") as f:
            f.write(data)
        with open(base + ".json.part", "w", encoding="utf-8") as f:
            json.dump({"from": sender, "to": recipients, "user": user}, f)
        # The test waits for the .json: both files are complete once it appears.
        os.replace(base + ".eml.part", base + ".eml")
        os.replace(base + ".json.part", base + ".json")


class Handler(socketserver.StreamRequestHandler):
    def setup(self):
        try:
            self.request = self.server.context.wrap_socket(self.request, server_side=True)
        except (ssl.SSLError, OSError):
            self.request = None
            return
        super().setup()

    def finish(self):
        # A client that gave up during the handshake (an untrusted certificate) left nothing to flush.
        if self.request is not None:
            super().finish()

    def reply(self, text):
        self.wfile.write((text + "\r\n").encode("utf-8"))
        self.wfile.flush()

    def line(self):
        raw = self.rfile.readline(65536)
        if not raw:
            return None
        return raw.rstrip(b"\r\n")

    def check(self, user, password):
        return user == self.server.options.user and password == self.server.options.password

    def auth(self, args):
        mechs = [m.upper() for m in self.server.options.auth]
        parts = args.split(" ", 1)
        mech = parts[0].upper()
        initial = parts[1] if len(parts) > 1 else None
        if mech not in mechs:
            self.reply("504 5.5.4 Unrecognized authentication type")
            return None
        try:
            if mech == "PLAIN":
                if initial is None:
                    self.reply("334 ")
                    initial = self.line()
                    if initial is None:
                        return None
                    initial = initial.decode("ascii")
                fields = base64.b64decode(initial).split(b"\0")
                if len(fields) != 3:
                    raise ValueError
                user, password = fields[1].decode("utf-8"), fields[2].decode("utf-8")
            else:
                if initial is None:
                    self.reply("334 VXNlcm5hbWU6")
                    initial = self.line()
                    if initial is None:
                        return None
                    initial = initial.decode("ascii")
                user = base64.b64decode(initial).decode("utf-8")
                self.reply("334 UGFzc3dvcmQ6")
                answer = self.line()
                if answer is None:
                    return None
                password = base64.b64decode(answer).decode("utf-8")
        except (ValueError, UnicodeDecodeError):
            self.reply("501 5.5.2 Cannot decode response")
            return None
        if not self.check(user, password):
            self.reply("535 5.7.8 Authentication credentials invalid")
            return None
        self.reply("235 2.7.0 Authentication successful")
        return user

    def handle(self):
        if self.request is None:
            return
        self.reply("220 localhost ESMTP teste")
        user = None
        sender = None
        recipients = []
        reject = {r.lower() for r in self.server.options.reject}
        while True:
            raw = self.line()
            if raw is None:
                return
            text = raw.decode("utf-8", "replace")
            verb, _, args = text.partition(" ")
            verb = verb.upper()
            if verb == "EHLO":
                self.reply("250-localhost")
                self.reply("250-AUTH " + " ".join(self.server.options.auth))
                self.reply("250-8BITMIME")
                self.reply("250 SIZE 10485760")
            elif verb == "HELO":
                self.reply("250 localhost")
            elif verb == "AUTH":
                if user is not None:
                    self.reply("503 5.5.1 Already authenticated")
                else:
                    user = self.auth(args)
            elif verb == "MAIL":
                if user is None:
                    self.reply("530 5.7.0 Authentication required")
                    continue
                sender = address(args)
                recipients = []
                self.reply("250 2.1.0 Ok")
            elif verb == "RCPT":
                if sender is None:
                    self.reply("503 5.5.1 Need MAIL first")
                    continue
                rcpt = address(args)
                if rcpt.lower() in reject:
                    self.reply("550 5.1.1 Mailbox unavailable")
                else:
                    recipients.append(rcpt)
                    self.reply("250 2.1.5 Ok")
            elif verb == "DATA":
                if not recipients:
                    self.reply("503 5.5.1 Need RCPT first")
                    continue
                self.reply("354 End data with <CR><LF>.<CR><LF>")
                data = bytearray()
                while True:
                    chunk = self.rfile.readline(1 << 20)
                    if not chunk:
                        return
                    if chunk in (b".\r\n", b".\n"):
                        break
                    if chunk.startswith(b".."):
                        chunk = chunk[1:]
                    data += chunk
                self.server.save(bytes(data), sender, recipients, user)
                sender = None
                recipients = []
                self.reply("250 2.0.0 Ok: queued")
            elif verb == "RSET":
                sender = None
                recipients = []
                self.reply("250 2.0.0 Ok")
            elif verb == "NOOP":
                self.reply("250 2.0.0 Ok")
            elif verb == "QUIT":
                self.reply("221 2.0.0 Bye")
                return
            else:
                self.reply("502 5.5.2 Command not recognized")


def address(args):
    start, end = args.find("<"), args.find(">")
    if start >= 0 and end > start:
        return args[start + 1:end]
    return args.partition(":")[2].strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cert", required=True, help="server certificate (PEM)")
    parser.add_argument("--key", required=True, help="server private key (PEM)")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--out", required=True, help="folder for the received messages")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--auth", nargs="+", default=["PLAIN", "LOGIN"], help="mechanisms offered")
    parser.add_argument("--reject", action="append", default=[], help="recipient to refuse (repeatable)")
    parser.add_argument("--exit-on-eof", action="store_true", help="stop when standard input reaches its end")
    options = parser.parse_args()

    os.makedirs(options.out, exist_ok=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server = Server(("127.0.0.1", options.port), options, context)
    print("PORT %d" % server.server_address[1], flush=True)
    if options.exit_on_eof:
        # The test keeps our standard input open; when it ends, even killed, the server goes with it.
        def watch_stdin():
            sys.stdin.buffer.read()
            server.shutdown()

        threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
