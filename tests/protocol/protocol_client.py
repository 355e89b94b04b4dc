"""The client side of the server's protocol, shared by the protocol test scripts."""

import subprocess
import threading
import time


class ServerError(RuntimeError):
    pass


class Client:
    def __init__(self, server):
        self.proc = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     universal_newlines=True, bufsize=1)
        self.expect("ok")
        self.expect(".")

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.close()
        status = self.proc.wait()
        if status != 0:
            raise ServerError("server exited with status %d" % status)

    def send(self, text):
        self.proc.stdin.write(text)
        self.proc.stdin.flush()

    def line(self):
        line = self.proc.stdout.readline()
        if not line:
            raise ServerError("server closed its output")
        return line[:-1]

    def expect(self, text):
        line = self.line()
        if line != text:
            raise ServerError("expected %r, got %r" % (text, line))

    def ok(self):
        line = self.line()
        if line == "error":
            message = self.line()
            self.expect(".")
            raise ServerError(message)
        if line != "ok":
            raise ServerError("expected ok, got %r" % line)

    def verdict(self, query):
        """Sends a query and reads its verdict, or "error: message" for an error reply;
        a trace after the verdict is left to the caller."""
        self.send("modelCheck\n" + query + "\n.\n")
        first = self.line()
        if first == "error":
            message = self.line()
            self.expect(".")
            return "error: " + message
        if first != "ok":
            raise ServerError("expected ok, got %r" % first)
        return self.line()

    def set_options(self, options):
        self.send("setOptions\n" + "".join("%s %s\n" % kv for kv in options) + ".\n")
        self.ok()
        self.expect(".")

    def load(self, document):
        self.send("newXMLSystem2\n" + document + ".\n")
        self.ok()
        findings = []
        while True:
            line = self.line()
            if line == ".":
                break
            block = [line] + [self.line() for _ in range(3)]
            self.expect(".")
            findings.append(block)
        if any(block[0] == "error" for block in findings):
            self.expect(".")
            raise ServerError("model has errors: %r" % findings)
        self.line()  # variables
        self.line()  # clocks
        while self.line() != ".":
            while self.line() != ".":
                pass


class Watchdog:
    """Mixed into a client: a request that takes longer than the deadline set around it
    kills the server (one thread per server, not one per request, which would cost more
    than a request). killed tells afterwards whether it did."""

    def start_watchdog(self, period):
        self.deadline = None
        self.killed = False
        self.lock = threading.Lock()
        self.period = period
        self.watchdog = threading.Thread(target=self.watch, daemon=True)
        self.watchdog.start()

    def watch(self):
        while self.proc.poll() is None:
            time.sleep(self.period)
            with self.lock:
                late = self.deadline is not None and time.time() > self.deadline
            if late:
                self.killed = True
                self.proc.kill()

    def armed(self, timeout, call, *args):
        """call(*args) with the deadline set timeout seconds ahead."""
        with self.lock:
            self.deadline = time.time() + timeout
        try:
            return call(*args)
        finally:
            with self.lock:
                self.deadline = None
