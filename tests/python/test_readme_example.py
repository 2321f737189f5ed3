"""The Python examples of docs/python.md and of README.md's tour run on a capture and do what
they say."""

import json
import os
import re
import subprocess
import sys

import numpy as np
import pytest

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
README = os.path.join(ROOT, "docs", "python.md")
TOUR = os.path.join(ROOT, "README.md")

# A stand-in for matplotlib.pyplot that records what the example asks of it.
FAKE_PYPLOT = '''
import json
calls = []
def _record(name):
    def call(*args, **kwargs):
        calls.append([name, [len(a) if hasattr(a, "__len__") and not isinstance(a, str) else a
                             for a in args]])
        if name == "savefig":
            with open("pyplot-calls.json", "w") as f:
                json.dump(calls, f)
    return call
plot, xlabel, ylabel, savefig = (_record(n) for n in ("plot", "xlabel", "ylabel", "savefig"))
'''


def example(document=README):
    text = open(document).read()
    return re.search(r"```python\n(.*?)```", text, re.S).group(1)


def square_wave_capture(path, n=5000, dt=1e-6):
    """A 1 kHz square wave with 20-sample linear edges between 0 V and 5 V."""
    t = np.arange(n) % 1000
    x = 5.0 * (np.clip(t / 20.0, 0, 1) - np.clip((t - 500) / 20.0, 0, 1))
    with open(path, "w") as f:
        f.write("Time (s),CH1 (V)\n")
        for i, v in enumerate(x):
            f.write(f"{i * dt!r},{v!r}\n")


def run(folder, extra_path=None):
    env = dict(os.environ)
    if extra_path:
        env["PYTHONPATH"] = extra_path + os.pathsep + env.get("PYTHONPATH", "")
    return subprocess.run([sys.executable, "-c", example()], cwd=folder, env=env,
                          capture_output=True, text=True, check=True).stdout


def test_the_example_prints_frequency_and_rise_time(tmp_path):
    square_wave_capture(tmp_path / "scope.csv")
    out = run(tmp_path)
    match = re.match(r"CH1: ([0-9.e+-]+) Hz, rise time ([0-9.e+-]+) s", out)
    assert match, out
    assert float(match.group(1)) == pytest.approx(1000.0, rel=1e-6)
    # 10 % to 90 % of a 20-sample edge, within the histogram's half-bin level offsets.
    assert float(match.group(2)) == pytest.approx(16e-6, rel=0.02)


def test_the_example_plots_the_spectrum_when_matplotlib_is_there(tmp_path):
    square_wave_capture(tmp_path / "scope.csv")
    fake = tmp_path / "fake"
    (fake / "matplotlib").mkdir(parents=True)
    (fake / "matplotlib" / "__init__.py").write_text("")
    (fake / "matplotlib" / "pyplot.py").write_text(FAKE_PYPLOT)
    out = run(tmp_path, str(fake))
    assert "no spectrum plot" not in out
    calls = json.loads((tmp_path / "pyplot-calls.json").read_text())
    # The spectrum of 5000 samples: 2501 frequencies against 2501 levels, saved to a file.
    assert calls[0] == ["plot", [2501, 2501]]
    assert calls[-1] == ["savefig", ["spectrum.png"]]


def test_the_tours_example_measures_the_example_capture(tmp_path):
    square_wave_capture(tmp_path / "example.csv")
    out = subprocess.run([sys.executable, "-c", example(TOUR)], cwd=tmp_path,
                         capture_output=True, text=True, check=True).stdout
    assert out.startswith("Statistics(value=")
    assert float(re.search(r"value=([0-9.e+-]+)", out).group(1)) == pytest.approx(16e-6, rel=0.01)
