"""write_report: the interactive report of one capture, the same document scopedsp-measure
--html writes, its table holding measure_file's figures exactly."""

import base64
import json
import math
import os
import re
import subprocess

import numpy as np
import pytest

import scopedsp

PROGRAM = os.environ.get("SCOPEDSP_MEASURE", "")
CAPTURES = os.environ.get("SCOPEDSP_CAPTURES", "")
needs_program = pytest.mark.skipif(not os.path.exists(PROGRAM), reason="no scopedsp-measure")


def capture_text(count=4000, interval=1e-6):
    """A two-channel square and sine pair in generic CSV."""
    lines = ["Time (s),CH1 (V),CH2 (A)"]
    for i in range(count):
        square = 1.0 if (i // 100) % 2 else -1.0
        lines.append(f"{i * interval!r},{square!r},{0.5 * ((i % 200) / 100.0 - 1.0)!r}")
    return "\n".join(lines) + "\n"


def table_cells(html):
    """(channel index, measurement) -> the value cell's data-value text."""
    cells = {}
    for match in re.finditer(r'<tr data-channel="(\d+)" data-measurement="([a-z_0-9]+)"[^>]*>'
                             r'.*?<td class="value" data-value="([^"]*)"', html):
        cells[(int(match.group(1)), match.group(2))] = match.group(3)
    return cells


@needs_program
@pytest.mark.parametrize("options,words", [
    ({}, []),
    ({"only": ["frequency", "rise_time", "thd"], "levels": (20, 50, 80)},
     ["--only", "frequency,rise_time,thd", "--levels", "20,50,80"]),
])
def test_the_report_is_the_programs_document(tmp_path, options, words):
    source = tmp_path / "pair.csv"
    source.write_text(capture_text())
    written = tmp_path / "mine" / "pair report.html"
    written.parent.mkdir()
    assert scopedsp.write_report(str(source), written, **options) is None
    folder = tmp_path / "program"
    subprocess.run([PROGRAM, "--html", str(folder), *words, str(source)], check=True,
                   stdout=subprocess.DEVNULL)
    assert written.read_bytes() == (folder / "pair.csv.html").read_bytes()

    # Its table holds measure_file's figures, value for value.
    cells = table_cells(written.read_text())
    rows = scopedsp.measure_file(str(source), **options)
    names = [r["channel"] for r in rows]
    channels = list(dict.fromkeys(names))
    assert len(cells) == len(rows)
    for row in rows:
        text = cells[(channels.index(row["channel"]), row["measurement"])]
        if row["value"] is None:
            assert text == "null"
        else:
            assert float(text) == row["value"]


def test_content_and_file_objects_give_the_same_report(tmp_path):
    data = capture_text(2000).encode()
    from_bytes = tmp_path / "a.html"
    from_file = tmp_path / "b.html"
    scopedsp.write_report(data, from_bytes, name="scope.csv", only="frequency")
    with open(tmp_path / "scope.csv", "wb") as f:
        f.write(data)
    with open(tmp_path / "scope.csv", "rb") as f:
        scopedsp.write_report(f, from_file, name="scope.csv", only="frequency")
    assert from_bytes.read_bytes() == from_file.read_bytes()
    assert "<title>scope.csv</title>" in from_bytes.read_text()


def test_bad_options_and_sources_say_why(tmp_path):
    source = tmp_path / "pair.csv"
    source.write_text(capture_text(1000))
    with pytest.raises(TypeError, match="write_report.*'colour'"):
        scopedsp.write_report(str(source), tmp_path / "r.html", colour="red")
    with pytest.raises(TypeError, match="about the program's output"):
        scopedsp.write_report(str(source), tmp_path / "r.html", html="x")
    with pytest.raises(ValueError, match="--levels"):
        scopedsp.write_report(str(source), tmp_path / "r.html", levels=(90, 50, 10))
    with pytest.raises(RuntimeError, match="missing.csv"):
        scopedsp.write_report(str(tmp_path / "missing.csv"), tmp_path / "r.html")
    with pytest.raises(OSError, match="cannot write the report"):
        scopedsp.write_report(str(source), tmp_path / "no folder" / "r.html")
    assert not (tmp_path / "r.html").exists()


def prbs7_text(bits=127 * 24, per_bit=20, interval=5e-10):
    """PRBS7 NRZ data (x^7 + x^6 + 1), per_bit samples a bit, through a first-order low-pass of
    0.2 UI, as generic CSV; also its samples."""
    register = 0x7F
    pole = math.exp(-1.0 / (0.2 * per_bit))
    level = -1.0
    samples = []
    for _ in range(bits):
        bit = ((register >> 6) ^ (register >> 5)) & 1
        register = ((register << 1) | bit) & 0x7F
        target = 1.0 if bit else -1.0
        for _ in range(per_bit):
            level = target + (level - target) * pole
            samples.append(level)
    lines = ["Time (s),CH1 (V)"] + [f"{i * interval!r},{v!r}" for i, v in enumerate(samples)]
    return "\n".join(lines) + "\n", np.array(samples), interval


def report_config(html):
    """The report's configuration (the JSON its script draws from)."""
    found = re.search(r'<script type="application/json" id="report-config">(.*?)</script>',
                      html, re.S)
    return json.loads(found.group(1).replace("<\\/", "</"))


@needs_program
def test_the_jitter_and_eye_panes_are_the_programs_and_the_analyses(tmp_path):
    text, samples, interval = prbs7_text()
    source = tmp_path / "prbs7.csv"
    source.write_text(text)
    written = tmp_path / "prbs7 report.html"
    scopedsp.write_report(str(source), written, jitter=True, bit_rate="auto", eye=True)
    folder = tmp_path / "program"
    subprocess.run([PROGRAM, "--html", str(folder), "--jitter", "--bit-rate", "auto", "--eye",
                    str(source)], check=True, stdout=subprocess.DEVNULL)
    assert written.read_bytes() == (folder / "prbs7.csv.html").read_bytes()

    # The panes' data are the analyses' of the same samples, computed here on their own.
    timing = report_config(written.read_text())["channels"][0]["timing"]
    eye = scopedsp.eye(samples, interval, "auto")
    counts = np.frombuffer(base64.b64decode(timing["eye"]["counts"]), dtype="<u4")
    assert counts.size == timing["eye"]["timeBins"] * timing["eye"]["levelBins"]
    assert timing["eye"]["nonzeroBins"] == np.count_nonzero(eye.histogram)
    assert np.array_equal(counts, np.asarray(eye.histogram).ravel())
    jitter = scopedsp.jitter(samples, interval, bit_rate="auto")
    tie = np.frombuffer(base64.b64decode(timing["tie"]["values"]), dtype="<f4")
    # The program takes the sample interval from the time column, the analysis here the
    # interval given: the TIE agrees to far below its spread.
    assert tie.size == len(jitter.tie)
    assert np.max(np.abs(tie - jitter.tie)) <= 1e-4 * jitter.tie_rms
    histogram = np.frombuffer(base64.b64decode(timing["tie"]["histogram"]["counts"]), dtype="<u4")
    assert histogram.sum() == timing["tie"]["histogram"]["total"] == len(jitter.tie)
    assert timing["spectrum"] is not None and timing["bathtub"] is not None
