# The Python part of the module scopedsp: it runs inside the module when it is imported, so that
# what it defines (measure_file, measure_files, write_table) is scopedsp's own and pickles by
# reference (a Dask worker imports scopedsp and finds it there).
import contextlib as _contextlib
import functools as _functools
import gc as _gc
import math as _math
import os as _os

# Program options that are about a run's output, not about what a file's rows hold.
_NOT_FOR_ROWS = {"json", "jsonl", "csv", "format", "svg", "html", "jobs", "files_from", "info",
                 "help"}


def _from_state(kind, state):
    """Builds a pickled result object again (see the __reduce__ of Capture, Statistics, ...)."""
    return globals()["_" + kind + "_from_state"](state)


def _word(value):
    """The program's text of one option value (floats in their shortest round-trip form)."""
    if isinstance(value, bool):
        raise TypeError("a flag option takes True or False, not a value list")
    if isinstance(value, float):
        return repr(float(value))
    if isinstance(value, int):
        return str(int(value))
    if isinstance(value, str):
        return value
    try:
        import numpy
        if isinstance(value, numpy.floating):
            return repr(float(value))
        if isinstance(value, numpy.integer):
            return str(int(value))
    except ImportError:
        pass
    raise TypeError(f"an option value is a number or a str, not {type(value).__name__}")


def _option_words(options):
    """The program's command-line words for measure_file's keyword options."""
    words = []
    for key, value in options.items():
        if key in _NOT_FOR_ROWS:
            raise TypeError(f"measure_file() got an unexpected keyword argument '{key}' (it is "
                            "about the program's output, not about the rows)")
        if value is None or value is False:
            continue
        flag = "--" + key.replace("_", "-")
        if key == "channels":
            for channel in [value] if isinstance(value, (str, int)) else value:
                words += ["--channel", _word(channel)]
        elif key == "unit":
            if not isinstance(value, dict):
                raise TypeError("unit is a dict of channel (name or number) to unit")
            for channel, unit in value.items():
                words += ["--unit", f"{_word(channel)}={unit}"]
        elif value is True:
            words.append(flag)
        elif key == "gate":
            start, end = value
            words += [flag, f"{_word(float(start))}:{_word(float(end))}"]
        elif isinstance(value, (list, tuple)):
            words += [flag, ",".join(_word(v) for v in value)]
        else:
            words += [flag, _word(value)]
    return words


def _checked_words(options, function):
    """_option_words, checked as the program checks its options: an option the program does not
    have raises TypeError naming the keyword, a bad value ValueError with the program's
    message."""
    words = _option_words(options)
    for key, value in options.items():
        if value is True and key not in ("channels", "unit"):
            flag = "--" + key.replace("_", "-")
            try:
                _check_words([flag])
            except ValueError as alone:
                if "not expected" not in str(alone):
                    raise ValueError(f"{key}=True: {flag} takes a value, not a flag ({alone})"
                                     ) from None
    try:
        _check_words(words)
    except ValueError as error:
        if "not expected" not in str(error):
            raise
        for key, value in options.items():
            try:
                _check_words(_option_words({key: value}))
            except ValueError as single:
                if "not expected" in str(single):
                    raise TypeError(f"{function}() got an unexpected keyword argument '{key}'"
                                    ) from None
        raise
    return words


def measure_file(source, *, name=None, **options):
    """Measures one capture as scopedsp-measure --json does: a list of dicts, one per channel
    and measurement.

    source: a path (str or os.PathLike), the file's content (bytes, bytearray, memoryview) or a
    binary file object; the layout is recognised by content. name: the name used in the rows and
    messages for content (default "<bytes>", or a file object's name).

    options are the program's, under these spellings: channels (a name, a 1-based number, or a
    list of them), only (a list of measurement names or a comma-separated str), levels
    ((10, 50, 90)), state_levels ("histogram" or "minmax"), window, harmonics, full_scale,
    sample_interval, gate ((t0, t1) in seconds), and any other option of the program with its
    dashes written as underscores (a flag is True). Values are checked as the program checks
    them: a bad one raises ValueError with its message.

    Each row holds: path, layout, channel, channel_unit, samples, sample_interval, start_time,
    segment (None for a file of one segment, the segment's number, or "all" for the statistics
    across segments with segment="all"), measurement, value, unit, count, mean, min, max,
    stddev, reason (why value is None), method, window and cycles (for the converter figures;
    None elsewhere), warnings (a list of str: the file's, the channel's and the measurement's)
    and error (None). The figures are bit for bit those of
    scopedsp-measure --json with the same options. A source that cannot be read gives one row
    with its error (the program's message, word for word) and the other fields None.
    The work runs without the GIL. Like scopedsp-measure, the first call makes the process keep
    the memory it frees for the next file (blocks below 32 MiB, the top of the heap up to
    512 MiB), so that file after file costs no fresh pages."""
    return _measure_words(source, name, _checked_words(options, "measure_file"))


@_contextlib.contextmanager
def _collection_paused():
    """Python's cyclic garbage collection held off while many rows are made or taken in: the
    rows hold no cycles, and the full collections their number sets off would walk every object
    of the process again and again. As it was before, afterwards."""
    was_enabled = _gc.isenabled()
    _gc.disable()
    try:
        yield
    finally:
        if was_enabled:
            _gc.enable()


