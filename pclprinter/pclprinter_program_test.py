#!/usr/bin/env python3
"""pclprinter as its clients and users meet it: raw TCP connections, the programs of the
package printing to it through socket://, a CUPS backend's pipe, signals, and load."""

import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PCLPRINTER = os.environ["PCLPRINTER"]
PCLRENDER = os.environ["PCLRENDER"]
TWOUP = os.environ["TWOUP"]
ZOV = os.environ["ZOV"]
LPCOPY = os.environ["LPCOPY"]
SAMPLES = os.environ["SAMPLES"]
PDFTOPPM = os.environ.get("PDFTOPPM", "")
PDFTOTEXT = os.environ.get("PDFTOTEXT", "")

EXIT = b"\x1b%-12345X"
FILED = re.compile(r"^pclprinter: filed (.+\.pdf) \((\d+) sheets\)$")
KEPT = re.compile(r"^pclprinter: kept (.+\.pcl): (.+)$")
WAIT = 30  # seconds any one step may take before the test fails rather than hangs


def default_signals():
    # A test run from a shell that ignores SIGINT must not pass that on.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def framed(name, body):
    return (EXIT + b'@PJL JOB NAME="' + name + b'"\r\n@PJL ENTER LANGUAGE=PCL\r\n' + body +
            EXIT + b"@PJL EOJ\r\n")


def text_job(text, sheets=1):
    return b"\x1bE" + b"\f".join([text] * sheets) + b"\f\x1bE"


def without_date(pdf):
    return re.sub(rb"/CreationDate \(D:[0-9Z+\-']*\)", b"", pdf)


class Listener:
    """A pclprinter --listen in the background, its standard error read line by line."""

    def __init__(self, folder, *options):
        self.process = subprocess.Popen(
            [PCLPRINTER, "--listen", "127.0.0.1:0", "--into", folder, *options],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            preexec_fn=default_signals)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        first = self.wait_for(r"^pclprinter: listening on ")
        self.port = int(re.search(r"127\.0\.0\.1:(\d+)", first).group(1))

    def _read(self):
        for raw in self.process.stderr:
            with self.changed:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.lines.append(None)
            self.changed.notify_all()

    def wait_for(self, pattern, count=1, within=WAIT):
        """The first line matching `pattern` once `count` lines match it."""
        deadline = time.monotonic() + within
        with self.changed:
            while True:
                matching = [l for l in self.lines if l is not None and re.search(pattern, l)]
                if len(matching) >= count:
                    return matching[0]
                if None in self.lines:
                    raise AssertionError(f"ended before {pattern!r}: {self.lines}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no {pattern!r} in {self.lines}")
                self.changed.wait(left)

    def matching(self, pattern):
        with self.changed:
            return [l for l in self.lines if l is not None and re.search(pattern, l)]

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        status = self.process.wait(WAIT)
        self.reader.join(WAIT)
        return status


def send(port, data, read_answers=True):
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as client:
        client.sendall(data)
        client.shutdown(socket.SHUT_WR)
        answers = b""
        while read_answers:
            piece = client.recv(65536)
            if not piece:
                break
            answers += piece
        return answers


class Case(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="pclprinter-test-")
        self.dir = self.scratch.name
        self.folder = os.path.join(self.dir, "filed")
        os.mkdir(self.folder)
        self.listeners = []

    def tearDown(self):
        for listener in self.listeners:
            if listener.process.poll() is None:
                listener.process.kill()
                listener.process.wait()
            listener.reader.join(WAIT)
            listener.process.stderr.close()
        self.scratch.cleanup()

    def listen(self, *options):
        listener = Listener(self.folder, *options)
        self.listeners.append(listener)
        return listener

    def files(self, suffix=""):
        return sorted(n for n in os.listdir(self.folder) if n.endswith(suffix))

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def assert_drawn_as_pclrender_draws(self, job_bytes, pdf_path):
        """The filed PDF is the one pclrender draws of the same bytes: byte for byte but for
        its creation date, and by the sheets' pixels where pdftoppm is installed."""
        job = os.path.join(self.dir, "same.pcl")
        with open(job, "wb") as f:
            f.write(job_bytes)
        reference = os.path.join(self.dir, "reference.pdf")
        subprocess.run([PCLRENDER, job, "-o", reference], check=True)
        self.assertEqual(without_date(self.read(pdf_path)), without_date(self.read(reference)))
        if PDFTOPPM:
            pictures = []
            for pdf in (pdf_path, reference):
                pictures.append(subprocess.run([PDFTOPPM, "-r", "50", "-gray", pdf],
                                               check=True, capture_output=True).stdout)
            self.assertEqual(pictures[0], pictures[1])


