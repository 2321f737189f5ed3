"""measure_file, measure_files (on Dask's local scheduler) and write_table against the rows of
scopedsp-measure --json for the same files."""

import io
import math
import os
import pickle

import pytest

import scopedsp
from fleet_files import assert_rows_match, program_rows, write_fleet

PROGRAM = os.environ.get("SCOPEDSP_MEASURE", "")
CAPTURES = os.environ.get("SCOPEDSP_CAPTURES", "")
needs_program = pytest.mark.skipif(not os.path.exists(PROGRAM), reason="no scopedsp-measure")


def shared_captures():
    if not os.path.isdir(CAPTURES):
        return []
    return sorted(os.path.join(CAPTURES, f) for f in os.listdir(CAPTURES) if f.endswith(".csv"))


@pytest.fixture(scope="module")
def fleet(tmp_path_factory):
    return write_fleet(str(tmp_path_factory.mktemp("fleet")), count=40)


@needs_program
@pytest.mark.parametrize("options,words", [
    ({}, []),
    ({"only": ["frequency", "rise_time", "thd"], "levels": (20, 50, 80)},
     ["--only", "frequency,rise_time,thd", "--levels", "20,50,80"]),
    ({"only": "amplitude,period", "state_levels": "minmax", "channels": [2, "CH1"]},
     ["--only", "amplitude,period", "--state-levels", "minmax", "--channel", "2",
      "--channel", "CH1"]),
    ({"window": "hann", "harmonics": 4, "only": "thd,sinad", "gate": (0.0, 1.5e-3)},
     ["--window", "hann", "--harmonics", "4", "--only", "thd,sinad", "--gate", "0.0:0.0015"]),
])
def test_measure_file_gives_the_programs_figures(fleet, options, words):
    paths = fleet + shared_captures()
    if "channels" in options:
        paths = [p for p in paths if "unit-000" in p]  # two channels named CH1, CH2
    expected = program_rows(PROGRAM, paths, words)
    rows = [row for path in paths for row in scopedsp.measure_file(path, **options)]
    assert_rows_match(rows, expected, paths)
    assert any(r["error"] for r in rows) and any(r["value"] is not None for r in rows)


@needs_program
def test_content_sources_give_the_rows_of_their_files(fleet):
    paths = [p for p in fleet + shared_captures() if os.path.exists(p)]
    expected = program_rows(PROGRAM, paths, ["--only", "frequency,amplitude,thd"])
    for kind in ("bytes", "bytearray", "memoryview", "file"):
        rows = []
        for path in paths:
            with open(path, "rb") as f:
                content = f.read()
            source = {"bytes": content, "bytearray": bytearray(content),
                      "memoryview": memoryview(content), "file": io.BytesIO(content)}[kind]
            rows += scopedsp.measure_file(source, name=path, only="frequency,amplitude,thd")
        assert_rows_match(rows, expected, paths)
    # A file object gives its own name.
    with open(paths[0], "rb") as f:
        assert {r["path"] for r in scopedsp.measure_file(f, only="amplitude")} == {paths[0]}


def test_rows_hold_every_column_and_pickle(fleet):
    rows = scopedsp.measure_file(fleet[0], only="frequency")
    assert [list(r) for r in rows] == [scopedsp.ROW_COLUMNS] * len(rows)
    assert pickle.loads(pickle.dumps(rows)) == rows
    bad = scopedsp.measure_file(b"Time (s),CH1 (V)\n0,1\n1,x\n", name="bad.csv")
    assert len(bad) == 1 and bad[0]["error"].startswith("bad.csv:3:")
    assert bad[0]["measurement"] is None and bad[0]["value"] is None


