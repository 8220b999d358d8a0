"""What the benches through a private sound server share: a process's CPU and wake-ups from /proc,
and the null sink's monitor with each block's arrival on the wall clock."""
import os
import subprocess
import threading
import time

monitor_hz = 48000


def cpu_and_switches(pid):
    """Run time in ns of every thread of `pid`, and their context switches (0, 0 once it is gone)."""
    cpu = switches = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0, 0
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu += int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/status") as f:
                switches += sum(int(line.split()[1]) for line in f if "ctxt_switches:" in line)
        except OSError:
            pass
    return cpu, switches


class Monitor:
    """The sink's monitor through parec in 2 ms blocks, each block's arrival on the wall clock: the
    moment a sound reaches the monitor is the arrival of the block that holds it (the sink renders
    a little ahead of hearing, so this is at most its latency early). A suspended sink's monitor
    takes about 2 s to deliver its first block, and keeps the sink rendering (idle, not
    suspended) while it records. After close(), `frames` holds what it heard."""

    def __init__(self):
        self.process = subprocess.Popen(["parec", "-d", "null.monitor", "--raw", "--format=s16le", "--channels=1",
                                         f"--rate={monitor_hz}", "--latency-msec=2"], stdout=subprocess.PIPE)
        self.data, self.blocks = bytearray(), []  # (frames so far, arrival)
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()
        for _ in range(100):
            if self.blocks:
                break
            time.sleep(0.05)
        time.sleep(0.3)

    def read(self):
        fd = self.process.stdout.fileno()
        while True:
            block = os.read(fd, 65536)
            if not block:
                return
            now = time.monotonic_ns()
            self.data += block
            self.blocks.append((len(self.data) // 2, now))

    def close(self):
        self.process.kill()
        self.process.wait()
        self.thread.join()
        self.frames = memoryview(bytes(self.data[:len(self.data) // 2 * 2])).cast("h")

    def arrival_ms(self, frame, since_ns):
        """Milliseconds from `since_ns` to the arrival of the block holding `frame`."""
        return next(((arrival - since_ns) / 1e6 for end, arrival in self.blocks if frame < end), None)
