"""The real program in its window for the benches: started in a work folder with the settings
given, found by its window's class (the title changes with the file), focused, a file loaded as
typed at F4's prompt, and ended by SIGINT as Ctrl-C would."""
import os, subprocess, time


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


class Program:
    def __init__(self, sampler8, work, args=(), **settings):
        env = dict(os.environ, SDL_RENDER_DRIVER="software", **settings)
        self.process = subprocess.Popen([sampler8, *args], env=env, cwd=work, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--classname", "^sampler8$"],
                                capture_output=True, text=True, check=True, timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def load(self, path):
        keys("F4")
        time.sleep(0.3)
        typed(os.path.basename(path))
        keys("Return")
        time.sleep(1)

    def stop(self):
        try:
            os.kill(self.pid, 2)
            self.process.wait(timeout=5)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
