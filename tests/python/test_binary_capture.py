"""The binary files scopes save, read from a path or from bytes: codes as numpy integers with
the scale that gives the samples, segments, logic records and frequency-domain traces."""

import os

import numpy as np
import pytest

import scopedsp

FOLDER = os.environ.get("SCOPEDSP_BINARY_CAPTURES", "")


def shared(name):
    path = os.path.join(FOLDER, name)
    if not FOLDER or not os.path.exists(path):
        pytest.skip("the shared binary captures are not there")
    return path


@pytest.mark.parametrize("name, dtype", [
    ("layout-Q-1ch-a.trc", np.int16),    # signed 16-bit
    ("layout-T-2ch-a.wfm", np.int16),    # unsigned 8-bit
    ("layout-S-2ch-b.bin", np.int32),    # unsigned 16-bit
    ("layout-R-1ch-a.isf", np.int16),
])
def test_codes_and_scale_give_the_samples(name, dtype):
    capture = scopedsp.read_capture(shared(name))
    for channel in capture.channels:
        codes = channel.codes
        assert codes.dtype == dtype and codes.shape == channel.samples.shape
        scale = channel.scale
        assert scale["fields"], name
        values = scale["gain"] * (codes.astype(np.float64) - scale["centre"]) + scale["offset"]
        np.testing.assert_array_equal(values, channel.samples)


def test_bytes_read_as_the_file():
    path = shared("layout-R2-1ch-a.wfm")
    with open(path, "rb") as f:
        data = f.read()
    from_path = scopedsp.read_capture(path)
    from_bytes = scopedsp.read_capture(data, name="r2.wfm")
    np.testing.assert_array_equal(from_bytes[0].samples, from_path[0].samples)
    assert from_bytes.start_time == from_path.start_time
    assert from_bytes.layout == "binary-wfm-dimensions"
    with pytest.raises(ValueError, match=r"r2\.wfm: layout R2: "):
        scopedsp.read_capture(data[:500], name="r2.wfm")


def test_segments_digital_records_and_frequency_traces():
    sequence = scopedsp.read_capture(shared("layout-Q-seg20-b.trc"))
    assert len(sequence.segments) == 20
    assert sequence.segments[0].trigger_time == 0.0
    assert sequence.segments[1].trigger_time == pytest.approx(7.4584e-3, abs=1e-7)
    np.testing.assert_array_equal(sequence.segments[0].channels[0].samples,
                                  sequence.channels[0].samples)
    assert sequence.segments[5].channels[0].codes.dtype == np.int16

    floats = scopedsp.read_capture(shared("layout-P-2wf-c.bin"))
    assert floats[0].codes is None and not floats[0].digital
    assert floats[1].digital and set(np.unique(floats[1].samples)) <= {0.0, 1.0}
    assert scopedsp.read_capture(shared("layout-P-2ch-a.bin")).segments == []

    spectrum = scopedsp.read_capture(shared("layout-R-fp-c.isf"))
    assert spectrum.x_unit == "Hz" and spectrum.sample_interval == 1000.0
    assert spectrum[0].scale["gain"] == 1.0
