#!/usr/bin/env python3
"""A small HTTP server on the loopback address for the crawl tests.

Serves the pages of a folder under the rules of a table (ROUTES): each
path with its Content-Type (with or without a charset, or none at all),
chunked or whole, and its content coding. Writes its port to the file given,
then serves until it is killed.
    crawl_server.py PAGES_DIR PORT_FILE
"""
import gzip
import http.server
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

PAGES = sys.argv[1]
PORT_FILE = sys.argv[2]

from crawl_routes import ROUTES


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        route = ROUTES.get(self.path)
        if route is None:
            self.send_error(404)
            return
        name, content_type, chunked, coding, status = route
        with open(os.path.join(PAGES, name), "rb") as f:
            body = f.read()
        if coding == "gzip":
            body = gzip.compress(body)
        elif coding == "deflate":
            body = zlib.compress(body)
        self.send_response(status)
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        if coding:
            self.send_header("Content-Encoding", coding)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for at in range(0, len(body), 100):
                piece = body[at:at + 100]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(PORT_FILE + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(PORT_FILE + ".tmp", PORT_FILE)
server.serve_forever()
