#!/usr/bin/python3
"""A real SMTP server on loopback (aiosmtpd) that keeps what it receives.

  smtp_server.py run DIR USER PASSWORD PROGRAM [ARGS...]
      Test fixture, one test's own server: makes a throw-away certificate
      authority and server certificates in DIR/tls with the openssl CLI, starts
      the listeners below on nine free consecutive ports, runs PROGRAM with the
      ZELVANO_SMTP_* environment that tells it where they are (see
      tests/services/SmtpService.cmake), stops the server, keeps DIR for
      inspection and exits as PROGRAM did. DIR/port holds BASEPORT.
  smtp_server.py stop DIR
  smtp_server.py start DIR USER PASSWORD
      A test stops its own fixture's server (DIR is ZELVANO_SMTP_OUTPUT) and
      starts it again on the same ports, as a mail server goes away and comes
      back; the records go on where they stopped. ZELVANO_SMTP_SCRIPT names
      this file.
  smtp_server.py serve DIR PORT [USER PASSWORD]
      Stand-alone sink for the demo: one plain listener on 127.0.0.1:PORT that
      accepts any login (or only USER/PASSWORD when given), in the foreground;
      its messages are DIR/messages/<n>.json, n from 1 in arrival order.

Fixture listeners, all on 127.0.0.1:
  BASEPORT+0  plain      no TLS; AUTH PLAIN and LOGIN offered on plain text
  BASEPORT+1  starttls   STARTTLS required before mail; AUTH after it
  BASEPORT+2  tls        TLS from the first byte (implicit TLS)
  BASEPORT+3  wrongname  implicit TLS with a certificate for mail.invalid only
  BASEPORT+4  loginonly  STARTTLS; AUTH LOGIN only
  BASEPORT+5  heloonly   plain; refuses EHLO so the client must fall back to HELO
Off loopback, on the machine's first global IPv4 address when it has one
(ZELVANO_SMTP_REMOTE_HOST, empty otherwise), AUTH offered on plain text on each:
  BASEPORT+6  remoteplain      no TLS
  BASEPORT+7  remotestarttls   STARTTLS offered, not required; the fixture's certificate
  BASEPORT+8  remoteuntrusted  STARTTLS offered, not required; a self-signed certificate

What it writes, one JSON file per item, each replaced atomically:
  DIR/connections/<id>.json  listener, peer_port, helo, tls, auth_user,
                             auth_mechanism, auth_tls (the login came over
                             TLS), quit (QUIT received), closed
  DIR/messages/<id>-<n>.json the connection's fields plus mail_from, rcpt_tos,
                             content_base64 (the raw message as received) and
                             decoded (fields, subject, from, to, body, defects
                             as Python's e-mail package reads them; subject_lines,
                             the Subject field's line lengths as sent, and
                             subject_words, its RFC 2047 encoded-words each with
                             its length and its text decoded on its own, null
                             when the word alone is no valid text)
A connection whose implicit-TLS handshake fails never reaches the SMTP layer
and leaves no record.
"""

import asyncio
import base64
import binascii
import itertools
import json
import logging
import os
import random
import re
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
from email import message_from_bytes, policy
from email.header import decode_header
from pathlib import Path

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

_ids = itertools.count(1)
_lock = threading.Lock()


def write_json(path: Path, data: dict) -> None:
    tmp = path.with_suffix(".tmp")
    tmp.write_text(json.dumps(data, ensure_ascii=False, indent=1), encoding="utf-8")
    os.replace(tmp, path)


class Recorder:
    """Keeps the record of one connection on disk as it changes."""

    def __init__(self, out: Path, listener: str, peer):
        with _lock:
            self.id = next(_ids)
        self.out = out
        self.messages = 0
        self.data = {
            "id": self.id, "listener": listener,
            "peer_port": peer[1] if peer else 0,
            "helo": "", "tls": False, "auth_user": "", "auth_mechanism": "",
            "quit": False, "closed": False,
        }
        self.save()

    def update(self, **fields) -> None:
        self.data.update(fields)
        self.save()

    def save(self) -> None:
        write_json(self.out / "connections" / f"{self.id}.json", self.data)

    def message(self, envelope, name: str = None) -> None:
        """Writes messages/<name>.json; by default <id>-<n>, the connection's n-th message."""
        self.messages += 1
        record = dict(self.data)
        record.update({
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "content_base64": base64.b64encode(envelope.original_content).decode("ascii"),
            "decoded": decode(envelope.original_content),
        })
        write_json(self.out / "messages" / f"{name or f'{self.id}-{self.messages}'}.json", record)