class InetdContract(Case):
    """What the CUPS backend relies on: a job on a pipe or file, one line a job."""

    def run_inetd(self, job, *options, **how):
        return subprocess.run([PCLPRINTER, "--inetd", "--into", self.folder, *options],
                              input=job, capture_output=True, timeout=WAIT,
                              preexec_fn=default_signals, **how)

    def test_a_job_on_a_pipe_is_filed_under_its_name_with_one_line(self):
        job = text_job(b"From a pipe", sheets=2)
        run = self.run_inetd(job, "--job-name", "Quarterly report")
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        filed = FILED.match(lines[0])
        self.assertTrue(filed, lines)
        self.assertEqual(filed.group(2), "2")
        self.assertRegex(filed.group(1),
                         "^" + re.escape(self.folder) + r"/\d{8}-\d{6}-1-Quarterly_report\.pdf$")
        self.assertEqual(run.stdout, b"")
        self.assertEqual(self.files(), [os.path.basename(filed.group(1))])
        self.assert_drawn_as_pclrender_draws(job, filed.group(1))

    def test_a_pjl_name_names_the_job_and_answers_go_to_standard_output(self):
        job = EXIT + b"@PJL INFO ID\r\n" + framed(b"Invoice 7", text_job(b"x"))
        run = self.run_inetd(job, "--job-name", "fallback")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertRegex(run.stderr.decode(), r"-1-Invoice_7\.pdf \(1 sheets\)\n$")
        self.assertEqual(run.stdout, b'@PJL INFO ID\r\n"LASERKIT PCLPRINTER"\r\n\f')

    def test_a_job_that_cannot_be_drawn_keeps_its_bytes_beside_the_reason(self):
        cases = [
            ("a PDF", b"%PDF-1.4\n1 0 obj\n", "not PCL 5"),
            ("no sheet", b"\x1bE\x1b&l1O", "the job printed no sheet"),
        ]
        for name, job, reason in cases:
            with self.subTest(name):
                for leftover in self.files():
                    os.unlink(os.path.join(self.folder, leftover))
                run = self.run_inetd(job)
                self.assertEqual(run.returncode, 0, run.stderr)
                kept = KEPT.match(run.stderr.decode().strip())
                self.assertTrue(kept, run.stderr)
                self.assertIn(reason, kept.group(2))
                self.assertEqual(self.read(kept.group(1)), job)
                note = kept.group(1)[:-len(".pcl")] + ".txt"
                self.assertIn(reason, self.read(note).decode())
                self.assertEqual(len(self.files()), 2)

    def test_several_jobs_in_one_stream_are_filed_one_by_one(self):
        jobs = [framed(b"first", text_job(b"one")), framed(b"second", text_job(b"two", 3))]
        run = self.run_inetd(b"".join(jobs) + EXIT)
        lines = run.stderr.decode().splitlines()
        self.assertEqual([FILED.match(l).group(2) for l in lines], ["1", "3"])
        self.assertTrue(lines[0].endswith("-1-first.pdf (1 sheets)"))
        self.assertTrue(lines[1].endswith("-1-second.pdf (3 sheets)"))
        for line, job in zip(lines, jobs):
            self.assert_drawn_as_pclrender_draws(job, FILED.match(line).group(1))

    def test_a_stream_cut_inside_its_job_is_filed_and_said_to_be_cut_short(self):
        job = EXIT + b'@PJL JOB NAME="cut"\r\n' + text_job(b"came")
        run = self.run_inetd(job)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stderr.decode().splitlines()
        filed = FILED.match(lines[0])
        self.assertTrue(filed, lines)
        self.assertIn("cut short", lines[1])
        note = self.read(filed.group(1)[:-len(".pdf")] + ".txt").decode()
        self.assertIn("hung up inside its PJL job", note)

    def test_a_full_folder_is_said_and_nothing_is_reported_filed(self):
        # A file size limit fails the writes into the folder as a full disk does.
        def limited():
            default_signals()
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

        job = text_job(b"y" * 4000, sheets=50)
        run = subprocess.run([PCLPRINTER, "--inetd", "--into", self.folder], input=job,
                             capture_output=True, timeout=WAIT, preexec_fn=limited,
                             restore_signals=False)
        self.assertEqual(run.returncode, 1, run.stderr)
        err = run.stderr.decode()
        self.assertRegex(err, r"^pclprinter: lost a job: job: .*File too large\n$")
        self.assertNotIn("pclprinter: filed", err)
        self.assertEqual(self.files(), [])

    def test_command_line_and_help(self):
        cases = [(["--help"], 0, "Usage: pclprinter"), (["--bogus"], 2, "unknown option"),
                 (["--inetd", "--into", os.path.join(self.dir, "missing")], 1, "missing")]
        for words, status, says in cases:
            with self.subTest(words=words):
                run = subprocess.run([PCLPRINTER, *words], capture_output=True, timeout=WAIT,
                                     input=b"")
                self.assertEqual(run.returncode, status)
                self.assertIn(says, (run.stdout + run.stderr).decode())


