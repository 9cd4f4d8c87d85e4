"""Local HTTP and HTTPS server for the update client's tests.

Makes a throw-away CA and server certificates with openssl in the work folder, listens on
127.0.0.1 only (ports chosen by the system), prints the ports as one JSON line and serves until
it is terminated. Every request path is appended to requests.log in the work folder; files put
into the work folder's "files" sub-folder are served under /files/.
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

SOCKET_TIMEOUT = 30    # no connection outlives a forgotten test by long
STALL_SECONDS = 60     # how long the stalling routes hold a connection
LIFETIME_SECONDS = 600 # a server whose test never stopped it ends by itself


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_ca(folder, name):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def make_server_cert(folder, name, ca, alt_names):
    ca_key, ca_cert = ca
    key, csr = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".csr")
    cert, ext = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".ext")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", csr, "-subj", "/CN=" + name)
    with open(ext, "w") as f:
        f.write("subjectAltName=" + alt_names + "\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-set_serial",
            str(int.from_bytes(os.urandom(8), "big")), "-days", "2", "-out", cert, "-extfile", ext)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_GET(self):
        self.server.log_request_path(self.path)
        parts = urllib.parse.urlsplit(self.path).path.split("/")[1:]
        route, args = parts[0], parts[1:]
        if route == "ok":
            self.send_body(200, b'{"ok":true}', [("Content-Type", "application/json")])
        elif route == "bytes":
            self.send_body(200, b"a" * int(args[0]))
        elif route == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            left = int(args[0])
            while left > 0:
                piece = min(left, 4000)
                self.wfile.write(b"%x\r\n" % piece + b"b" * piece + b"\r\n")
                left -= piece
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True
        elif route == "close":
            # No length at all: the body ends where the connection does.
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"c" * int(args[0]))
            self.close_connection = True
        elif route == "status":
            code = int(args[0])
            self.send_body(code, b"" if code == 304 else b"status %d" % code)
        elif route == "redirect":
            self.send_body(int(args[0]), b"moved", [("Location", "/ok")])
        elif route == "retry-after":
            value = urllib.parse.unquote(args[1])
            self.send_body(int(args[0]), b"busy", [("Retry-After", value)])
        elif route == "headers":
            body = json.dumps({"target": self.path, "headers": [[k, v] for k, v in self.headers.items()]})
            self.send_body(200, body.encode(), [("Set-Cookie", "session=abc; Path=/")])
        elif route == "files":
            try:
                with open(os.path.join(self.server.files, args[0]), "rb") as f:
                    body = f.read()
            except OSError:
                self.send_body(404, b"missing")
                return
            self.send_body(200, body, [("Content-Type", "application/json")])
        elif route == "stall":
            # Headers and a few bytes of a promised body, then silence.
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(STALL_SECONDS)
            self.close_connection = True
        elif route == "trickle":
            # Never silent for long, never finished in time.
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            for _ in range(1000):
                self.wfile.write(b"t")
                self.wfile.flush()
                time.sleep(0.2)
            self.close_connection = True
        else:
            self.send_body(404, b"no such route")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, context, work, lock):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context
        self.files = os.path.join(work, "files")
        self.log_path = os.path.join(work, "requests.log")
        self.lock = lock

    def log_request_path(self, path):
        with self.lock, open(self.log_path, "a") as log:
            log.write(path + "\n")

    def finish_request(self, request, client_address):
        request.settimeout(SOCKET_TIMEOUT)
        if self.context is not None:
            # The handshake runs on the connection's own thread, so one stuck client blocks no other.
            request = self.context.wrap_socket(request, server_side=True)
        try:
            self.RequestHandlerClass(request, client_address, self)
        finally:
            if self.context is not None:
                try:
                    request.unwrap()
                except OSError:
                    pass
            request.close()

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are what several tests are about


def silent_listener():
    """Accepts connections and never says a word."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    held = []

    def accept():
        while True:
            connection, _ = listener.accept()
            held.append(connection)

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    work = parser.parse_args().work
    os.makedirs(os.path.join(work, "files"), exist_ok=True)

    ca = make_ca(work, "test-ca")
    other_ca = make_ca(work, "other-ca")
    contexts = {
        "https": make_server_cert(work, "good", ca, "IP:127.0.0.1,DNS:localhost"),
        "wrong_host": make_server_cert(work, "wrong-host", ca, "DNS:wrong-host.example"),
        "untrusted": make_server_cert(work, "untrusted", other_ca, "IP:127.0.0.1,DNS:localhost"),
        "http": None,
    }
    lock = threading.Lock()
    ports = {}
    for name, context in contexts.items():
        server = Server(context, work, lock)
        ports[name] = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ports["silent"] = silent_listener()
    ports["ca"] = ca[1]
    print(json.dumps(ports), flush=True)
    # Ends with the test process, even one that was killed before it could stop the server.
    parent, started = os.getppid(), time.monotonic()
    while os.getppid() == parent and time.monotonic() - started < LIFETIME_SECONDS:
        time.sleep(0.2)
    os._exit(0)


if __name__ == "__main__":
    main()
