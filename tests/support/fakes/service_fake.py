#!/usr/bin/env python3
"""Local stand-ins for the outside services of the service drivers, on
127.0.0.1 only: an SMTP server with STARTTLS, and an HTTP(S) service that
plays the messaging gateway and the cloud service and, with --root, serves
the files of a folder (help pages and their images). As the designer service
it answers the two update calls with the replies of --designer-reply and
--os-reply, signs in at /login.php (--login-reply replaces its answer) and,
with --files, is the file host below /admin/: Basic auth with --dl-user and
--dl-password, Content-Length and Range, 404 for a missing file, and the
routes /admin/slow/ (--slow-rate bytes a second) and /admin/silent/ (never
answers). With --cloud it keeps the cloud library below /designer/: designs
by AppID (new ones numbered from --cloud-next-id) and pictures by name,
seeded from --cloud-seed; --cloud-replies names a JSON file, read at every
request, that replaces the answer of a path with {"status", "body"} or
{"silent": true}. Every mail and request
that arrives is written as one JSON line to the log file."""

import argparse
import base64
import json
import os
import socket
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit

log_lock = threading.Lock()

CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".htm": "text/html; charset=utf-8",
                 ".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg",
                 ".css": "text/css", ".js": "application/javascript", ".txt": "text/plain"}


def file_under(root, path):
    """The file the request path names inside root, or None when it names
    nothing there (or lies outside it)."""
    top = os.path.realpath(root)
    wanted = os.path.realpath(os.path.join(top, path.lstrip("/")))
    if not wanted.startswith(top + os.sep) or not os.path.isfile(wanted):
        return None
    return wanted


def record(path, entry):
    with log_lock, open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry) + "\n")


def tls_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    return context


def serve_smtp_connection(conn, args):
    if args.silent:
        time.sleep(30)
        return
    reader = conn.makefile("rb")
    tls = ehlo_after_tls = authed = False
    mail = {"event": "mail"}

    def send(text):
        conn.sendall(text.encode("latin-1"))

    def line():
        got = reader.readline(4096)
        if not got:
            raise EOFError
        return got.decode("latin-1")

    send("220-fake.test ESMTP\r\n220 ready\r\n")
    while True:
        command = line()
        verb = command.split(" ", 1)[0].strip().upper()
        if verb == "EHLO":
            if tls:
                ehlo_after_tls = True
                send("250-fake.test\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n")
            else:
                send("250-fake.test\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n")
        elif verb == "STARTTLS" and not tls:
            send("220 go ahead\r\n")
            conn = tls_context(args).wrap_socket(conn, server_side=True)
            reader = conn.makefile("rb")
            tls = True
        elif verb == "AUTH":
            if not tls or not ehlo_after_tls:
                send("503 EHLO first\r\n")
                continue
            send("334 VXNlcm5hbWU6\r\n")
            user = base64.b64decode(line().strip()).decode("utf-8")
            send("334 UGFzc3dvcmQ6\r\n")
            password = base64.b64decode(line().strip()).decode("utf-8")
            mail.update(user=user, password=password)
            authed = password == args.password
            send("235 accepted\r\n" if authed else "535 authentication failed\r\n")
        elif verb == "MAIL":
            mail["from"] = command.strip()
            send("250 ok\r\n" if authed else "530 authenticate first\r\n")
        elif verb == "RCPT":
            mail["rcpt"] = command.strip()
            send("250 ok\r\n")
        elif verb == "DATA":
            send("354 go on\r\n")
            data = ""
            while True:
                got = line()
                if got == ".\r\n":
                    break
                data += got
            mail.update(data=data, ehloAfterTls=ehlo_after_tls)
            record(args.log, mail)
            send("250 queued\r\n")
        elif verb == "QUIT":
            send("221 bye\r\n")
            return
        else:
            send("500 unknown command\r\n")


def run_smtp(args):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(8)
    while True:
        conn, _ = server.accept()

        def serve(conn=conn):
            try:
                serve_smtp_connection(conn, args)
            except (EOFError, OSError, ValueError):
                pass
            finally:
                conn.close()

        threading.Thread(target=serve, daemon=True).start()