def subject_lines(content: bytes) -> list:
    """The Subject field's lines as sent, its folded continuation lines included."""
    lines, inside = [], False
    for line in content.split(b"\r\n\r\n", 1)[0].split(b"\r\n"):
        if inside and line[:1] in (b" ", b"\t"):
            lines.append(line)
            continue
        inside = line.lower().startswith(b"subject:")
        if inside:
            lines.append(line)
    return [line.decode("ascii", "replace") for line in lines]


def encoded_words(text: str) -> list:
    """Each encoded-word decoded on its own: a word that cuts a character or an
    escape in two is no valid text by itself."""
    words = []
    for word in re.findall(r"=\?[^?\s]+\?[BbQq]\?[^?\s]*\?=", text):
        try:
            ((data, charset),) = decode_header(word)
            alone = data.decode(charset or "ascii") if isinstance(data, bytes) else None
        except (UnicodeDecodeError, LookupError, ValueError, binascii.Error):
            alone = None
        words.append({"length": len(word), "text": alone})
    return words


def decode(content: bytes) -> dict:
    """The message as Python's e-mail package reads it: an independent check of the writer."""
    try:
        msg = message_from_bytes(content, policy=policy.default)
        return {
            "fields": list(msg.keys()),
            "subject": str(msg.get("subject", "")),
            "from": str(msg.get("from", "")),
            "to": str(msg.get("to", "")),
            "body": msg.get_content(),
            "defects": [type(d).__name__ for d in msg.defects],
            "subject_lines": [len(line) for line in subject_lines(content)],
            "subject_words": encoded_words(" ".join(subject_lines(content))),
        }
    except Exception as e:  # recorded for the test to report
        return {"error": repr(e)}


class RecordingSMTP(SMTP):
    """aiosmtpd's server with every connection's life written down."""

    def __init__(self, handler, *, listener: str, out: Path, refuse_ehlo: bool, **kwargs):
        super().__init__(handler, **kwargs)
        self.listener = listener
        self.out = out
        self.refuse_ehlo = refuse_ehlo
        self.recorder = None

    def connection_made(self, transport):
        upgrading = self._original_transport is not None
        super().connection_made(transport)
        if self.recorder is None:
            self.recorder = Recorder(self.out, self.listener, self.session.peer)
        # Read TLS from the transport: aiosmtpd does not mark implicit TLS in the session.
        tls = transport.get_extra_info("ssl_object") is not None
        if upgrading or tls:
            self.recorder.update(tls=tls)

    def connection_lost(self, error):
        if self.recorder is not None and not self.recorder.data["closed"]:
            self.recorder.update(closed=True)
        super().connection_lost(error)

    async def smtp_EHLO(self, hostname):
        if self.refuse_ehlo:
            await self.push("502 5.5.1 EHLO not implemented")
            return
        self.recorder.update(helo=hostname)
        await super().smtp_EHLO(hostname)

    async def smtp_HELO(self, hostname):
        self.recorder.update(helo=hostname)
        await super().smtp_HELO(hostname)

    async def smtp_QUIT(self, arg):
        if not arg:
            self.recorder.update(quit=True)
        await super().smtp_QUIT(arg)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        server.recorder.message(envelope)
        return "250 2.0.0 OK: queued"


class ArrivalHandler:
    """The demo's sink: messages numbered from 1 in the order they arrive."""

    def __init__(self, out: Path):
        # A sink started again goes on numbering after what it kept.
        kept = [int(p.stem) for p in (out / "messages").glob("*.json") if p.stem.isdigit()]
        self.arrivals = itertools.count(max(kept, default=0) + 1)

    async def handle_DATA(self, server, session, envelope):
        with _lock:
            number = next(self.arrivals)
        server.recorder.message(envelope, str(number))
        return "250 2.0.0 OK: queued"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and (
            user is None or (auth_data.login == user.encode() and auth_data.password == password.encode()))
        if ok:
            server.recorder.update(auth_user=auth_data.login.decode("utf-8", "replace"),
                                   auth_mechanism=mechanism,
                                   auth_tls=server.transport.get_extra_info("ssl_object") is not None)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)
    return check