class Network(Case):
    """Clients on port 9100 of a listener."""

    def test_pjl_queries_are_answered_and_a_status_query_files_nothing(self):
        listener = self.listen()
        answers = send(listener.port, EXIT + b"@PJL\r\n@PJL INFO STATUS\r\n@PJL ECHO 12:00 x\r\n"
                       b"@PJL INFO ID\r\n" + EXIT)
        self.assertEqual(answers,
                         b'@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY="READY"\r\nONLINE=TRUE\r\n\f'
                         b"@PJL ECHO 12:00 x\r\n\f"
                         b'@PJL INFO ID\r\n"LASERKIT PCLPRINTER"\r\n\f')
        # A driver that waits for the answer before it sends its job goes on printing.
        with socket.create_connection(("127.0.0.1", listener.port), timeout=WAIT) as client:
            client.sendall(EXIT + b"@PJL USTATUS JOB=ON\r\n@PJL INFO STATUS\r\n")
            answer = b""
            while not answer.endswith(b"\f"):
                answer += client.recv(4096)
            self.assertIn(b"CODE=10001", answer)
            client.sendall(framed(b"waited", text_job(b"after the answer")))
            client.shutdown(socket.SHUT_WR)
            rest = b""
            while piece := client.recv(4096):
                rest += piece
        self.assertIn(b'@PJL USTATUS JOB\r\nSTART\r\nNAME="waited"\r\n\f', rest)
        self.assertIn(b'END\r\nNAME="waited"\r\nPAGES=1\r\n\f', rest)
        listener.wait_for(r"-1-waited\.pdf \(1 sheets\)$")
        self.assertEqual(listener.stop(), 0)
        self.assertEqual(len(self.files(".pdf")), 1)
        self.assertEqual(self.files(".part"), [])

    def test_a_job_sent_by_nc_is_filed_as_pclrender_draws_it(self):
        nc = shutil.which("nc")
        if not nc:
            self.skipTest("nc is not installed")
        listener = self.listen()
        job = framed(b"from nc", text_job(b"sent with nc", sheets=2))
        path = os.path.join(self.dir, "nc-job.pcl")
        with open(path, "wb") as f:
            f.write(job)
        with open(path, "rb") as f:
            # -N: the job ends where the file does, as a print client's connection does.
            subprocess.run([nc, "-N", "127.0.0.1", str(listener.port)], stdin=f, check=True,
                           capture_output=True, timeout=WAIT)
        line = listener.wait_for(FILED.pattern)
        self.assertRegex(line, r"-1-from_nc\.pdf \(2 sheets\)$")
        self.assert_drawn_as_pclrender_draws(text_job(b"sent with nc", sheets=2),
                                             FILED.match(line).group(1))
        self.assertEqual(listener.stop(), 0)

    def test_the_programs_print_to_it_through_a_socket_printer(self):
        listener = self.listen()
        mac = os.path.join(SAMPLES, "zov", "sunrise.mac")
        listing = os.path.join(SAMPLES, "twoup", "long-listing.txt")
        runs = [
            ("twoup", [TWOUP, listing]),
            ("zov", [ZOV, mac, "LPT1"]),
            ("lpcopy", [LPCOPY, listing]),
        ]
        env = dict(os.environ, SOURCE_DATE_EPOCH="1798952102", ZENKO_RUNTIME_DIR=self.dir)
        for count, (name, command) in enumerate(runs, start=1):
            with self.subTest(name):
                # The same program's bytes into a file, for pclrender to draw beside.
                copy = os.path.join(self.dir, name + ".pcl")
                subprocess.run(command, env=dict(env, LPT1=copy), check=True,
                               capture_output=True, timeout=WAIT, cwd=self.dir)
                subprocess.run(command, check=True, capture_output=True, timeout=WAIT,
                               env=dict(env, LPT1=f"socket://127.0.0.1:{listener.port}"),
                               cwd=self.dir)
                line = listener.wait_for(FILED.pattern, count=count)
                pdf = FILED.match(listener.matching(FILED.pattern)[count - 1]).group(1)
                self.assertTrue(line)
                self.assert_drawn_as_pclrender_draws(self.read(copy), pdf)
        self.assertEqual(listener.stop(), 0)

    def test_a_client_that_stalls_is_dropped_and_its_job_filed_as_cut_short(self):
        listener = self.listen("--idle-timeout", "1")
        with socket.create_connection(("127.0.0.1", listener.port), timeout=WAIT) as client:
            client.sendall(EXIT + b'@PJL JOB NAME="stalled"\r\n' + text_job(b"half"))
            self.assertEqual(client.recv(4096), b"")  # the printer hangs up
        line = listener.wait_for(r"stalled.*cut short")
        self.assertIn("sent nothing for 1 second (--idle-timeout)", line)
        self.assertEqual(len(self.files(".pdf")), 1)
        self.assertEqual(len(self.files(".txt")), 1)

    def test_a_job_past_the_size_limit_is_kept_and_its_connection_closed(self):
        listener = self.listen("--max-job-size", "1")
        job = text_job(b"z" * 1024, sheets=3000)
        with socket.create_connection(("127.0.0.1", listener.port), timeout=WAIT) as client:
            try:
                client.sendall(job)
                client.shutdown(socket.SHUT_WR)
                while client.recv(4096):
                    pass
            except (BrokenPipeError, ConnectionResetError):
                pass  # what a client sees: its job did not print
        kept = KEPT.match(listener.wait_for(r"^pclprinter: kept "))
        self.assertIn("larger than the limit of 1 MiB", kept.group(2))
        self.assertEqual(self.read(kept.group(1)), job[:1 << 20])
        self.assertEqual(self.files(".pdf"), [])

    def test_the_command_after_filing_gets_the_pdf_and_its_failure_stops_nothing(self):
        copies = os.path.join(self.dir, "copies")
        os.mkdir(copies)
        listener = self.listen("--then", "cp", "-t", copies)
        send(listener.port, framed(b"copied", text_job(b"c")))
        pdf = FILED.match(listener.wait_for(FILED.pattern)).group(1)
        deadline = time.monotonic() + WAIT
        while not os.listdir(copies) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(os.listdir(copies), [os.path.basename(pdf)])
        listener.stop()

        failing = self.listen("--then", "false")
        send(failing.port, text_job(b"1"))
        failing.wait_for(r"^pclprinter: --then false .*: exited with status 1$")
        send(failing.port, text_job(b"2"))
        failing.wait_for(FILED.pattern, count=2)
        self.assertEqual(failing.stop(), 0)

    def test_two_hundred_jobs_from_twenty_clients_at_once_are_each_filed_whole_once(self):
        listener = self.listen()
        clients, jobs_each = 20, 10
        failures = []

        def client(number):
            try:
                for job in range(jobs_each):
                    name = f"c{number}j{job}".encode()
                    send(listener.port, framed(name, text_job(b"job " + name, sheets=2)))
            except OSError as error:
                failures.append(error)

        threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(WAIT * 4)
        self.assertEqual(failures, [])
        # The drawing of 200 jobs, at most --clients at once, on a machine that may be loaded.
        listener.wait_for(FILED.pattern, count=clients * jobs_each, within=WAIT * 4)
        self.assertEqual(listener.stop(), 0)
        lines = listener.matching(FILED.pattern)
        self.assertEqual(len(lines), clients * jobs_each)
        self.assertTrue(all(l.endswith("(2 sheets)") for l in lines))
        pdfs = self.files(".pdf")
        self.assertEqual(len(pdfs), clients * jobs_each)
        self.assertEqual(self.files(".part") + self.files(".pcl"), [])
        names = sorted(re.sub(r"^\d{8}-\d{6}-\d+-|\.pdf$", "", p) for p in pdfs)
        expected = sorted(f"c{n}j{j}" for n in range(clients) for j in range(jobs_each))
        self.assertEqual(names, expected)
        if PDFTOTEXT:
            for pdf in pdfs:
                text = subprocess.run([PDFTOTEXT, os.path.join(self.folder, pdf), "-"],
                                      capture_output=True, check=True).stdout.decode()
                name = re.sub(r"^\d{8}-\d{6}-\d+-|\.pdf$", "", pdf)
                self.assertEqual(text.count("job " + name), 2, pdf)

    def test_two_listeners_on_one_folder_never_file_over_each_other(self):
        first, second = self.listen(), self.listen()
        jobs_each = 15

        def client(listener, mark):
            for job in range(jobs_each):
                send(listener.port, framed(b"same", text_job(mark + b" %d" % job)))

        threads = [threading.Thread(target=client, args=(first, b"first")),
                   threading.Thread(target=client, args=(second, b"second"))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(WAIT * 2)
        first.wait_for(FILED.pattern, count=jobs_each)
        second.wait_for(FILED.pattern, count=jobs_each)
        paths = [FILED.match(l).group(1) for l in
                 first.matching(FILED.pattern) + second.matching(FILED.pattern)]
        self.assertEqual(len(set(paths)), 2 * jobs_each)
        self.assertEqual(len(self.files(".pdf")), 2 * jobs_each)
        if PDFTOTEXT:
            texts = {subprocess.run([PDFTOTEXT, p, "-"], capture_output=True,
                                    check=True).stdout.strip() for p in paths}
            self.assertEqual(len(texts), 2 * jobs_each)


class Stopping(Case):
    """Ctrl+C while a job comes."""

    def test_a_signal_lets_the_job_begun_be_filed_then_ends(self):
        listener = self.listen()
        job = framed(b"finished", text_job(b"whole", sheets=2))
        with socket.create_connection(("127.0.0.1", listener.port), timeout=WAIT) as client:
            client.sendall(job[:60])
            time.sleep(0.2)
            listener.process.send_signal(signal.SIGINT)
            listener.wait_for(r"^pclprinter: stopping once the jobs begun are filed")
            # New clients are refused meanwhile.
            deadline = time.monotonic() + WAIT
            while time.monotonic() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", listener.port), timeout=WAIT).close()
                except ConnectionRefusedError:
                    break
                time.sleep(0.01)
            else:
                self.fail("a new client was still taken while stopping")
            client.sendall(job[60:])
            client.shutdown(socket.SHUT_WR)
            while client.recv(4096):
                pass
        self.assertEqual(listener.process.wait(WAIT), 0)
        listener.wait_for(r"-1-finished\.pdf \(2 sheets\)$")
        self.assertEqual(len(self.files(".pdf")), 1)

    def test_a_second_signal_keeps_the_bytes_that_came_and_ends_at_once(self):
        listener = self.listen()
        sent = EXIT + b'@PJL JOB NAME="unfinished"\r\n' + text_job(b"part")
        with socket.create_connection(("127.0.0.1", listener.port), timeout=WAIT):
            pass
        client = socket.create_connection(("127.0.0.1", listener.port), timeout=WAIT)
        client.sendall(sent)
        time.sleep(0.3)
        listener.process.send_signal(signal.SIGINT)
        listener.wait_for(r"^pclprinter: stopping once")
        listener.process.send_signal(signal.SIGINT)
        self.assertEqual(listener.process.wait(WAIT), -signal.SIGINT)
        client.close()
        kept = KEPT.match(listener.wait_for(r"^pclprinter: kept "))
        self.assertIn("-unfinished.pcl", kept.group(1))
        self.assertIn("pclprinter was stopped", kept.group(2))
        self.assertEqual(self.read(kept.group(1)), sent)
        self.assertEqual(self.files(".part"), [])


if __name__ == "__main__":
    unittest.main()