CLOUD_PATHS = ("/designer/getapps.php", "/designer/getapp.php", "/designer/deleteapp.php",
               "/designer/uploadapp.php", "/designer/uploadimage.php", "/designer/getimages.php",
               "/designer/getimage.php")


def cloud_answer(cloud, path, sent):
    """The status and JSON reply of a cloud library call."""
    apps, images = cloud["apps"], cloud["images"]
    if path == "/designer/getapps.php":
        return 200, [{"appName": a["appName"], "AppID": a["AppID"]} for a in apps]
    if path == "/designer/getimages.php":
        return 200, [{"ImageName": name, "ImageID": index + 1} for index, name in enumerate(images)]
    if path == "/designer/getimage.php":
        name = sent.get("ImageName")
        return (200, {"ImageData": images[name]}) if name in images else (200, {"error": "No such image"})
    if path == "/designer/uploadimage.php":
        name = sent.get("ImageName", "")
        if name in images:
            return 200, {"error": "Image already exists!"}
        images[name] = sent.get("ImageData", "")
        return 200, {"result": "2000"}
    found = [a for a in apps if str(a["AppID"]) == str(sent.get("AppID"))]
    if path == "/designer/getapp.php":
        return (200, dict(found[0])) if found else (200, {"error": "No such design"})
    if path == "/designer/deleteapp.php":
        if not found:
            return 200, {"error": "No such design"}
        apps.remove(found[0])
        return 200, {"result": "deleted"}
    # uploadapp.php: a new design for AppID -1, else an update of that one.
    entry = {"appName": sent.get("appName", ""), "appData": sent.get("appData", ""),
             "Public": sent.get("Public")}
    if sent.get("AppID") == -1 or not found:
        entry["AppID"] = cloud["next"]
        cloud["next"] += 1
        apps.append(entry)
    else:
        entry["AppID"] = found[0]["AppID"]
        apps[apps.index(found[0])] = entry
    return 200, {"id": entry["AppID"]}


