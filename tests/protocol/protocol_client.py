"""The client side of the server's protocol, shared by the protocol test scripts."""

import subprocess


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