class RecordingController(Controller):
    def __init__(self, handler, *, listener, out, refuse_ehlo=False, **kwargs):
        self.listener = listener
        self.out = out
        self.refuse_ehlo = refuse_ehlo
        super().__init__(handler, **kwargs)

    def factory(self):
        return RecordingSMTP(self.handler, listener=self.listener, out=self.out,
                             refuse_ehlo=self.refuse_ehlo, **self.SMTP_kwargs)


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def remote_host() -> str:
    """The machine's first global IPv4 address, or "" when it has none."""
    try:
        out = subprocess.run(["ip", "-o", "-4", "addr", "show", "scope", "global"], capture_output=True,
                             text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return ""
    found = re.search(r"\binet (\d+\.\d+\.\d+\.\d+)/", out)
    return found.group(1) if found else ""


def make_certificates(tls: Path, remote: str) -> None:
    """A certificate authority for this run, two server certificates it signs and a self-signed one."""
    tls.mkdir(parents=True, exist_ok=True)
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
            "-subj", "/CN=Zelvano test CA", "-keyout", "ca.key", "-out", "ca.pem",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=tls)
    server_alt = "DNS:localhost,IP:127.0.0.1" + (f",IP:{remote}" if remote else "")
    for name, alt in (("server", server_alt), ("wrongname", "DNS:mail.invalid")):
        (tls / f"{name}.ext").write_text(
            f"subjectAltName={alt}\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
        openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", f"/CN={alt.split(',')[0][4:]}",
                "-keyout", f"{name}.key", "-out", f"{name}.csr", cwd=tls)
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", f"{name}.ext", "-out", f"{name}.pem", cwd=tls)
    (tls / "ca.key").unlink()
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
            "-subj", "/CN=localhost", "-keyout", "untrusted.key", "-out", "untrusted.pem",
            "-addext", f"subjectAltName={server_alt}", cwd=tls)


def server_context(tls: Path, name: str) -> ssl.SSLContext:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(tls / f"{name}.pem", tls / f"{name}.key")
    return ctx


def prepare(out: Path) -> None:
    global _ids
    (out / "connections").mkdir(parents=True, exist_ok=True)
    (out / "messages").mkdir(parents=True, exist_ok=True)
    # A server started again goes on numbering its connections after the last one.
    kept = [int(p.stem) for p in (out / "connections").glob("*.json") if p.stem.isdigit()]
    _ids = itertools.count(max(kept, default=0) + 1)
    # One line per AUTH about a deprecated attribute: not ours to fix.
    logging.getLogger("mail.log").setLevel(logging.ERROR)


def fixture_controllers(out: Path, base: int, user: str, password: str, remote: str):
    tls = out / "tls"
    auth = authenticator(user, password)
    common = dict(hostname="127.0.0.1", authenticator=auth, enable_SMTPUTF8=False)
    starttls = server_context(tls, "server")
    remote_listeners = []
    if remote:
        offered = dict(common, hostname=remote, auth_require_tls=False)
        remote_listeners = [
            RecordingController(Handler(), listener="remoteplain", out=out, port=base + 6, **offered),
            RecordingController(Handler(), listener="remotestarttls", out=out, port=base + 7,
                                tls_context=starttls, **offered),
            RecordingController(Handler(), listener="remoteuntrusted", out=out, port=base + 8,
                                tls_context=server_context(tls, "untrusted"), **offered),
        ]
    return remote_listeners + [
        RecordingController(Handler(), listener="plain", out=out, port=base,
                            auth_require_tls=False, **common),
        RecordingController(Handler(), listener="starttls", out=out, port=base + 1,
                            tls_context=starttls, require_starttls=True, **common),
        RecordingController(Handler(), listener="tls", out=out, port=base + 2,
                            ssl_context=server_context(tls, "server"), auth_require_tls=False, **common),
        RecordingController(Handler(), listener="wrongname", out=out, port=base + 3,
                            ssl_context=server_context(tls, "wrongname"), auth_require_tls=False, **common),
        RecordingController(Handler(), listener="loginonly", out=out, port=base + 4,
                            tls_context=starttls, require_starttls=True,
                            auth_exclude_mechanism=["PLAIN"], **common),
        RecordingController(Handler(), listener="heloonly", out=out, port=base + 5,
                            refuse_ehlo=True, auth_require_tls=False, **common),
    ]


def run(controllers, ready: Path = None) -> None:
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    for c in controllers:
        c.start()
    if ready is not None:
        ready.write_text(str(os.getpid()))
    stop.wait()
    # Every record is already on disk; open sessions need no goodbye.
    os._exit(0)


