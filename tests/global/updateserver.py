#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""updateserver.py FOLDER: an HTTP server on 127.0.0.1 for the update tests.

Prints its port on the first line of standard output, then serves until it is killed.
Every request's path goes as one line into FOLDER/requests.log.

  /check?body=TEXT[&status=N]   TEXT (UTF-8) with status N (default 200)
  /close                        closes the connection without an answer
  /file/NAME[?mode=M]           the file FOLDER/NAME; M is one of
      (none)      whole, with its length
      unknown     whole, without a length (the connection's end marks it)
      truncate    the announced length, then half the bytes and the end
      stall       half the bytes, then nothing for SECONDS (default 30) before closing
      slow        in 64 KiB pieces, SECONDS (default 0.2) apart
      redirect    302 to the address in to=URL
      endless     zero bytes without a length until the client goes away
      biglength   announces LENGTH bytes (default 4 GiB), sends the file and stops
  /endless                      a version reply that never ends
"""
import http.server
import os
import socketserver
import sys
import time
import urllib.parse

FOLDER = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        with open(os.path.join(FOLDER, "requests.log"), "a") as log:
            log.write(url.path + "\n")

        if url.path == "/check":
            self.answer(int(query.get("status", "200")), query.get("body", "").encode())
        elif url.path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            self.stream_zeros()
        elif url.path == "/close":
            self.close_connection = True
        elif url.path.startswith("/file/"):
            self.send_file(os.path.basename(url.path), query)
        else:
            self.answer(404, b"not here")

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_file(self, name, query):
        mode = query.get("mode", "")
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", query["to"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            self.stream_zeros()
            return
        path = os.path.join(FOLDER, name)
        if not os.path.isfile(path):
            self.answer(404, b"no such file")
            return
        if mode == "":
            # Large files go out in pieces, never whole in memory.
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(os.path.getsize(path)))
            self.end_headers()
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    self.wfile.write(block)
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "biglength":
            self.send_header("Content-Length", query.get("length", str(4 << 30)))
            self.close_connection = True
        elif mode == "unknown":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        half = len(data) // 2
        if mode == "truncate":
            self.wfile.write(data[:half])
            self.close_connection = True
        elif mode == "stall":
            self.wfile.write(data[:half])
            self.wfile.flush()
            time.sleep(float(query.get("seconds", "30")))
            self.close_connection = True
        elif mode == "slow":
            pause = float(query.get("seconds", "0.2"))
            for start in range(0, len(data), 65536):
                self.wfile.write(data[start:start + 65536])
                self.wfile.flush()
                time.sleep(pause)
        else:
            self.wfile.write(data)

    def stream_zeros(self):
        block = bytes(1 << 16)
        deadline = time.time() + 120
        try:
            while time.time() < deadline:
                self.wfile.write(block)
        except OSError:
            pass
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