def _measure_partition(items, words):
    """The rows of a partition's sources as tuples in the order of ROW_COLUMNS (lighter to ship
    than dicts)."""
    rows = []
    with _collection_paused():
        for name, source in items:
            for row in _measure_words(source, name, words):
                rows.append(tuple(row[column] for column in ROW_COLUMNS))
    return rows


def _sources(sources):
    items = []
    for source in sources:
        if isinstance(source, tuple):
            if len(source) != 2:
                raise TypeError("a (name, content) pair has two parts")
            items.append((source[0], source[1]))
        elif hasattr(source, "read") and not isinstance(source, (bytes, bytearray, memoryview)):
            items.append((getattr(source, "name", None), source.read()))
        elif isinstance(source, (bytearray, memoryview)):
            items.append((None, bytes(source)))
        else:
            items.append((None, source))
    return items


def measure_files(sources, *, client=None, partition_size=None, progress=False, **options):
    """Measures many captures on Dask: a pandas.DataFrame with one row per file, channel and
    measurement (the columns of ROW_COLUMNS), in the order of sources.

    sources: paths, contents (bytes) or (name, content) pairs; file objects are read here first.
    client: a distributed.Client to run on; without one, Dask's local threaded scheduler (the
    measurements release the GIL). partition_size: sources per task (default: one task per
    about 8 tasks per worker thread, so that a task costs little beside its files and
    a slow or lost one holds few of them). progress: show Dask's progress bar. options: as measure_file
    (checked here before anything is sent).

    A file that cannot be read is an error row, never dropped. When a worker dies, Dask runs
    its tasks again elsewhere: every source still appears exactly once."""
    import dask
    import dask.bag
    import pandas

    words = _checked_words(options, "measure_files")
    items = _sources(sources)
    if partition_size is None:
        threads = sum(client.nthreads().values()) if client is not None else _os.cpu_count()
        partition_size = max(1, _math.ceil(len(items) / (8 * max(1, threads or 1))))
    if not items:
        return pandas.DataFrame([], columns=ROW_COLUMNS)
    # Each partition's rows go straight to the caller, not through one task that gathers them.
    parts = dask.bag.from_sequence(items, partition_size=partition_size).map_partitions(
        _measure_partition, words).to_delayed()
    if client is not None:
        import distributed
        futures = client.compute(parts)
        if progress:
            distributed.progress(futures)
        # Each partition's rows are taken as soon as it is done, and its future let go, so that
        # the workers do not hold the results of the whole run until its end.
        slot = {future.key: i for i, future in enumerate(futures)}
        chunks = [None] * len(futures)
        with _collection_paused():
            for future, chunk in distributed.as_completed(futures, with_results=True):
                chunks[slot[future.key]] = chunk
                future.release()
        del futures
    elif progress:
        from dask.diagnostics import ProgressBar
        with ProgressBar():
            chunks = dask.compute(*parts, scheduler="threads")
    else:
        chunks = dask.compute(*parts, scheduler="threads")
    with _collection_paused():
        rows = [row for chunk in chunks for row in chunk]
        return pandas.DataFrame.from_records(rows, columns=ROW_COLUMNS)


# Widths of the text columns in an HDF5 table, generous so that later appends fit.
_HDF_WIDTHS = {"path": 1024, "reason": 1024, "warnings": 4096, "error": 1024}
_HDF_WIDTH = 256
# Columns that hold text, whatever the first rows written hold (an all-None error column must
# still be text, so that a later append with an error fits).
_TEXT_COLUMNS = {"path", "layout", "channel", "channel_unit", "measurement", "unit", "reason",
                 "warnings", "error", "method", "window", "segment"}


def write_table(frame, path):
    """Writes a table of measure_files (or of measure_file's rows) to path, appending when the
    file holds one already: CSV, or HDF5 (through pandas and PyTables) when path ends in .h5 or
    .hdf5, as the table "measurements". List columns (warnings) are joined with "; ". CSV
    numbers are the shortest text that reads back to the same double (read them with
    pandas.read_csv(path, float_precision="round_trip") to get them exactly). In HDF5,
    text columns hold "" where the frame holds None, numbers NaN, and the text columns are
    wide enough (path 1024, warnings 4096 characters, most others 256) for later appends."""
    import pandas

    if not isinstance(frame, pandas.DataFrame):
        frame = pandas.DataFrame(list(frame), columns=ROW_COLUMNS)
    table = frame.copy()
    for column in table.columns:
        if table[column].map(lambda v: isinstance(v, (list, tuple))).any():
            table[column] = table[column].map(
                lambda v: "; ".join(str(w) for w in v) if isinstance(v, (list, tuple)) else v)
    path = _os.fspath(path)
    if path.endswith((".h5", ".hdf5")):
        widths = {}
        for column in table.columns:
            values = table[column]
            numeric = all(v is None or (isinstance(v, (int, float)) and not isinstance(v, bool))
                          for v in values)
            if column in _TEXT_COLUMNS or (values.dtype == object and not numeric):
                table[column] = values.map(lambda v: "" if v is None or v != v else str(v))
                widths[column] = _HDF_WIDTHS.get(column, _HDF_WIDTH)
            else:
                table[column] = pandas.to_numeric(values, errors="coerce").astype("float64")
        table.to_hdf(path, key="measurements", format="table", append=True,
                     min_itemsize=widths, index=False)
        return
    exists = _os.path.exists(path) and _os.path.getsize(path) > 0
    table.to_csv(path, mode="a" if exists else "w", header=not exists, index=False)
