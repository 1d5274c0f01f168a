#!/usr/bin/env python3
"""The laserkit queues on a real, private CUPS scheduler.

Installs the build into a private root, starts cupsd with its own server root, port and socket
under a temporary directory, adds the three queues with the README's lpadmin lines and the
installed PPDs against listeners of this test (socket://127.0.0.1:PORT) and the README's
PageLogFormat, runs the README's lp lines against it, prints with lp (through the scheduler's socket, and as a
second client through IPP on its port), and compares what each listener receives byte for byte
with what twoup, the marker filter and zov write for the same input; a listing's lp options
(page-ranges, sides, media, tab-size, line-numbers, encoding and their PPD options) give
twoup's bytes for the same options, each document of a job under its own name; one the printer
cannot print stops the job unprinted, and one the queue does not honour is named in the log. A
damaged picture must end as a stopped job with an ERROR: message, and reach the printer not at
all; a listing that the printer hangs up on must not end completed, nor stop the queue. A queue on a printer that takes PDF and no PCL must
turn a PCL job into a PDF whose text is the listing's. The PDF folder queue (backend
laserkit-pdf) files what lp, ipptool's Print-Job and an LPD client through cups-lpd send it as
the PDF that pclrender draws of the same bytes, named after the job, counted in the page log;
the same listing through a socket queue to pclprinter's own port gives the same PDF; a folder
that is not there stops the queue, and a job that cannot be drawn is cancelled, its bytes kept.
The scheduler is stopped however the test ends.

Exit status: 0 passed, 1 failed, 77 skipped (no cupsd on this machine).
"""

import argparse
import ctypes
import http.client
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SKIP = 77
EPOCH = "550747500"  # 06/15/1987 09:25 UTC, for the listings' headers
COMMAND_TIMEOUT = 30
JOB_TIMEOUT = 20
SYSTEM_SERVER_BIN = "/usr/lib/cups"
SYSTEM_DATA_DIR = "/usr/share/cups"
TOOLS = ["cupsd", "lpadmin", "lp", "lpstat", "ipptool", "rlpr", "pdfinfo"]
CUPS_LPD = SYSTEM_SERVER_BIN + "/daemon/cups-lpd"
# What differs between two PDFs of the same sheets: the time they were drawn.
PDF_CREATION_DATE = re.compile(rb"/CreationDate \(D:[0-9Z+\-']*\)")
SANITIZER_SETTINGS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
# A job that a filter fails stays in the queue as stopped, for the administrator to see.
ENDED_STATES = ("processing-stopped", "canceled", "aborted", "completed")
# The listing queue's paper when neither the job nor lpadmin chooses one: its PPD's default.
QUEUE_PAPER = "--paper=letter"


# A printer that takes PDF and no PCL, as a driverless one does: the PDF goes to it as it is.
PDF_PRINTER_PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PDFPRINT.PPD"
*Manufacturer: "Test"
*Product: "(PDF printer)"
*ModelName: "PDF printer"
*ShortNickName: "PDF printer"
*NickName: "PDF printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: ""
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: ""
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 36 594 756"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def find_tool(name):
    return shutil.which(name) or shutil.which(name, path="/usr/sbin:/sbin:/usr/bin")


def end_with_parent():
    """In the child before exec: the scheduler ends when this test does, even killed by a timeout."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM)


def socket_backend():
    for path in (SYSTEM_SERVER_BIN + "/backend/socket",
                 SYSTEM_SERVER_BIN + "/backend-available/socket"):
        if os.path.isfile(path):
            return path
    return None


class AcceptingPort:
    """A port on 127.0.0.1 that a thread of its own serves: `take` has each connection, one at a
    time, until the port stops. A subclass sets what `take` uses before this starts the thread."""

    stop_timeout = 5

    def __init__(self, receive_buffer=None):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            self.server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.server.settimeout(0.2)
        self.port = self.server.getsockname()[1]
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stopping:
            try:
                connection, _ = self.server.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.take(connection)

    def stop(self):
        self.stopping = True
        self.server.close()
        self.thread.join(timeout=self.stop_timeout)


class Listener(AcceptingPort):
    """A network printer's raw port: keeps the bytes of each connection, one job each. One that
    hangs up resets each connection after its first bytes, like a printer that takes nothing."""

    def __init__(self, hangs_up=False):
        self.hangs_up = hangs_up
        self.jobs = []
        self.lock = threading.Condition()
        # A small window for one that hangs up, as a busy printer's: the job cannot all wait in
        # the sockets' buffers before the reset, so the sender sees it.
        super().__init__(receive_buffer=4096 if hangs_up else None)

    def take(self, connection):
        connection.settimeout(JOB_TIMEOUT)
        received = bytearray()
        try:
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                received += chunk
                if self.hangs_up:
                    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                          (1).to_bytes(4, "little") + (0).to_bytes(4, "little"))
                    break
        except OSError:
            pass
        finally:
            connection.close()
        with self.lock:
            self.jobs.append(bytes(received))
            self.lock.notify_all()

    def next_job(self, timeout=JOB_TIMEOUT):
        deadline = time.monotonic() + timeout
        with self.lock:
            while not self.jobs:
                left = deadline - time.monotonic()
                check(left > 0, f"the printer on port {self.port} received no job in {timeout}s")
                self.lock.wait(left)
            return self.jobs.pop(0)

    def nothing_received(self):
        with self.lock:
            return all(len(job) == 0 for job in self.jobs)


def run(command, env=None, input_bytes=None, cwd=None, check_status=True):
    result = subprocess.run(command, env=env, input=input_bytes if input_bytes is not None else b"",
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd,
                            timeout=COMMAND_TIMEOUT)
    if check_status and result.returncode != 0:
        raise Failure(f"{' '.join(command)} exited with {result.returncode}: "
                      f"{result.stderr.decode(errors='replace').strip()}")
    return result


class PrintServer:
    """A private cupsd under `root`, talking on a socket of its own and on a port of 127.0.0.1."""

    def __init__(self, root, filters, backends, mime_files, as_root, pclrender, pclprinter,
                 page_log_format):
        self.root = root
        self.page_log_format = page_log_format
        self.process = None
        self.socket_path = os.path.join(root, "cups.sock")
        self.port = None
        etc = self.dir("etc")
        server_bin = self.dir("serverbin")
        for sub in ("filter", "backend", "daemon"):
            self.dir("serverbin", sub)
        # The scheduler runs only programs that root owns and nobody else may change.
        for source in filters:
            self.install_program(source, os.path.join(server_bin, "filter", os.path.basename(source)))
        # For a raw job of more than one document, such as an LPD client's with its banner.
        gziptoany = os.path.join(SYSTEM_SERVER_BIN, "filter", "gziptoany")
        if os.path.isfile(gziptoany):
            self.install_program(gziptoany, os.path.join(server_bin, "filter", "gziptoany"))
        self.install_program(socket_backend(), os.path.join(server_bin, "backend", "socket"))
        for source in backends:
            self.install_program(source, os.path.join(server_bin, "backend", os.path.basename(source)))
        # For a queue whose device is another queue of this server.
        ipp_backend = os.path.join(os.path.dirname(socket_backend()), "ipp")
        self.has_ipp_backend = os.access(ipp_backend, os.R_OK)
        if self.has_ipp_backend:
            self.install_program(ipp_backend, os.path.join(server_bin, "backend", "ipp"))
        self.install_program(os.path.join(SYSTEM_SERVER_BIN, "daemon", "cups-exec"),
                             os.path.join(server_bin, "daemon", "cups-exec"))
        data = self.dir("data")
        for entry in os.listdir(SYSTEM_DATA_DIR):
            if entry != "mime":
                os.symlink(os.path.join(SYSTEM_DATA_DIR, entry), os.path.join(data, entry))
        mime = self.dir("data", "mime")
        for name in ("mime.types", "mime.convs"):
            shutil.copy(os.path.join(SYSTEM_DATA_DIR, "mime", name), mime)
        for source in mime_files:
            shutil.copy(source, mime)
        for sub in ("spool", "spool/tmp", "cache", "state", "log"):
            self.dir(*sub.split("/"))
        if as_root:
            user, group, system_group = "lp", "lp", "root"
        else:
            import grp
            import pwd
            user = pwd.getpwuid(os.getuid()).pw_name
            group = system_group = grp.getgrgid(os.getgid()).gr_name
        self.error_log = os.path.join(root, "log", "error_log")
        self.page_log = os.path.join(root, "log", "page_log")
        with open(os.path.join(etc, "cups-files.conf"), "w") as f:
            f.write(f"""ServerRoot {etc}
