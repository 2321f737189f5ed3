// The spectrum pane of the capture report (web/src/report.js): one channel's amplitude in dB
// against a logarithmic frequency axis, the fundamental and harmonics marked with their level in
// dBc, and the noise floor (the median bin) drawn.
"use strict";
const scopedspSpectrum = (function () {
  const { si, base64Bytes } = scopedspFormat;

  // Appends the pane of channel (its "spectrum" configuration) to #spectra, width x height.
  function makeSpectrum(channel, width, height) {
    const s = channel.spectrum;
    const block = document.createElement("div");
    block.className = "spectrum";
    document.getElementById("spectra").appendChild(block);
    const frequencies = Array.from(new Float64Array(base64Bytes(s.frequencies)));
    const levels = Array.from(new Float32Array(base64Bytes(s.levels)));
    if (frequencies.length === 0) {
      block.textContent = channel.name + ": no spectrum (" + s.reason + ")";
      return;
    }
    const unit = channel.unit || "unit";
    new uPlot({
      width, height,
      title: channel.name + " spectrum (dB re 1 " + unit + ")" + (s.reason ? ": " + s.reason : ""),
      scales: { x: { time: false, distr: 3 }, y: { range: (u, lo, hi) => [Math.max(lo, hi - 200), hi + 10] } },
      series: [{}, { stroke: channel.colour, width: 1, points: { show: false } }],
      axes: [{ values: (u, splits) => splits.map(v => {
        const mantissa = v / Math.pow(10, Math.floor(Math.log10(v) + 1e-9));
        return Math.abs(mantissa - 1) < 1e-6 ? si(v, "Hz").replace(/\.0+ /, " ") : "";
      }), size: 40 }, { size: 60 }],
      legend: { show: false },
      hooks: { draw: [u => {
        const ctx = u.ctx;
        ctx.save();
        ctx.font = 11 * devicePixelRatio + "px sans-serif";
        // The labels are placed for left-aligned text; the axes leave their own alignment behind.
        ctx.textAlign = "left";
        ctx.textBaseline = "alphabetic";
        ctx.fillStyle = "#202020";
        ctx.strokeStyle = "#d00000";
        // Labels in rows at the top of the plot, each in the first row where it covers none.
        const rowEnds = [];
        const sortedTones = s.tones.slice().sort((a, b) => a.frequency - b.frequency);
        for (const tone of sortedTones) {
          const x = u.valToPos(tone.frequency, "x", true);
          const y = u.valToPos(tone.level, "y", true);
          ctx.beginPath();
          ctx.arc(x, y, 4 * devicePixelRatio, 0, 2 * Math.PI);
          ctx.stroke();
          const label = tone.order === 1 ? "H1 " + si(tone.frequency, "Hz") : "H" + tone.order + " " + tone.dbc.toFixed(1) + " dBc";
          const textWidth = ctx.measureText(label).width;
          let row = rowEnds.findIndex(end => end < x - 2);
          if (row < 0) { row = rowEnds.length; rowEnds.push(0); }
          rowEnds[row] = x + textWidth;
          const labelY = u.bbox.top + (12 + 13 * row) * devicePixelRatio;
          ctx.fillText(label, x, labelY);
          ctx.beginPath();
          ctx.moveTo(x, labelY + 2 * devicePixelRatio);
          ctx.lineTo(x, y - 4 * devicePixelRatio);
          ctx.stroke();
        }
        if (s.noiseFloor !== null) {
          const y = u.valToPos(s.noiseFloor, "y", true);
          ctx.setLineDash([3, 3]);
          ctx.strokeStyle = "#707070";
          ctx.beginPath();
          ctx.moveTo(u.bbox.left, y);
          ctx.lineTo(u.bbox.left + u.bbox.width, y);
          ctx.stroke();
          const text = "noise floor (median bin) " + s.noiseFloor.toFixed(1) + " dB";
          ctx.fillText(text, u.bbox.left + u.bbox.width - ctx.measureText(text).width - 4, y - 3);
        }
        ctx.restore();
      }] },
    }, [frequencies, levels], block);
  }

  return { makeSpectrum };
})();