@pytest.mark.parametrize("call,error,text", [
    (lambda: scopedsp.measure_file("x.csv", jobs=3), TypeError, "jobs"),
    (lambda: scopedsp.measure_file("x.csv", no_such_option=1), TypeError, "no_such_option"),
    (lambda: scopedsp.measure_file("x.csv", harmonics=1000), ValueError, "--harmonics"),
    (lambda: scopedsp.measure_file("x.csv", only="frequency,nonsense"), ValueError, "nonsense"),
    (lambda: scopedsp.measure_file("x.csv", levels=(90, 50, 10)), ValueError, "--levels"),
    (lambda: scopedsp.measure_file(12), TypeError, "int"),
    (lambda: scopedsp.measure_file("x.csv", name="y"), TypeError, "name"),
    (lambda: scopedsp.measure_file(io.StringIO("0,1\n")), TypeError, "binary"),
    # True for an option that takes a value: the error names the keyword, not the next option.
    (lambda: scopedsp.measure_file("x.csv", bit_rate=True, only="tie_rms"), ValueError,
     r"^bit_rate=True: --bit-rate takes a value"),
    (lambda: scopedsp.measure_file("x.csv", jitter=True, harmonics=True), ValueError,
     r"^harmonics=True: --harmonics takes a value"),
])
def test_bad_arguments_raise(call, error, text):
    with pytest.raises(error, match=text):
        call()


@needs_program
def test_measure_files_on_the_local_scheduler(fleet):
    pandas = pytest.importorskip("pandas")
    pytest.importorskip("dask.bag")
    paths = fleet + shared_captures()
    expected = program_rows(PROGRAM, paths, ["--only", "frequency,rise_time,thd"])
    for size in (None, 7):
        frame = scopedsp.measure_files(paths, partition_size=size, only=["frequency", "rise_time",
                                                                         "thd"])
        assert isinstance(frame, pandas.DataFrame) and list(frame.columns) == scopedsp.ROW_COLUMNS
        records = [{k: (None if isinstance(v, float) and math.isnan(v) else v)
                    for k, v in r.items()} for r in frame.to_dict("records")]
        assert_rows_match(records, expected, paths)
    assert scopedsp.measure_files([], only="frequency").empty


def test_write_table_appends_csv_and_hdf5(fleet, tmp_path):
    pandas = pytest.importorskip("pandas")
    first = scopedsp.measure_files(fleet[:10], only="frequency,amplitude")
    second = scopedsp.measure_files(fleet[10:20], only="frequency,amplitude")
    both = pandas.concat([first, second], ignore_index=True)
    target = tmp_path / "table.csv"
    scopedsp.write_table(first, target)
    scopedsp.write_table(second, target)
    back = pandas.read_csv(target, float_precision="round_trip")
    assert list(back.columns) == scopedsp.ROW_COLUMNS
    assert len(back) == len(both)
    assert back["value"].equals(both["value"].astype(float))
    assert (back["path"] == both["path"]).all()
    pytest.importorskip("tables")
    h5 = tmp_path / "table.h5"
    scopedsp.write_table(first, h5)
    scopedsp.write_table(second, h5)
    stored = pandas.read_hdf(h5, "measurements")
    assert len(stored) == len(both)
    assert stored["value"].reset_index(drop=True).equals(both["value"].astype(float))
    errors = both["error"].map(lambda v: "" if v is None else v)
    assert (stored["error"].reset_index(drop=True) == errors).all()
    joined = both["warnings"].map("; ".join)
    assert (stored["warnings"].reset_index(drop=True) == joined).all()
    assert joined.str.len().max() > 0  # the headerless files say what was assumed


@needs_program
def test_segments_give_the_csv_rows():
    import csv
    import subprocess
    folder = os.environ.get("SCOPEDSP_BINARY_CAPTURES", "")
    path = os.path.join(folder, "layout-Q-seg20-b.trc")
    if not os.path.exists(path):
        pytest.skip("the shared binary captures are not there")
    run = subprocess.run([PROGRAM, "--csv", "--segment", "all", "--only", "rise_time,amplitude",
                          path], capture_output=True, text=True, check=True)
    table = list(csv.DictReader(run.stdout.splitlines()))
    rows = scopedsp.measure_file(path, segment="all", only="rise_time,amplitude")
    assert len(rows) == len(table) > 20
    for row, line in zip(rows, table):
        assert str(row["segment"]) == line["segment"]
        assert (row["channel"], row["measurement"]) == (line["channel"], line["measurement"])
        assert ("" if row["value"] is None else repr(row["value"])) == line["value"]
        assert "; ".join(row["warnings"]) == line["warnings"]
    assert {r["segment"] for r in rows} == set(range(1, 21)) | {"all"}
