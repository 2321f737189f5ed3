"""measure_files on a real Dask cluster: 4 worker processes talking TCP on 127.0.0.1, one of
them killed (SIGKILL) while it holds work. The frame must equal scopedsp-measure --json for the
same files, with every source exactly once."""

import faulthandler
import math
import os
import signal
import sys
import threading

import pytest

import scopedsp
from fleet_files import assert_rows_match, program_rows, write_fleet

distributed = pytest.importorskip("distributed")
pytest.importorskip("pandas")
cloudpickle = pytest.importorskip("cloudpickle")

PROGRAM = os.environ.get("SCOPEDSP_MEASURE", "")
CAPTURES = os.environ.get("SCOPEDSP_CAPTURES", "")
ONLY = "frequency,rise_time,amplitude,thd,positive_duty"
# The whole module must end well before CI's limit: a hung cluster dumps the stacks and exits.
LIMIT_SECONDS = 600

if not os.path.exists(PROGRAM):
    pytest.skip("no scopedsp-measure", allow_module_level=True)

# The content that waits for the kill is a class of this module: it travels by value, since the
# workers cannot import the test module.
cloudpickle.register_pickle_by_value(sys.modules[__name__])


class ContentAfterKill:
    """The bytes of a file, given to measure_file only once the kill is done: its read() (run by
    the worker that measures it) says it has started, then waits on the cluster's event."""

    def __init__(self, content):
        self.content = content

    def read(self):
        distributed.Event("blocker-started").set()
        distributed.Event("kill-done").wait()
        return self.content


def records(frame):
    return [{k: (None if isinstance(v, float) and math.isnan(v) else v) for k, v in r.items()}
            for r in frame.to_dict("records")]


@pytest.fixture(scope="module")
def cluster():
    faulthandler.dump_traceback_later(LIMIT_SECONDS, exit=True)
    local = distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                     host="127.0.0.1", dashboard_address=None,
                                     protocol="tcp://")
    client = distributed.Client(local)
    try:
        yield client
    finally:
        client.close()
        local.close()
        faulthandler.cancel_dump_traceback_later()


@pytest.fixture(scope="module")
def fleet(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("cluster-fleet"))
    paths = write_fleet(folder, count=300, long_frames=2_000_000, long_files=4)
    if os.path.isdir(CAPTURES):
        paths += sorted(os.path.join(CAPTURES, f) for f in os.listdir(CAPTURES)
                        if f.endswith(".csv"))
    return paths


@pytest.fixture(scope="module")
def expected(fleet):
    return program_rows(PROGRAM, fleet, ["--only", ONLY])


def test_the_clusters_frame_is_the_programs_rows(cluster, fleet, expected):
    frame = scopedsp.measure_files(fleet, client=cluster, only=ONLY)
    assert_rows_match(records(frame), expected, fleet)
    assert frame["error"].notna().sum() == sum(1 for r in expected if r["error"])


def test_bytes_sources_give_the_same_frame(cluster, fleet):
    readable = [p for p in fleet if os.path.exists(p)]
    from_paths = scopedsp.measure_files(readable, client=cluster, only=ONLY)
    sources = []
    for path in readable:
        with open(path, "rb") as f:
            sources.append((path, f.read()))
    from_bytes = scopedsp.measure_files(sources, client=cluster, only=ONLY)
    assert from_bytes.equals(from_paths)


def test_a_worker_killed_while_it_holds_work(cluster, fleet, expected):
    client = cluster
    started = distributed.Event("blocker-started", client)
    done = distributed.Event("kill-done", client)
    started.clear()
    done.clear()
    blocker = fleet[1]
    with open(blocker, "rb") as f:
        content = f.read()
    sources = list(fleet)
    sources[1] = (blocker, ContentAfterKill(content))
    outcome = {}

    def run():
        try:
            outcome["frame"] = scopedsp.measure_files(sources, client=client, partition_size=2,
                                                      only=ONLY)
        except BaseException as error:  # reported by the test thread
            outcome["error"] = error

    runner = threading.Thread(target=run, daemon=True)
    runner.start()
    try:
        # The run cannot end before the event is set, so some worker holds tasks until then.
        assert started.wait(timeout=300), "the waiting source never started"
        processing = {}
        for _ in range(600):
            processing = {w: t for w, t in client.processing().items() if t}
            if processing:
                break
            threading.Event().wait(0.1)
        assert processing, "no worker holds tasks"
        pids = client.run(os.getpid)
        victim = sorted(processing, key=lambda w: -len(processing[w]))[0]
        os.kill(pids[victim], signal.SIGKILL)
        kill_seen = False
        for _ in range(600):
            if victim not in client.scheduler_info()["workers"]:
                kill_seen = True
                break
            threading.Event().wait(0.1)
        assert kill_seen, "the scheduler still lists the killed worker"
    finally:
        done.set()
    runner.join(timeout=LIMIT_SECONDS / 2)
    assert not runner.is_alive(), "the run did not finish after the kill"
    assert "error" not in outcome, outcome.get("error")
    assert_rows_match(records(outcome["frame"]), expected, fleet)


def test_result_objects_pickle(fleet):
    import pickle
    rows = scopedsp.measure_file(fleet[0], only=ONLY)
    assert pickle.loads(pickle.dumps(rows)) == rows
