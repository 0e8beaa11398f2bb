#!/usr/bin/env python3
"""The page's server (4d/web/serve.py) on a free port of the loopback address: a page's
burst of connections, time-outs, a bounded number of threads, only the page's own files,
and a busy port.

    python3 serve_test.py      (ctest WebServer)"""
import http.client
import os
import pathlib
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SERVER = pathlib.Path(__file__).resolve().parents[2] / "4d" / "web" / "serve.py"
FILES = {"index.html": "text/html", "page.css": "text/css", "page.js": "text/javascript",
         "4d-threads.worker.js": "text/javascript", "4d.wasm": "application/wasm"}


class Served:
    """serve.py on a free port for a folder, stopped at the end of a with block."""

    def __init__(self, folder, *options):
        self.process = subprocess.Popen(
            [sys.executable, str(SERVER), str(folder), "--port", "0", *options],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()  # "" if it ended
        if not line.startswith("http://127.0.0.1:"):
            self.process.kill()
            raise AssertionError(f"the server did not start: {self.process.communicate()[1]}")
        self.port = int(line.strip().rstrip("/").rsplit(":", 1)[1])
        self.stderr = ""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.stderr = self.process.communicate(timeout=10)[1]

    def get(self, path, timeout=10):
        """Status, headers and body of GET path."""
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request("GET", path)
            r = c.getresponse()
            return r.status, r.headers, r.read()
        finally:
            c.close()

    def connect(self, timeout):
        return socket.create_connection(("127.0.0.1", self.port), timeout=timeout)

    def threads(self):
        """The server's threads now (Linux's /proc), or None where that is unknown."""
        try:
            status = pathlib.Path(f"/proc/{self.process.pid}/status").read_text()
        except OSError:
            return None
        return next(int(l.split()[1]) for l in status.splitlines() if l.startswith("Threads:"))


def read_all(s):
    """What the peer sends until it closes the connection."""
    data = b""
    for _ in range(100000):  # bounded: a file of the fixture is far shorter
        b = s.recv(65536)
        if not b:
            return data
        data += b
    raise AssertionError("the answer did not end")


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        root = pathlib.Path(self.scratch.name)
        self.folder = root / "page"
        self.folder.mkdir()
        for name in FILES:
            (self.folder / name).write_bytes(name.encode() * 200)
        self.outside = root / "secret.txt"
        self.outside.write_text("not the page's\n")

    def tearDown(self):
        self.scratch.cleanup()

    def test_serves_the_page_files_with_their_types_and_isolation(self):
        with Served(self.folder) as server:
            for name, kind in FILES.items():
                status, headers, body = server.get("/" + name + "?threads=4")
                self.assertEqual(status, 200, name)
                self.assertEqual(headers["Content-Type"], kind, name)
                self.assertEqual(headers["Cross-Origin-Opener-Policy"], "same-origin", name)
                self.assertEqual(headers["Cross-Origin-Embedder-Policy"], "require-corp", name)
                self.assertEqual(body, (self.folder / name).read_bytes(), name)
            self.assertEqual(server.get("/")[2], (self.folder / "index.html").read_bytes())
        self.assertEqual(server.stderr, "")

    def test_anything_else_is_refused_without_a_traceback(self):
        (self.folder / "sub").mkdir()
        (self.folder / "sub" / "index.html").write_text("in a folder\n")
        (self.folder / "secret.txt").symlink_to(self.outside)
        (self.folder / "page.css").unlink()
        (self.folder / "page.css").symlink_to(self.outside)
        cases = [
            ("/index.html%00.js", (400, 404)),  # a NUL byte
            ("/index.html%00", (400, 404)),
            ("/sub/", (404,)),  # a folder: no listing
            ("/sub", (404,)),
            ("/sub/index.html", (404,)),
            ("/secret.txt", (404,)),  # links out of the folder
            ("/page.css", (404,)),
            ("/../secret.txt", (404,)),
            ("/%2e%2e/secret.txt", (404,)),
            ("/serve.py", (404,)),  # not one of the page's files
            ("/%ff", (400, 404)),  # not UTF-8
        ]
        with Served(self.folder) as server:
            for path, statuses in cases:
                status, _, body = server.get(path)
                self.assertIn(status, statuses, path)
                self.assertNotIn(b"not the page's", body, path)
            with server.connect(10) as s:
                s.sendall(b"NONSENSE\r\n\r\n")  # no version: the answer has no status line
                self.assertIn(b"Error code: 400", read_all(s))
            self.assertEqual(server.get("/index.html")[0], 200)
        self.assertNotIn("Traceback", server.stderr)

    def test_a_burst_of_connections_is_answered_within_the_time_out(self):
        # A page and its worker's threads ask at once. Each request must be answered before
        # a socket operation waits the server's time-out: a connection the listen queue
        # dropped comes back only after the system's second.
        timeout = 2
        count = 100
        answers, failures = [], []
        start = threading.Barrier(count, timeout=30)

        def one():
            try:
                start.wait()
                with server.connect(timeout) as s:
                    s.sendall(b"GET /page.js HTTP/1.0\r\n\r\n")
                    answers.append(read_all(s))
            except (OSError, threading.BrokenBarrierError) as e:
                failures.append(repr(e))

        with Served(self.folder, "--timeout", str(timeout)) as server:
            clients = [threading.Thread(target=one) for _ in range(count)]
            for c in clients:
                c.start()
            for c in clients:
                c.join(60)
        self.assertEqual(failures, [])
        self.assertEqual(len(answers), count)
        body = (self.folder / "page.js").read_bytes()
        for a in answers:
            self.assertTrue(a.startswith(b"HTTP/1.0 200") and a.endswith(body), a[:80])

    def test_a_connection_that_sends_nothing_is_closed_after_the_time_out(self):
        with Served(self.folder, "--timeout", "0.5") as server:
            for sent in (b"", b"GET /index.html HTTP/1.0\r\n"):  # nothing, half a request
                with server.connect(20) as s:
                    s.sendall(sent)
                    try:
                        self.assertEqual(read_all(s), b"", sent)
                    except TimeoutError:
                        self.fail(f"still open after 20 s: {sent!r}")
        self.assertNotIn("Traceback", server.stderr)

    def test_held_connections_take_no_more_threads_than_allowed(self):
        threads, held = 4, 20
        with Served(self.folder, "--timeout", "0.5", "--threads", str(threads)) as server:
            if server.threads() is None:
                self.skipTest("no /proc to count the server's threads")
            idle = [server.connect(30) for _ in range(held)]
            try:
                most = 0
                for _ in range(10):
                    most = max(most, server.threads())
                    time.sleep(0.05)
                self.assertLessEqual(most, threads + 1)  # and the one that accepts
                # Each is closed in its turn; then the server answers again.
                for s in idle:
                    self.assertEqual(read_all(s), b"")
                self.assertEqual(server.get("/index.html")[0], 200)
            finally:
                for s in idle:
                    s.close()

    def test_a_busy_port_is_one_line_and_a_failure(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            r = subprocess.run([sys.executable, str(SERVER), str(self.folder), "--port", str(port)],
                               capture_output=True, text=True, timeout=30)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(r.stdout, "")
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertIn(str(port), lines[0])
        self.assertIn("--port", lines[0])


if __name__ == "__main__":
    unittest.main()