ServerBin {server_bin}
DataDir {data}
RequestRoot {root}/spool
TempDir {root}/spool/tmp
CacheDir {root}/cache
StateDir {root}/state
ErrorLog {self.error_log}
AccessLog {root}/log/access_log
PageLog {self.page_log}
User {user}
Group {group}
SystemGroup {system_group}
FileDevice No
Printcap {root}/printcap
Sandboxing relaxed
SetEnv SOURCE_DATE_EPOCH {EPOCH}
SetEnv LASERKIT_PCLRENDER {pclrender}
SetEnv LASERKIT_PCLPRINTER {pclprinter}
""")
            # A sanitizer build's programs, run by the scheduler, with the test's settings.
            for name in SANITIZER_SETTINGS:
                if os.environ.get(name):
                    f.write(f"SetEnv {name} {os.environ[name]}\n")
        self.etc = etc
        self.user = user
        # Clients find this server and no configuration of the user's.
        self.client_env = dict(os.environ, CUPS_SERVER=self.socket_path,
                               HOME=self.dir("home"), LC_ALL="C", CUPS_SERVERROOT=self.dir("client"))
        self.client_env.pop("PRINTER", None)
        self.client_env.pop("LPDEST", None)

    def dir(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, 0o755)
        return path

    @staticmethod
    def install_program(source, target):
        shutil.copyfile(source, target)
        os.chmod(target, 0o755)

    def write_scheduler_config(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        with open(os.path.join(self.etc, "cupsd.conf"), "w") as f:
            f.write(f"""LogLevel debug
PageLogFormat {self.page_log_format}
MaxLogSize 0
Listen 127.0.0.1:{self.port}
Listen {self.socket_path}
Browsing Off
WebInterface No
DefaultAuthType None
JobRetryLimit 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")

    def start(self, attempts=3):
        # The port was free when chosen; another program may take it before the scheduler
        # does, which then answers on its socket alone: then again on another port.
        for attempt in range(attempts):
            self.start_once()
            if self.answers_on_port():
                return
            self.stop()
        raise Failure(f"cupsd did not listen on its port in {attempts} tries" + self.log_tail())

    def answers_on_port(self):
        """Whether the port is this scheduler's: one that answers HTTP as CUPS."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        try:
            connection.request("GET", "/")
            return "CUPS" in (connection.getresponse().getheader("Server") or "")
        except (OSError, http.client.HTTPException):
            return False
        finally:
            connection.close()

    def start_once(self):
        self.write_scheduler_config()
        cupsd = find_tool("cupsd")
        self.output = open(os.path.join(self.root, "log", "cupsd_output"), "ab")
        self.process = subprocess.Popen(
            [cupsd, "-f", "-c", os.path.join(self.etc, "cupsd.conf"),
             "-s", os.path.join(self.etc, "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
            start_new_session=True, preexec_fn=end_with_parent)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                status = self.process.returncode
                self.stop()
                raise Failure(f"cupsd ended at once ({status})" + self.log_tail())
            result = run([find_tool("lpstat"), "-r"], env=self.client_env, check_status=False)
            if result.returncode == 0 and b"is running" in result.stdout:
                return
            time.sleep(0.2)
        raise Failure("cupsd did not answer within 20 seconds" + self.log_tail())

    def stop(self):
        if not self.process:
            return
        # The scheduler's session holds it and every filter and backend it started.
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=5)
        try:
            os.killpg(self.process.pid, signal.SIGKILL)  # anything of its session left behind
        except ProcessLookupError:
            pass
        self.output.close()
        self.process = None

    def log_tail(self, lines=40):
        try:
            with open(self.error_log, errors="replace") as f:
                return "\n--- error_log ---\n" + "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def log_of_job(self, job_id):
        with open(self.error_log, errors="replace") as f:
            return [line for line in f if f"[Job {job_id}]" in line]

    def client(self, command, **kwargs):
        return run(command, env=self.client_env, **kwargs)

    def print_file(self, queue, path, options=(), over_ipp=False, title=None, extra_files=()):
        command = [find_tool("lp")]
        if over_ipp:
            command += ["-h", f"127.0.0.1:{self.port}"]
        command += ["-d", queue]
        if title:
            command += ["-t", title]
        for option in options:
            command += ["-o", option]
        output = self.client(command + [path, *extra_files]).stdout.decode()
        # "request id is QUEUE-N (1 file(s))"
        check(f"request id is {queue}-" in output, f"lp said: {output!r}")
        return int(output.split(f"{queue}-", 1)[1].split()[0])

    def job_state(self, job_id):
        return self.job_attribute(job_id, "job-state")

    def job_attribute(self, job_id, name):
        test = os.path.join(self.root, "job-attribute.test")
        with open(test, "w") as f:
            f.write(f"""{{
  NAME "job attribute"
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job_id
  ATTR keyword requested-attributes {name}
  STATUS successful-ok
  DISPLAY {name}
}}
""")
        result = self.client([find_tool("ipptool"), "-c", "-d", f"job_id={job_id}",
                              f"ipp://127.0.0.1:{self.port}/", test])
        lines = result.stdout.decode().split()
        check(len(lines) >= 2 and lines[0] == name, f"ipptool said: {result.stdout!r}")
        return lines[1]

    def print_job_over_ipp(self, queue, path, job_name, document_format):
        """An IPP client's Print-Job, as ipptool sends it: the job's id."""
        test = os.path.join(self.root, "print-job.test")
        with open(test, "w") as f:
            f.write("""{
  NAME "print job"
  OPERATION Print-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  ATTR name job-name $job_name
  ATTR mimeMediaType document-format $document_format
  FILE $filename
  STATUS successful-ok
  DISPLAY job-id
}
""")
        result = self.client([find_tool("ipptool"), "-c", "-f", path, "-d", f"job_name={job_name}",
                              "-d", f"document_format={document_format}",
                              f"ipp://127.0.0.1:{self.port}/printers/{queue}", test])
        lines = result.stdout.decode().split()
        check(len(lines) >= 2 and lines[0] == "job-id", f"ipptool said: {result.stdout!r}")
        return int(lines[1])

    def wait_for_job(self, job_id, timeout=JOB_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            state = self.job_state(job_id)
            if state in ENDED_STATES:
                return state
            time.sleep(0.2)
        raise Failure(f"job {job_id} did not end within {timeout}s (state {state})" + self.log_tail())


class LpdPort(AcceptingPort):
    """The LPD port as inetd serves it: cups-lpd for each connection, its standard input and
    output the connection, as the scheduler's user, talking to this scheduler."""

    stop_timeout = JOB_TIMEOUT + 5

    def __init__(self, server, command):
        self.command = command
        self.env = dict(server.client_env)
        self.user = server.user if os.geteuid() == 0 else None
        super().__init__()

    def take(self, connection):
        with connection:
            try:
                subprocess.run(self.command, stdin=connection, stdout=connection,
                               stderr=subprocess.DEVNULL, env=self.env, user=self.user,
                               timeout=JOB_TIMEOUT, preexec_fn=end_with_parent)
            except subprocess.TimeoutExpired:
                pass


