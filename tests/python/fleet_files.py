"""Fleets of generated captures for the tests of measure_file and measure_files, and the rows
scopedsp-measure --json gives for them (the independent side of every comparison)."""

import json
import math
import os
import subprocess
import wave

import numpy as np


def _csv(path, interval, channels):
    names = ",".join(f"{name} (V)" for name, _ in channels)
    columns = [values for _, values in channels]
    with open(path, "w") as out:
        out.write(f"Time (s),{names}\n")
        for i in range(len(columns[0])):
            out.write(repr(i * interval) + "," + ",".join(repr(float(c[i])) for c in columns) + "\n")


def _pulse_train(count, interval, period, duty, edge, low=0.0, high=3.3):
    t = np.arange(count) * interval
    phase = np.mod(t, period)
    width = duty * period
    rise = np.clip(phase / edge, 0.0, 1.0)
    fall = np.clip((phase - width) / edge, 0.0, 1.0)
    return low + (high - low) * (rise - fall)


def _wav(path, rate, samples):
    codes = np.clip(np.round(samples * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(codes.tobytes())


def write_fleet(folder, count=300, long_frames=0, long_files=0):
    """count captures in several layouts (generic CSV pulse trains and tones, headerless
    columns, graph data files, WAV tones, noise) with bad files among them, plus long_files WAV
    files of long_frames frames; gives their paths in order."""
    rng = np.random.default_rng(29)
    paths = []
    for i in range(count):
        kind = i % 10
        path = os.path.join(folder, f"unit-{i:04d}")
        if kind in (0, 1, 2, 3):
            path += ".csv"
            period = 1e-3 / (1 + (i % 7))
            x = _pulse_train(2000, 1e-6, period, 0.3 + 0.05 * (i % 5), 2e-5)
            y = x + 0.01 * rng.normal(size=x.size) if kind == 3 else 0.5 * x
            _csv(path, 1e-6, [("CH1", x), ("CH2", y)])
        elif kind in (4, 5):
            path += ".csv"
            n = np.arange(3000)
            tone = np.sin(2 * np.pi * (17.3 + i % 11) * n / 3000) + 0.01 * np.sin(
                2 * np.pi * 3 * (17.3 + i % 11) * n / 3000)
            _csv(path, 1e-5, [("OUT", tone)])
        elif kind == 6:
            path += ".txt"
            x = _pulse_train(1500, 1.0, 100.0 + i % 13, 0.5, 3.0)
            with open(path, "w") as out:
                out.write("".join(f"{v!r}\n" for v in x))
        elif kind == 7:
            path += ".dat"
            x = np.sin(2 * np.pi * np.arange(1024) / (64 + i % 5))
            with open(path, "w") as out:
                out.write("#@graph.title\tG\n")
                out.write("".join(f"{k}\t{v:.6f}\n" for k, v in enumerate(x)))
        elif kind == 8:
            path += ".wav"
            n = np.arange(8000)
            _wav(path, 48000, 0.5 * np.sin(2 * np.pi * (440 + 10 * (i % 9)) * n / 48000))
        else:
            # A bad file among every ten: a malformed row, an empty file, a missing file.
            path += ".csv"
            form = (i // 10) % 3
            if form == 0:
                with open(path, "w") as out:
                    out.write("Time (s),CH1 (V)\n0,1\n1e-6,2\n2e-6,oops\n")
            elif form == 1:
                open(path, "w").close()
            else:
                path = os.path.join(folder, f"missing-{i:04d}.csv")
        paths.append(path)
    for j in range(long_files):
        path = os.path.join(folder, f"long-{j}.wav")
        n = np.arange(long_frames)
        _wav(path, 1_000_000, 0.8 * np.sin(2 * np.pi * (1000 + 100 * j) * n / 1_000_000))
        paths.insert(len(paths) * (j + 1) // (long_files + 1), path)
    return paths


def program_rows(program, paths, options=()):
    """The rows scopedsp-measure --json gives for paths: per file (in order) its error, or per
    channel and measurement the figures; keyed (path, channel, measurement) with the file's
    position."""
    run = subprocess.run([program, "--json", *options, *paths], capture_output=True, text=True)
    assert run.returncode in (0, 2), run.stderr
    document = json.loads(run.stdout)
    rows = []
    for entry in document["files"]:
        if entry["error"] is not None:
            rows.append({"path": entry["path"], "channel": None, "measurement": None,
                         "error": entry["error"], "warnings": entry["warnings"]})
            continue
        for channel in entry["channels"]:
            for name, m in channel["measurements"].items():
                row = {"path": entry["path"], "layout": entry["layout"],
                       "channel": channel["name"], "channel_unit": channel["unit"],
                       "samples": channel["samples"],
                       "sample_interval": channel["sample_interval"],
                       "start_time": channel["start_time"], "measurement": name,
                       "error": None}
                row.update({k: m.get(k) for k in
                            ("value", "unit", "count", "mean", "min", "max", "stddev")})
                row["reason"] = m.get("reason")
                row.update({k: m.get(k) for k in ("method", "window", "cycles")})
                row["warnings"] = entry["warnings"] + channel["warnings"] + m["warnings"]
                rows.append(row)
    return rows


def _same(a, b):
    if isinstance(a, (list, tuple)) or isinstance(b, (list, tuple)):
        return list(a) == list(b)
    if a is None or (isinstance(a, float) and math.isnan(a)):
        return b is None or (isinstance(b, float) and math.isnan(b))
    return a == b


def assert_rows_match(rows, expected, paths):
    """rows (dicts, e.g. a frame's records) hold exactly the expected rows, value for value,
    and follow the order of paths."""
    key = lambda r: (r["path"], r["channel"], r["measurement"])
    by_key = {}
    for row in rows:
        assert key(row) not in by_key, f"row {key(row)} twice"
        by_key[key(row)] = row
    assert len(by_key) == len(expected), (len(by_key), len(expected))
    for want in expected:
        got = by_key.get(key(want))
        assert got is not None, f"no row {key(want)}"
        for field, value in want.items():
            assert _same(got[field], value), (key(want), field, got[field], value)
    position = {p: i for i, p in enumerate(paths)}
    order = [position[r["path"]] for r in rows]
    assert order == sorted(order), "rows out of the order of the sources"