def port_open(port: int) -> bool:
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def alive(pid: int) -> bool:
    """Running, not merely waiting as a zombie for init to reap it."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


def stop_fixture(out: Path) -> None:
    pid_file = out / "server.pid"
    if not pid_file.exists():
        return
    pid = int(pid_file.read_text())
    pid_file.unlink()
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(100):
        if not alive(pid):
            return
        time.sleep(0.05)


def serve_fixture(out: Path, base: int, user: str, password: str, remote: str) -> bool:
    """Starts the fixture's listeners on base..base+8 in the background; true once they answer."""
    ready = out / "server.ready"
    ready.unlink(missing_ok=True)
    with open(out / "server.log", "wb") as log:
        proc = subprocess.Popen([sys.executable, __file__, "fixture-run", str(out), str(base), user, password,
                             remote],
                                stdout=log, stderr=log, stdin=subprocess.DEVNULL, start_new_session=True)
    (out / "server.pid").write_text(str(proc.pid))
    for _ in range(200):
        if ready.exists():
            (out / "port").write_text(f"{base}\n")
            return True
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    stop_fixture(out)
    return False


def start_fixture(out: Path, user: str, password: str, remote: str) -> int:
    """The fixture on nine free consecutive ports; the first of them, or 0."""
    stop_fixture(out)
    for sub in ("connections", "messages", "tls"):
        subprocess.run(["rm", "-rf", str(out / sub)], check=True)
    out.mkdir(parents=True, exist_ok=True)
    make_certificates(out / "tls", remote)
    # Below the kernel's ephemeral range (32768-60999) and apart from the fixed
    # ports of the runs (25432, 25520.., 26000..): another test may take the
    # nine tried first, hence a few tries.
    for _ in range(20):
        base = random.randrange(21000, 24991)
        if not any(port_open(port) for port in range(base, base + 9)) and serve_fixture(out, base, user, password,
                                                                                       remote):
            return base
    return 0


def fixture_environment(out: Path, base: int, user: str, password: str, remote: str) -> dict:
    listeners = ("PLAIN", "STARTTLS", "TLS", "WRONGNAME", "LOGINONLY", "HELOONLY",
                 "REMOTEPLAIN", "REMOTESTARTTLS", "REMOTEUNTRUSTED")
    env = {f"ZELVANO_SMTP_PORT_{name}": str(base + i) for i, name in enumerate(listeners)}
    env.update(ZELVANO_SMTP_HOST="127.0.0.1", ZELVANO_SMTP_REMOTE_HOST=remote, ZELVANO_SMTP_TEST_CA=str(out / "tls" / "ca.pem"),
               ZELVANO_SMTP_USER=user, ZELVANO_SMTP_PASSWORD=password, ZELVANO_SMTP_OUTPUT=str(out),
               ZELVANO_SMTP_SCRIPT=str(Path(__file__).resolve()))
    return env


def run_with_fixture(out: Path, user: str, password: str, command: list) -> int:
    remote = remote_host()
    base = start_fixture(out, user, password, remote)
    if not base:
        print("smtp_server: the server did not start; see " + str(out / "server.log"), file=sys.stderr)
        return 1
    try:
        code = subprocess.call(command, env={**os.environ, **fixture_environment(out, base, user, password, remote)})
    finally:
        stop_fixture(out)
    return code if code >= 0 else 128 - code


def main(argv) -> int:
    if len(argv) >= 5 and argv[0] == "run":
        return run_with_fixture(Path(argv[1]), argv[2], argv[3], argv[4:])
    if len(argv) == 6 and argv[0] == "fixture-run":
        out = Path(argv[1])
        prepare(out)
        run(fixture_controllers(out, int(argv[2]), argv[3], argv[4], argv[5]), out / "server.ready")
        return 0
    if len(argv) == 2 and argv[0] == "stop":
        stop_fixture(Path(argv[1]))
        return 0
    if len(argv) == 4 and argv[0] == "start":
        out = Path(argv[1])
        base = int((out / "port").read_text())
        # A loaded machine may miss the listeners' start-up time once; the
        # ports are the fixture's own, so trying again is safe.
        remote = remote_host()
        return 0 if any(serve_fixture(out, base, argv[2], argv[3], remote) for _ in range(5)) else 1
    if len(argv) in (3, 5) and argv[0] == "serve":
        out, port = Path(argv[1]), int(argv[2])
        user, password = (argv[3], argv[4]) if len(argv) == 5 else (None, None)
        prepare(out)
        controller = RecordingController(ArrivalHandler(out), listener="plain", out=out, hostname="127.0.0.1", port=port,
                                         authenticator=authenticator(user, password), auth_require_tls=False,
                                         enable_SMTPUTF8=False)
        print(f"smtp listening on 127.0.0.1:{port}, storing in {out}", flush=True)
        run([controller])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