class PclprinterPort:
    """pclprinter listening as a LaserJet's raw port does, filing into `folder`."""

    def __init__(self, pclprinter, folder, env):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self.log = os.path.join(os.path.dirname(folder), "pclprinter.log")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [pclprinter, "--listen", f"127.0.0.1:{self.port}", "--into", folder],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log, env=env,
                preexec_fn=end_with_parent)
        deadline = time.monotonic() + COMMAND_TIMEOUT
        while time.monotonic() < deadline:
            check(self.process.poll() is None, f"pclprinter --listen ended: {self.said()}")
            if "listening on" in self.said():
                return
            time.sleep(0.1)
        raise Failure(f"pclprinter did not listen on port {self.port}: {self.said()}")

    def said(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class PdfFolder:
    """A folder that the laserkit-pdf backend files into, the scheduler's user its owner, its
    group inherited as the package's folder has it."""

    def __init__(self, path, user):
        self.path = path
        os.makedirs(path)
        if os.geteuid() == 0:
            import pwd
            entry = pwd.getpwnam(user)
            os.chown(path, entry.pw_uid, entry.pw_gid)
        os.chmod(path, 0o2750)
        self.seen = set()

    def new_files(self):
        """The files that have come since the last call, by name."""
        names = set(os.listdir(self.path)) - self.seen
        self.seen |= names
        return sorted(names)

    def file(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()


def pdf_pages(pdf):
    info = run([find_tool("pdfinfo"), "-"], input_bytes=pdf).stdout.decode(errors="replace")
    found = re.search(r"^Pages:\s+(\d+)", info, re.M)
    check(found, f"pdfinfo read no pages: {info!r}")
    return int(found.group(1))


def expect_same_pdf(filed, drawn, what):
    """The same sheets, drawn the same: the PDFs are one, but for when each was made."""
    check(filed.startswith(b"%PDF-"), f"{what}: no PDF was filed: {filed[:40]!r}")
    expect_same(PDF_CREATION_DATE.sub(b"", filed), PDF_CREATION_DATE.sub(b"", drawn), what)


def expect_same(received, expected, what):
    if received == expected:
        return
    at = next((i for i, (a, b) in enumerate(zip(received, expected)) if a != b),
              min(len(received), len(expected)))
    raise Failure(f"{what}: the printer received {len(received)} bytes, expected {len(expected)}; "
                  f"first difference at byte {at}: {received[at:at + 40]!r} instead of "
                  f"{expected[at:at + 40]!r}")


def page_log_sheets(server, queue, job_id):
    """How many sheets the page log counts for a job: its line "QUEUE USER JOB [DATE] total N"."""
    try:
        with open(server.page_log) as f:
            for line in f:
                fields = line.split()
                if len(fields) < 3 or fields[0] != queue or fields[2] != str(job_id):
                    continue
                counts = line.split("]", 1)[1].split()
                if counts[0] == "total":
                    return int(counts[1])
    except OSError:
        pass
    return None


def macpaint_with_transfer_header(bare):
    header = bytearray(128)
    name = b"Sunrise"
    header[1] = len(name)
    header[2:2 + len(name)] = name
    header[65:69] = b"PNTG"
    header[69:73] = b"MPNT"
    return bytes(header) + bare


def print_server_examples(readme):
    """The command lines of the sh blocks of the README's "A print server" section."""
    with open(readme) as f:
        text = f.read()
    section = text.split("\n## A print server\n", 1)[1].split("\n## ", 1)[0]
    lines = []
    for block in re.findall(r"^```sh\n(.*?)^```", section, re.S | re.M):
        for line in block.splitlines():
            if shlex.split(line, comments=True):
                lines.append(line.strip())
    return lines


def cups_lpd_command(readme):
    """cups-lpd as the README's systemd service starts it for each connection."""
    with open(readme) as f:
        section = f.read().split("\n## A print server\n", 1)[1].split("\n## ", 1)[0]
    found = re.search(r"^ExecStart=-?(\S*cups-lpd\b.*)$", section, re.M)
    check(found, "the README starts no cups-lpd")
    words = shlex.split(found.group(1))
    check(words[0] == CUPS_LPD, f"the README's cups-lpd is {words[0]}, not {CUPS_LPD}")
    return words


def page_log_format(readme):
    """The PageLogFormat that the README's "A print server" section gives Debian's cupsd.conf."""
    with open(readme) as f:
        section = f.read().split("\n## A print server\n", 1)[1].split("\n## ", 1)[0]
    found = re.search(r"s/\^PageLogFormat\$/PageLogFormat ([^/]+)/", section)
    check(found, "the README sets no PageLogFormat")
    return found.group(1)


def queue_setup_lines(examples, ppd_dir, device_of, driverless_ppd):
    """The README's lpadmin lines for this server: each queue's device is a listener here, and a
    PPD named as CUPS knows the installed ones (lsb/usr/... for /usr/share/ppd/...) is given as
    the installed file, which a private scheduler does not look for. A driverless printer
    (ipp://, -m everywhere) is a listener too, with a PPD of a printer that takes PDF, since CUPS
    would ask the printer itself for what it takes."""
    commands = []
    for line in examples:
        words = shlex.split(line, comments=True)
        if words[:2] != ["sudo", "lpadmin"]:
            continue
        words = words[1:]
        queue = words[words.index("-p") + 1]
        if "-v" in words:
            at = words.index("-v") + 1
            check(words[at].startswith(("socket://", "ipp://", "ipps://", "laserkit-pdf:/")),
                  f"the README's device is no socket and no IPP printer: {line}")
            words[at] = device_of(queue)
        if "-m" in words and words[words.index("-m") + 1] == "everywhere":
            at = words.index("-m")
            words[at:at + 2] = ["-P", driverless_ppd]
        elif "-m" in words:
            at = words.index("-m")
            model = words[at + 1]
            check(model.startswith("lsb/usr/"), f"the README's model is not under lsb/usr/: {line}")
            system_path = "/usr/share/ppd/" + model[len("lsb/usr/"):]
            check(os.path.dirname(system_path) == os.path.normpath(ppd_dir),
                  f"the README's {model} is not where the PPDs are installed ({ppd_dir})")
            words[at:at + 2] = ["-P", os.path.basename(system_path)]
        commands.append((queue, words))
    return commands


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--twoup", required=True)
    parser.add_argument("--zov", required=True)
    parser.add_argument("--marker-filter", required=True)
    parser.add_argument("--filter-dir", required=True)
    parser.add_argument("--mime-dir", required=True)
    parser.add_argument("--ppd-dir", required=True)
    parser.add_argument("--backend-dir", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()

    missing = [tool for tool in TOOLS if not find_tool(tool)]
    missing += [path for path in (SYSTEM_SERVER_BIN + "/daemon/cups-exec", CUPS_LPD)
                if not os.path.isfile(path)]
    if missing or not socket_backend():
        print(f"SKIP: CUPS is not installed here (missing: {' '.join(missing) or 'socket backend'}; "
              "scripts/install-deps.sh --test installs it)")
        return SKIP
    as_root = os.geteuid() == 0

    top = tempfile.mkdtemp(prefix="laserkit-cups-")
    os.chmod(top, 0o755)  # the filters run as the scheduler's user, who must reach them
    server = None
    listeners = {}
    lpd_port = None
    pclprinter_port = None
    try:
        # Install as a package would, into a root of our own.
        destdir = os.path.join(top, "install")
        run([args.cmake, "--install", args.build], env=dict(os.environ, DESTDIR=destdir))
        installed = lambda path, *rest: os.path.join(destdir + path, *rest)
        filters = [installed(args.filter_dir, name)
                   for name in ("laserkit-twoup", "laserkit-markers", "laserkit-zov",
                                "laserkit-pclrender")]
        # The installed pclrender, for the PDF filter: the install's bin folder is under the
        # private root, so the scheduler is told where.
        pclrender = next((os.path.join(folder, "pclrender") for folder, _, names in os.walk(destdir)
                          if "pclrender" in names and folder.endswith("/bin")), None)
        check(pclrender, "cmake --install did not install pclrender")
        pclprinter = os.path.join(os.path.dirname(pclrender), "pclprinter")
        check(os.path.isfile(pclprinter), "cmake --install did not install pclprinter")
        backend = installed(args.backend_dir, "laserkit-pdf")
        check(os.path.isfile(backend), f"cmake --install did not install {backend}")
        check(os.stat(backend).st_mode & 0o777 == 0o755,
              f"{backend} is not 0755: the scheduler would run it as root")
        mime_files = [installed(args.mime_dir, name) for name in ("laserkit.types", "laserkit.convs")]
        ppd = lambda name: installed(args.ppd_dir, name)
        for path in filters + mime_files + [ppd("laserkit-twoup.ppd")]:
            check(os.path.isfile(path), f"cmake --install did not install {path}")

        # The page log as the README sets it up: a cupsd without PageLogFormat keeps none.
        server = PrintServer(os.path.join(top, "server"), filters, [backend], mime_files, as_root,
                             pclrender, pclprinter, page_log_format(args.readme))
        server.start()
        pdf_folder = PdfFolder(os.path.join(top, "filed"), server.user)
        for queue in ("listing", "markers", "pictures"):
            listeners[queue] = Listener()
        listeners["hangup"] = Listener(hangs_up=True)
        # The three queues as the README sets them up, each printing to its own listener.
        examples = print_server_examples(args.readme)
        listeners["office"] = Listener()
        pdf_printer_ppd = os.path.join(top, "pdf-printer.ppd")
        with open(pdf_printer_ppd, "w") as f:
            f.write(PDF_PRINTER_PPD)
        setup = queue_setup_lines(
            examples, args.ppd_dir,
            lambda queue: f"laserkit-pdf:{pdf_folder.path}" if queue == "pdf" else
            f"socket://127.0.0.1:{listeners[queue].port}/?snmp=false",
            pdf_printer_ppd)
        check(sorted({queue for queue, _ in setup}) ==
              ["listing", "markers", "office", "pdf", "pictures"],
              f"the README sets up queues {sorted({queue for queue, _ in setup})}")
        for queue, words in setup:
            if "-P" in words and queue != "office":
                at = words.index("-P") + 1
                words[at] = ppd(words[at])
            server.client([find_tool("lpadmin")] + words[1:])
            if queue == "listing":
                # The README's listing queue once more, on a printer that hangs up (no SNMP: the
                # listener is no printer to ask for its page counter).
                hangup = list(words)
                hangup[hangup.index("-p") + 1] = "hangup"
                hangup[hangup.index("-v") + 1] = \
                    f"socket://127.0.0.1:{listeners['hangup'].port}/?snmp=false"
                server.client([find_tool("lpadmin")] + hangup[1:])

        work = os.path.join(top, "work")
        os.makedirs(work)
        failures = []

        def case(name, body):
            try:
                body()
                print(f"ok   {name}")
            except Failure as failure:
                failures.append(name)
                print(f"FAIL {name}: {failure}")

        # Listings: the job's title is the header's name; with the full path as title the
        # sheets are twoup's own for that file.
        listing = os.path.join(work, "prog.c")
        with open(os.path.join(args.samples, "twoup", "long-listing.txt"), "rb") as f:
            listing_text = f.read()
        with open(listing, "wb") as f:
            f.write(listing_text)

        def twoup_of(path, *options):
            """twoup's printer bytes for `path`, with the listing queue's paper unless `options`
            name one."""
            if not any(option.startswith("--paper=") for option in options):
                options += (QUEUE_PAPER,)
            printer_file = os.path.join(work, "twoup.pcl")
            if os.path.exists(printer_file):
                os.remove(printer_file)  # twoup adds to a file that LPT1 names
            run([args.twoup, *options, path], cwd=work,
                env=dict(os.environ, LPT1=printer_file, SOURCE_DATE_EPOCH=EPOCH))
            with open(printer_file, "rb") as f:
                return f.read()

        twoup_bytes = twoup_of(listing)
        sheets = twoup_bytes.count(b"\f")

        def listing_through_the_socket():
            job = server.print_file("listing", listing, title=listing)
            expect_same(listeners["listing"].next_job(), twoup_bytes, "listing")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")
            check(page_log_sheets(server, "listing", job) == sheets,
                  f"the page log counts {page_log_sheets(server, 'listing', job)} sheets, "
                  f"not {sheets}")

        def listing_copies_from_a_second_client():
            job = server.print_file("listing", listing, title=listing, over_ipp=True,
                                    options=["copies=2"])
            expect_same(listeners["listing"].next_job(), twoup_bytes * 2, "two copies")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")
            check(page_log_sheets(server, "listing", job) == 2 * sheets,
                  f"the page log counts {page_log_sheets(server, 'listing', job)} sheets for two "
                  f"copies, not {2 * sheets}")

        def listing_the_printer_will_not_take():
            long_listing = os.path.join(work, "long.txt")
            # More than the largest send buffer of a TCP socket here (4 MB), so that the job can
            # never all wait there while the printer is slow to hang up.
            copies_of_text = 400
            with open(long_listing, "wb") as f:
                f.write(listing_text * copies_of_text)
            job = server.print_file("hangup", long_listing)
            state = server.wait_for_job(job)
            check(state != "completed", "a job that the printer did not take ended completed")
            check(any(line.startswith("E ") for line in server.log_of_job(job)),
                  "no error logged for the job" + server.log_tail())
            check(page_log_sheets(server, "hangup", job) != sheets * copies_of_text,
                  "the page log counts every sheet of a job that the printer did not take")
            # Set up as the README says, the queue goes on with its next job.
            printer_state = server.client([find_tool("lpstat"), "-p", "hangup"]).stdout.decode()
            check("disabled" not in printer_state,
                  f"a job that the printer did not take stopped the queue: {printer_state!r}")

        # Marked-up text: what the marker filter gives for the file, from a fresh state.
        letter = os.path.join(args.samples, "zenko", "marked-up-letter.txt")
        with open(letter, "rb") as f:
            letter_text = f.read()

        def filtered(options, text):
            return run([args.marker_filter, "1", "user", "letter", "1", options],
                       input_bytes=text).stdout

        def marked_text_through_the_socket():
            job = server.print_file("markers", letter)
            expected = filtered("", letter_text)
            check(b"\r\n" in expected and b"|B|" not in expected, "the filter left the markers")
            expect_same(listeners["markers"].next_job(), expected, "marked-up text")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        def marked_file_by_name_from_a_second_client():
            named = os.path.join(work, "letter.mrk")
            shutil.copy(letter, named)
            job = server.print_file("markers", named, over_ipp=True, options=["LineEnds=Unchanged"])
            expect_same(listeners["markers"].next_job(), filtered("LineEnds=Unchanged", letter_text),
                        "marked-up text as sent")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")
            check(any("text/x-laserkit-marked" in line for line in server.log_of_job(job)),
                  "the scheduler did not take letter.mrk for marked-up text")

        def marked_text_ends_what_it_holds_between_resets():
            path = os.path.join(work, "held.txt")
            with open(path, "wb") as f:
                f.write(b"a | b |")
            job = server.print_file("markers", path)
            expect_same(listeners["markers"].next_job(), b"\x1bEa | b |\x1bE",
                        "marked-up text that ends inside a marker")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        def listing_text_cannot_command_the_printer():
            path = os.path.join(work, "commands.txt")
            with open(path, "wb") as f:
                f.write(b"copies \x1b&l50X\n\x1b%-12345X@PJL SET PASSWORD=0\n")
            job = server.print_file("listing", path)
            received = listeners["listing"].next_job()
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")
            check(b"\x1b&l50X" not in received and b"\x1b%-12345X" not in received,
                  "the text's printer commands reached the printer")
            check(b"copies ^[&l50X" in received and b"^[%-12345X@PJL" in received,
                  "the text's control characters are not shown as ^[")
            check(page_log_sheets(server, "listing", job) == 1,
                  f"the page log counts {page_log_sheets(server, 'listing', job)} sheets, not 1")

        # The job's options are twoup's: the printer gets twoup's bytes for the same options, and
        # the page log counts sheets of paper (two sides each with duplex) for every copy.
        listing_options = [
            (["page-ranges=2-3"], ["--pages=2-3"], 1),
            (["page-ranges=1,4-"], ["--pages=1,4-"], 1),
            (["sides=two-sided-long-edge"], ["--duplex=long"], 1),
            (["sides=two-sided-short-edge"], ["--duplex=short"], 1),
            (["Duplex=DuplexNoTumble"], ["--duplex"], 1),
            (["media=A4"], ["--paper=a4"], 1),
            (["media=iso_a4_210x297mm"], ["--paper=a4"], 1),
            (["media=Legal"], ["--paper=legal"], 1),
            (["PageSize=A4"], ["--paper=a4"], 1),
            (["page-ranges=1-3", "sides=two-sided-long-edge", "media=Legal"],
             ["--pages=1-3", "--duplex=long", "--paper=legal"], 2),
            (["tab-size=8"], ["--tab-size=8"], 1),
            (["line-numbers"], ["--line-numbers"], 1),
            (["encoding=pc-8"], ["--encoding=pc-8"], 1),
            (["TabSize=2", "LineNumbers=True", "Encoding=latin-1"],
             ["--tab-size=2", "--line-numbers", "--encoding=latin-1"], 1),
        ]

        def listing_options_are_twoups():
            for options, twoup_options, copies in listing_options:
                expected = twoup_of(listing, *twoup_options)
                sides = expected.count(b"\f")
                per_sheet = 2 if any(o.startswith("--duplex") for o in twoup_options) else 1
                job = server.print_file("listing", listing, title=listing,
                                        options=options + [f"copies={copies}"])
                expect_same(listeners["listing"].next_job(), expected * copies, " ".join(options))
                check(server.wait_for_job(job) == "completed", f"{options}: job {job} did not complete")
                paper = copies * -(-sides // per_sheet)
                check(page_log_sheets(server, "listing", job) == paper,
                      f"{options}: the page log counts {page_log_sheets(server, 'listing', job)} "
                      f"sheets, not {paper}")

        def each_document_is_headed_with_its_own_name():
            names = []
            for name, text in (("first.txt", b"the first file\n"), ("second.txt", listing_text)):
                path = os.path.join(work, name)
                with open(path, "wb") as f:
                    f.write(text)
                names.append(path)
            job = server.print_file("listing", names[0], extra_files=names[1:])
            expected = b"".join(twoup_of(path, "--title=" + os.path.basename(path)) for path in names)
            expect_same(listeners["listing"].next_job(), expected, "a job of two files")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")
            sheets_of_both = expected.count(b"\f")
            check(page_log_sheets(server, "listing", job) == sheets_of_both,
                  f"the page log counts {page_log_sheets(server, 'listing', job)} sheets, "
                  f"not {sheets_of_both}")

        def listing_of_latin_1_text_with_its_own_tabs_and_line_numbers():
            path = os.path.join(work, "latin.txt")
            with open(path, "wb") as f:
                f.write(b"caf\xe9\tcr\xe8me\n\tbr\xfbl\xe9e\tsucre\n" * 40)
            options = ["tab-size=8", "line-numbers", "encoding=latin-1"]
            expected = twoup_of(path, "--tab-size=8", "--line-numbers", "--encoding=latin-1")
            check(expected != twoup_of(path), "twoup's options change nothing of this text")
            job = server.print_file("listing", path, title=path, options=options)
            expect_same(listeners["listing"].next_job(), expected, " ".join(options))
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        def listing_names_the_options_it_does_not_honour():
            job = server.print_file("listing", listing, title=listing,
                                    options=["number-up=2", "cpi=12"])
            expect_same(listeners["listing"].next_job(), twoup_bytes, "number-up=2 cpi=12")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")
            log = server.log_of_job(job)
            for said in ("does not honour number-up=2; it prints two pages a sheet as always",
                         "does not honour cpi=12;"):
                check(any(line.startswith("W ") and said in line for line in log),
                      f"no WARNING: saying {said!r} in the log" + server.log_tail())
            # The number-up=1 that the scheduler gives every job asks for nothing.
            plain = server.print_file("listing", listing, title=listing)
            listeners["listing"].next_job()
            check(server.wait_for_job(plain) == "completed", f"job {plain} did not complete")
            check(not any("does not honour" in line for line in server.log_of_job(plain)),
                  "a plain job's log names an option not honoured")

        def listing_choices_the_printer_cannot_print_are_refused():
            for option, reason in (("media=Tabloid", "media=Tabloid: the printer has"),
                                   ("sides=two-sided", "sides=two-sided: one-sided"),
                                   ("tab-size=0", "tab-size=0: a number of columns from 1 to 80"),
                                   ("encoding=ebcdic", "encoding=ebcdic: auto, utf-8")):
                job = server.print_file("listing", listing, options=[option])
                state = server.wait_for_job(job)
                check(state == "processing-stopped", f"{option}: the job ended {state}, not stopped")
                errors = [line for line in server.log_of_job(job)
                          if line.startswith("E ") and reason in line]
                check(errors, f"{option}: no ERROR: saying {reason!r} in the log" + server.log_tail())
                time.sleep(0.5)
                check(listeners["listing"].nothing_received(),
                      f"{option}: the printer got bytes of a refused job")
            # The queue goes on with the next job.
            printer_state = server.client([find_tool("lpstat"), "-p", "listing"]).stdout.decode()
            check("disabled" not in printer_state, f"a refused job stopped the queue: {printer_state!r}")
            job = server.print_file("listing", listing, title=listing)
            expect_same(listeners["listing"].next_job(), twoup_bytes, "the job after the refused ones")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        # Pictures: zov's job, with the queue's resolution and the job's own options.
        picture = os.path.join(args.samples, "zov", "sunrise.mac")

        def zov(source, *options):
            out = os.path.join(work, "zov.pcl")
            run([args.zov, source, out, *options], cwd=work)
            with open(out, "rb") as f:
                return f.read()

        def picture_with_queue_and_job_options():
            job = server.print_file("pictures", picture, options=["Negative=True", "PictureTitle"])
            expect_same(listeners["pictures"].next_job(), zov(picture, "-p", "150", "-n", "-t"),
                        "picture")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        def picture_known_by_its_header_from_a_second_client():
            with open(picture, "rb") as f:
                headed = macpaint_with_transfer_header(f.read())
            path = os.path.join(work, "transfer.bin")
            with open(path, "wb") as f:
                f.write(headed)
            job = server.print_file("pictures", path, over_ipp=True, options=["copies=3"])
            expect_same(listeners["pictures"].next_job(), zov(path, "-p", "150", "-c", "3"),
                        "picture behind a transfer header")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        def bare_picture_known_by_its_content():
            path = os.path.join(work, "sunrise.bin")
            shutil.copy(picture, path)
            job = server.print_file("pictures", path)
            expect_same(listeners["pictures"].next_job(), zov(path, "-p", "150"),
                        "a bare picture under a name that CUPS does not know")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        def refused_picture(name, bytes_, options, reason):
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(bytes_)
            job = server.print_file("pictures", path, options=options)
            state = server.wait_for_job(job)
            check(state == "processing-stopped", f"the job of {name} ended {state}, not stopped")
            errors = [line for line in server.log_of_job(job)
                      if line.startswith("E ") and reason in line]
            check(errors, f"no ERROR: message saying {reason!r} in the log" + server.log_tail())
            # The printer may be reached, but gets nothing of the job.
            time.sleep(0.5)
            check(listeners["pictures"].nothing_received(), "the printer got bytes of a failed job")

        def picture_cut_short_fails():
            with open(picture, "rb") as f:
                whole = f.read()
            refused_picture("cut.mac", whole[:len(whole) // 2], [], "is cut short")

        def picture_off_the_sheet_fails():
            with open(picture, "rb") as f:
                whole = f.read()
            refused_picture("far.mac", whole, ["OffsetX=9"], "off the printable area")

        def damaged_picture_fails():
            path = os.path.join(work, "damaged.mac")
            with open(path, "wb") as f:
                f.write(b"this is no picture at all\n" * 100)
            job = server.print_file("pictures", path)
            state = server.wait_for_job(job)
            check(state == "processing-stopped", f"the damaged picture's job ended {state}, not stopped")
            errors = [line for line in server.log_of_job(job)
                      if line.startswith("E ") and "determine file type" in line]
            check(errors, "no ERROR: message about the picture in the log" + server.log_tail())
            # The printer may be reached, but gets nothing of the job.
            time.sleep(0.5)
            check(listeners["pictures"].nothing_received(), "the printer got bytes of a failed job")

        # PCL on a printer that takes PDF: the job as the package's commands send it, through lp
        # on standard input with the document format named.
        pcl_text = b"Quarterly report\nfirst line of the listing\n\tindented 42\nlast line\n"

        def pcl_job_of_a_listing():
            text_file = os.path.join(work, "report.txt")
            with open(text_file, "wb") as f:
                f.write(pcl_text)
            pcl_file = os.path.join(work, "report.pcl")
            if os.path.exists(pcl_file):
                os.remove(pcl_file)  # twoup adds to a file that LPT1 names
            run([args.twoup, text_file], cwd=work,
                env=dict(os.environ, LPT1=pcl_file, SOURCE_DATE_EPOCH=EPOCH))
            with open(pcl_file, "rb") as f:
                return f.read()

        def pcl_job_arrives_at_a_pdf_printer_as_pdf():
            pcl = pcl_job_of_a_listing()
            result = server.client([find_tool("lp"), "-d", "office",
                                    "-o", "document-format=application/vnd.hp-pcl"],
                                   input_bytes=pcl)
            output = result.stdout.decode()
            check("request id is office-" in output, f"lp said: {output!r}")
            job = int(output.split("office-", 1)[1].split()[0])
            received = listeners["office"].next_job()
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete"
                  + server.log_tail())
            check(received.startswith(b"%PDF-") and received.rstrip().endswith(b"%%EOF"),
                  f"the printer received no PDF: {received[:40]!r}")
            check(any("laserkit-pclrender" in line for line in server.log_of_job(job)),
                  "the scheduler did not run laserkit-pclrender")
            pdftotext = find_tool("pdftotext")
            if not pdftotext:
                print("     (no pdftotext here: the PDF's text is not read)")
                return
            text_of_pdf = " ".join(run([pdftotext, "-", "-"], input_bytes=received)
                                   .stdout.decode(errors="replace").split())
            # The header's name, shortened at its left as twoup shows a long one, and the lines.
            for line in pcl_text.decode().splitlines() + ["report.txt 06/15/1987"]:
                check(" ".join(line.split()) in text_of_pdf,
                      f"the PDF's text lacks {line!r}: {text_of_pdf[:300]!r}")

        def listing_queue_on_a_pdf_printer():
            # The listing queue's device is the PDF printer's queue: its PCL goes on there.
            if not server.has_ipp_backend:
                print("     (no ipp backend to read here: not tried)")
                return
            server.client([find_tool("lpadmin"), "-p", "listing-on-office", "-E", "-v",
                           f"ipp://127.0.0.1:{server.port}/printers/office",
                           "-P", ppd("laserkit-twoup.ppd")])
            text_file = os.path.join(work, "report.txt")
            with open(text_file, "wb") as f:
                f.write(pcl_text)
            job = server.print_file("listing-on-office", text_file, title="report.txt")
            received = listeners["office"].next_job()
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete"
                  + server.log_tail())
            check(received.startswith(b"%PDF-"), f"the printer received no PDF: {received[:40]!r}")
            pdftotext = find_tool("pdftotext")
            if pdftotext:
                text_of_pdf = " ".join(run([pdftotext, "-", "-"], input_bytes=received)
                                       .stdout.decode(errors="replace").split())
                for line in pcl_text.decode().splitlines() + ["File: report.txt"]:
                    check(" ".join(line.split()) in text_of_pdf,
                          f"the PDF's text lacks {line!r}: {text_of_pdf[:300]!r}")

        def pcl_job_on_a_pcl_queue_is_sent_as_it_is():
            pcl = pcl_job_of_a_listing()
            result = server.client([find_tool("lp"), "-d", "listing",
                                    "-o", "document-format=application/vnd.hp-pcl"],
                                   input_bytes=pcl)
            output = result.stdout.decode()
            check("request id is listing-" in output, f"lp said: {output!r}")
            job = int(output.split("listing-", 1)[1].split()[0])
            expect_same(listeners["listing"].next_job(), pcl, "a PCL job on the listing queue")
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")

        # The PDF folder: each job filed as pclrender draws its bytes, under the job's name.
        def drawn_by_pclrender(pcl, *options):
            path = os.path.join(work, "drawn.pcl")
            with open(path, "wb") as f:
                f.write(pcl)
            out = os.path.join(work, "drawn.pdf")
            run([pclrender, path, "-o", out, *options], env=dict(os.environ, SOURCE_DATE_EPOCH=EPOCH))
            with open(out, "rb") as f:
                return f.read()

        def filed_pdf(job, name_part, expected_state="completed"):
            """The one PDF that the job filed, its name holding `name_part`, and its sheets
            counted in the page log and the job's impressions."""
            state = server.wait_for_job(job)
            check(state == expected_state, f"job {job} ended {state}" + server.log_tail())
            names = pdf_folder.new_files()
            check(len(names) == 1 and names[0].endswith(".pdf") and name_part in names[0],
                  f"job {job} filed {names}, not one PDF named after {name_part!r}")
            mode = os.stat(os.path.join(pdf_folder.path, names[0])).st_mode & 0o7777
            check(mode == 0o640, f"{names[0]} has mode {mode:o}, not 640")
            pdf = pdf_folder.file(names[0])
            pages = pdf_pages(pdf)
            check(page_log_sheets(server, "pdf", job) == pages,
                  f"the page log counts {page_log_sheets(server, 'pdf', job)} sheets, not {pages}")
            impressions = server.job_attribute(job, "job-impressions-completed")
            check(impressions == str(pages),
                  f"job-impressions-completed is {impressions}, not {pages}")
            check(any(line.startswith(("I ", "D ")) and "filed " in line and names[0] in line
                      for line in server.log_of_job(job)), "the job's log does not say where it went")
            return pdf

        def pcl_job_through_lp_is_filed_as_pclrender_draws_it():
            pcl = pcl_job_of_a_listing()
            result = server.client([find_tool("lp"), "-d", "pdf", "-t", "Quarterly report",
                                    "-o", "document-format=application/vnd.hp-pcl"],
                                   input_bytes=pcl)
            job = int(result.stdout.decode().split("pdf-", 1)[1].split()[0])
            expect_same_pdf(filed_pdf(job, "Quarterly_report"), drawn_by_pclrender(pcl),
                            "a PCL job through lp")

        def pcl_job_copies_are_filed_as_the_laserjet_prints_them():
            pcl = pcl_job_of_a_listing()
            path = os.path.join(work, "copies.pcl")
            with open(path, "wb") as f:
                f.write(pcl)
            job = server.print_file("pdf", path, title="two copies",
                                    options=["document-format=application/vnd.hp-pcl", "copies=2"])
            expect_same_pdf(filed_pdf(job, "two_copies"), drawn_by_pclrender(pcl * 2),
                            "two copies of a PCL job")

        def ipp_print_job_is_filed_under_its_job_name():
            pcl = pcl_job_of_a_listing()
            path = os.path.join(work, "figures.pcl")
            with open(path, "wb") as f:
                f.write(pcl)
            job = server.print_job_over_ipp("pdf", path, "Monthly figures",
                                            "application/vnd.hp-pcl")
            expect_same_pdf(filed_pdf(job, "Monthly_figures"), drawn_by_pclrender(pcl),
                            "ipptool's Print-Job")

        def newest_job(queue):
            listed = server.client([find_tool("lpstat"), "-W", "all", "-o", queue]).stdout.decode()
            return max((int(line.split()[0].rsplit("-", 1)[1]) for line in listed.splitlines()
                        if line.startswith(f"{queue}-")), default=0)

        def lpd_client_through_cups_lpd_is_filed_under_its_job_name():
            nonlocal lpd_port
            lpd_port = LpdPort(server, cups_lpd_command(args.readme))
            pcl = pcl_job_of_a_listing()
            path = os.path.join(work, "stock.pcl")
            with open(path, "wb") as f:
                f.write(pcl)
            lines = [line for line in examples if line.startswith("rlpr ")]
            check(lines, "the README has no rlpr line")
            for line in lines:
                words = shlex.split(line.replace("-H SERVER", f"-H 127.0.0.1 --port={lpd_port.port}"),
                                    comments=True)
                words[-1] = path
                before = newest_job("pdf")
                run([find_tool("rlpr")] + words[1:], cwd=work)
                deadline = time.monotonic() + JOB_TIMEOUT
                while newest_job("pdf") == before and time.monotonic() < deadline:
                    time.sleep(0.2)
                job = newest_job("pdf") if newest_job("pdf") != before else None
                check(job, f"{line}: no job came through cups-lpd" + server.log_tail())
                name = words[words.index("-J") + 1] if "-J" in words else None
                check(name, f"{line}: names no job (-J)")
                expect_same_pdf(filed_pdf(job, name.replace(" ", "_")), drawn_by_pclrender(pcl),
                                line)

        def listing_in_the_pdf_folder_is_the_listing_queues_sheets():
            job = server.print_file("pdf", listing, title=listing)
            expect_same_pdf(filed_pdf(job, "prog.c"), drawn_by_pclrender(twoup_bytes),
                            "a listing filed as PDF")

        def socket_queue_to_pclprinter_files_the_same_pdf():
            nonlocal pclprinter_port
            other = PdfFolder(os.path.join(top, "laserjet"), server.user)
            pclprinter_port = PclprinterPort(pclprinter, other.path,
                                             dict(os.environ, SOURCE_DATE_EPOCH=EPOCH,
                                                  LASERKIT_PCLRENDER=pclrender))
            server.client([find_tool("lpadmin"), "-p", "laserjet", "-E", "-v",
                           f"socket://127.0.0.1:{pclprinter_port.port}/?snmp=false",
                           "-P", ppd("laserkit-twoup.ppd")])
            job = server.print_file("laserjet", listing, title=listing)
            check(server.wait_for_job(job) == "completed", f"job {job} did not complete")
            deadline = time.monotonic() + JOB_TIMEOUT
            names = []
            while not names and time.monotonic() < deadline:
                names = [name for name in other.new_files() if name.endswith(".pdf")]
                time.sleep(0.1)
            check(len(names) == 1, f"pclprinter's port filed {names}")
            expect_same_pdf(other.file(names[0]), drawn_by_pclrender(twoup_bytes),
                            "the listing through pclprinter's port")
            expect_same_pdf(other.file(names[0]), pdf_folder.file(
                next(name for name in sorted(pdf_folder.seen) if "prog.c" in name)),
                "the listing through the PDF folder queue and through pclprinter's port")

        def pdf_folder_that_is_not_there_stops_the_queue():
            missing = os.path.join(top, "no-such-folder")
            server.client([find_tool("lpadmin"), "-p", "pdf-nowhere", "-E", "-v",
                           f"laserkit-pdf:{missing}", "-P", ppd("laserkit-pdf.ppd"),
                           "-o", "printer-error-policy=abort-job"])
            job = server.print_file("pdf-nowhere", listing)
            deadline = time.monotonic() + JOB_TIMEOUT
            while time.monotonic() < deadline:
                printer_state = server.client([find_tool("lpstat"), "-p", "pdf-nowhere"]).stdout.decode()
                if "disabled" in printer_state:
                    break
                time.sleep(0.2)
            check("disabled" in printer_state, f"the queue did not stop: {printer_state!r}")
            check(f"{missing}: it does not exist" in printer_state,
                  f"lpstat does not say why: {printer_state!r}")
            state = server.job_state(job)
            check(state == "pending", f"the job is {state}, not pending for the administrator")
            check(any(line.startswith("E ") and f"the PDF folder {missing}: it does not exist" in line
                      for line in server.log_of_job(job)), "no ERROR: in the log" + server.log_tail())
            server.client([find_tool("cancel"), "-a", "pdf-nowhere"])

        def pdf_folder_keeps_a_job_that_cannot_be_drawn():
            path = os.path.join(work, "blank.pcl")
            blank = b"\x1bE\x1bE"  # resets alone: the LaserJet prints no sheet of it
            with open(path, "wb") as f:
                f.write(blank)
            job = server.print_file("pdf", path, title="blank page",
                                    options=["document-format=application/vnd.hp-pcl"])
            state = server.wait_for_job(job)
            check(state == "canceled", f"the job ended {state}, not canceled")
            names = pdf_folder.new_files()
            kept = [name for name in names if name.endswith(".pcl")]
            check(len(kept) == 1 and not any(name.endswith(".pdf") for name in names),
                  f"the job left {names}")
            check(pdf_folder.file(kept[0]) == blank, "the kept bytes are not the job's")
            check(any(line.startswith("E ") and "could not be drawn as a PDF" in line and kept[0] in line
                      for line in server.log_of_job(job)), "no ERROR: in the log" + server.log_tail())

        # The README's client lines as written, the server's name theirs.
        def readme_client_examples():
            client_lines = [line for line in examples if line.startswith("lp ")]
            check(len(client_lines) >= 3, f"the README has {len(client_lines)} lp lines")
            files = os.path.join(work, "readme")
            os.makedirs(files)
            with open(os.path.join(files, "prog.c"), "wb") as f:
                f.write(listing_text)
            with open(os.path.join(files, "notes.txt"), "wb") as f:
                f.write(b"Release notes\n\tfixed: the header's date\n")
            shutil.copy(letter, os.path.join(files, "letter.txt"))
            with open(os.path.join(files, "dos-letter.txt"), "wb") as f:
                f.write(letter_text.replace(b"\n", b"\r\n"))
            shutil.copy(picture, os.path.join(files, "sunrise.mac"))
            run([args.twoup, "prog.c"], cwd=files,
                env=dict(os.environ, LPT1=os.path.join(files, "listing.pcl"), SOURCE_DATE_EPOCH=EPOCH))
            for line in client_lines:
                words = shlex.split(line.replace("SERVER", f"127.0.0.1:{server.port}"), comments=True)
                queue = words[words.index("-d") + 1]
                result = run([find_tool("lp")] + words[1:], env=server.client_env, cwd=files)
                output = result.stdout.decode()
                check(f"request id is {queue}-" in output, f"{line}: lp said {output!r}")
                job = int(output.split(f"{queue}-", 1)[1].split()[0])
                if queue == "pdf":
                    check(server.wait_for_job(job) == "completed", f"{line}: job {job} did not complete")
                    check(any(name.endswith(".pdf") for name in pdf_folder.new_files()),
                          f"{line}: no PDF filed")
                    continue
                received = listeners[queue].next_job()
                check(server.wait_for_job(job) == "completed", f"{line}: job {job} did not complete")
                check(received, f"{line}: the printer received nothing")
                if words[1:] == ["-h", f"127.0.0.1:{server.port}", "-d", "listing", "prog.c"]:
                    out = os.path.join(files, "prog.pcl")
                    run([args.twoup, QUEUE_PAPER, "prog.c"], cwd=files,
                        env=dict(os.environ, LPT1=out, SOURCE_DATE_EPOCH=EPOCH))
                    # twoup names the file by its full path, the queue by the job's title:
                    # headers aside, the same sheets.
                    check(b"File: prog.c " in received, f"{line}: prog.c is not the headers' name")
                    name = re.compile(rb"File: [^\r]*")
                    with open(out, "rb") as f:
                        expect_same(name.sub(b"File: ", received), name.sub(b"File: ", f.read()), line)
            # The package's commands printing through lp, as LPT1 sends them: PCL, named so.
            command_lines = [line for line in examples if line.startswith("LPT1='|lp ")]
            check(command_lines, "the README has no command printing through lp")
            for line in command_lines:
                words = shlex.split(line.replace("SERVER", f"127.0.0.1:{server.port}"), comments=True)
                queue = words[0].split()[words[0].split().index("-d") + 1]
                env = dict(server.client_env, SOURCE_DATE_EPOCH=EPOCH,
                           PATH=os.path.dirname(args.twoup) + ":" + os.environ.get("PATH", ""))
                run(["/bin/sh", "-c", line.replace("SERVER", f"127.0.0.1:{server.port}")],
                    env=env, cwd=files)
                received = listeners[queue].next_job()
                check(received.startswith(b"%PDF-"), f"{line}: the printer received no PDF: "
                      f"{received[:40]!r}")

        case("the README's queues print its client examples", readme_client_examples)
        case("a listing through the scheduler's socket is twoup's", listing_through_the_socket)
        case("two copies of a listing from a second client over IPP", listing_copies_from_a_second_client)
        case("a listing the printer will not take does not end completed",
             listing_the_printer_will_not_take)
        case("marked-up text is the filter's", marked_text_through_the_socket)
        case("a .mrk file over IPP, line ends as sent", marked_file_by_name_from_a_second_client)
        case("a picture with the queue's and the job's options is zov's", picture_with_queue_and_job_options)
        case("a picture known by its header, three copies, over IPP",
             picture_known_by_its_header_from_a_second_client)
        case("marked-up text ends what the filter holds, between resets",
             marked_text_ends_what_it_holds_between_resets)
        case("a listing's printer commands print as text", listing_text_cannot_command_the_printer)
        case("each listing option through lp gives twoup's bytes with that option",
             listing_options_are_twoups)
        case("each document of a job is headed with its own name",
             each_document_is_headed_with_its_own_name)
        case("a bare picture named sunrise.bin is known by its content",
             bare_picture_known_by_its_content)
        case("a PCL job arrives at a PDF printer as a PDF of the listing",
             pcl_job_arrives_at_a_pdf_printer_as_pdf)
        case("a PCL job on a PCL queue is sent as it is", pcl_job_on_a_pcl_queue_is_sent_as_it_is)
        case("the listing queue on a PDF printer's queue prints the listing as PDF",
             listing_queue_on_a_pdf_printer)
        case("a damaged picture ends as a stopped job, unprinted", damaged_picture_fails)
        case("a picture cut short ends as a stopped job, unprinted", picture_cut_short_fails)
        case("a picture off the sheet ends as a stopped job, unprinted", picture_off_the_sheet_fails)
        case("a listing choice the printer cannot print ends as a stopped job, unprinted",
             listing_choices_the_printer_cannot_print_are_refused)
        case("lp -o tab-size=8 -o line-numbers -o encoding=latin-1 gives twoup's listing so",
             listing_of_latin_1_text_with_its_own_tabs_and_line_numbers)
        case("an option the listing queue does not honour is named in the job's log",
             listing_names_the_options_it_does_not_honour)
        case("a PCL job through lp is filed as the PDF that pclrender draws of it",
             pcl_job_through_lp_is_filed_as_pclrender_draws_it)
        case("two copies of a PCL job are filed as the LaserJet prints them",
             pcl_job_copies_are_filed_as_the_laserjet_prints_them)
        case("ipptool's Print-Job is filed under its job-name", ipp_print_job_is_filed_under_its_job_name)
        case("an LPD client through cups-lpd is filed under its job name",
             lpd_client_through_cups_lpd_is_filed_under_its_job_name)
        case("a listing in the PDF folder is the listing queue's sheets",
             listing_in_the_pdf_folder_is_the_listing_queues_sheets)
        case("a socket queue to pclprinter's port files the same PDF",
             socket_queue_to_pclprinter_files_the_same_pdf)
        case("a PDF folder that is not there stops its queue, the job pending",
             pdf_folder_that_is_not_there_stops_the_queue)
        case("a job that cannot be drawn is cancelled, its bytes kept in the folder",
             pdf_folder_keeps_a_job_that_cannot_be_drawn)
        if failures:
            print(server.log_tail(60))
            return 1
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}")
        if server:
            print(server.log_tail())
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if server:
            server.stop()
        for listener in listeners.values():
            listener.stop()
        for port in (lpd_port, pclprinter_port):
            if port:
                port.stop()
        if os.environ.get("LASERKIT_KEEP_CUPS_TEST"):
            print(f"kept {top}")
        else:
            shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