def make_handler(args):
    state = {"token": args.token}
    cloud = {"apps": [], "images": {}, "next": args.cloud_next_id}
    if args.cloud_seed:
        with open(args.cloud_seed, encoding="utf-8") as seed:
            seeded = json.load(seed)
        cloud["apps"] = seeded.get("apps", [])
        cloud["images"] = seeded.get("images", {})

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def answer(self, status, body, kind="text/plain"):
            data = body if isinstance(body, bytes) else body.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def serve_file(self, url):
            if args.dl_user or args.dl_password:
                wanted = "Basic " + base64.b64encode(
                    (args.dl_user + ":" + args.dl_password).encode("utf-8")).decode("ascii")
                if self.headers.get("Authorization") != wanted:
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="files"')
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
            relative = url.path[len("/admin/"):]
            if relative.startswith("silent/"):
                time.sleep(60)
                return
            name = file_under(args.files, unquote(relative))
            if not name:
                self.answer(404, "no such file")
                return
            size = os.path.getsize(name)
            start = 0
            ranged = self.headers.get("Range", "")
            if ranged.startswith("bytes=") and ranged[6:].endswith("-"):
                start = min(int(ranged[6:-1] or 0), size)
            self.send_response(206 if start else 200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size - start))
            if start:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
            self.end_headers()
            slow = relative.startswith("slow/") and args.slow_rate > 0
            chunk = 4096 if slow else 256 * 1024
            with open(name, "rb") as served:
                served.seek(start)
                while True:
                    data = served.read(chunk)
                    if not data:
                        break
                    self.wfile.write(data)
                    if slow:
                        self.wfile.flush()
                        time.sleep(len(data) / args.slow_rate)

        def reply_file(self, path):
            with open(path, "rb") as reply:
                self.answer(200, reply.read(), "application/json")

        def handle_request(self, body):
            url = urlsplit(self.path)
            record(args.log, {"event": "request", "method": self.command, "path": url.path,
                              "query": parse_qs(url.query, keep_blank_values=True),
                              "headers": dict(self.headers.items()), "body": body})
            if args.silent:
                time.sleep(30)
                return
            if args.status:
                self.answer(args.status, "refused")
            elif url.path == "/whatsapp.php":
                key = parse_qs(url.query).get("apikey", [""])[0]
                self.answer(200, "queued") if key == args.apikey else self.answer(403, "invalid apikey")
            elif url.path == "/designer/getlatestversion.php" and args.designer_reply:
                self.reply_file(args.designer_reply)
            elif url.path == "/designer/getlatestosversion.php" and args.os_reply:
                self.reply_file(args.os_reply)
            elif url.path.startswith("/admin/") and args.files and self.command == "GET":
                self.serve_file(url)
            elif args.cloud and url.path in CLOUD_PATHS:
                self.serve_cloud(url.path, body)
            elif url.path == "/login.php" and args.login_reply:
                self.reply_file(args.login_reply)
            elif url.path == "/login.php":
                sent = json.loads(body or "{}")
                if sent.get("UserPassword") == args.password:
                    state["token"] = args.token
                    self.answer(200, json.dumps({"token": args.token}), "application/json")
                else:
                    self.answer(200, json.dumps({"error": "wrong password"}), "application/json")
            elif url.path == "/set_data.php":
                if self.headers.get("Authorization") == "Bearer " + state["token"]:
                    self.answer(200, json.dumps({"ok": True}), "application/json")
                else:
                    self.answer(401, json.dumps({"error": "token refused"}), "application/json")
            elif args.root and self.command == "GET" and file_under(args.root, url.path):
                name = file_under(args.root, url.path)
                with open(name, "rb") as served:
                    body = served.read()
                    kind = CONTENT_TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream")
                    # A picture served under a path without an extension (a
                    # map service's) goes out as the picture it is.
                    if kind == "application/octet-stream" and body.startswith(b"\x89PNG"):
                        kind = "image/png"
                    self.answer(200, body, kind)
            else:
                self.answer(404, "no such path")

        def serve_cloud(self, path, body):
            replaced = {}
            if args.cloud_replies and os.path.exists(args.cloud_replies):
                with open(args.cloud_replies, encoding="utf-8") as replies:
                    replaced = json.load(replies).get(path, {})
            if replaced.get("silent"):
                time.sleep(30)
                return
            if "status" in replaced or "body" in replaced:
                self.answer(replaced.get("status", 200), replaced.get("body", ""), "application/json")
                return
            if args.token and self.headers.get("Authorization") != "Bearer " + args.token:
                self.answer(200, json.dumps({"error": "token refused"}), "application/json")
                return
            try:
                sent = json.loads(body) if body else {}
            except ValueError:
                self.answer(400, "the body is no JSON")
                return
            status, reply = cloud_answer(cloud, path, sent)
            self.answer(status, json.dumps(reply), "application/json")

        def do_GET(self):
            self.handle_request("")

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            self.handle_request(self.rfile.read(length).decode("utf-8"))

    return Handler


def run_http(args):
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args))
    server.daemon_threads = True
    if args.cert:
        server.socket = tls_context(args).wrap_socket(server.socket, server_side=True)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["smtp", "http"])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--password", default="")
    parser.add_argument("--apikey", default="")
    parser.add_argument("--token", default="")
    parser.add_argument("--root")
    parser.add_argument("--designer-reply")
    parser.add_argument("--os-reply")
    parser.add_argument("--login-reply")
    parser.add_argument("--files")
    parser.add_argument("--dl-user", default="")
    parser.add_argument("--dl-password", default="")
    parser.add_argument("--slow-rate", type=int, default=0)
    parser.add_argument("--cloud", action="store_true")
    parser.add_argument("--cloud-seed")
    parser.add_argument("--cloud-replies")
    parser.add_argument("--cloud-next-id", type=int, default=57)
    args = parser.parse_args()
    open(args.log, "a").close()
    run_smtp(args) if args.kind == "smtp" else run_http(args)


if __name__ == "__main__":
    main()
