// The jitter and eye panes of the capture report (web/src/report.js), one group per channel
// whose configuration has a "timing" entry (--jitter, --eye): the TIE against edge time, the
// TIE histogram with the dual-Dirac tails, the jitter spectrum with its largest lines, the eye
// diagram as a heat map of its 2-D histogram with the mask and the hits, and the bathtub curve.
// Every chart has its own x axis: drag across it to zoom, double-click to see it whole.
"use strict";
const scopedspTiming = (function () {
  const { si, ticks, base64Bytes, escapeHtml } = scopedspFormat;
  const HISTOGRAM_COLOUR = "#5a7fb0";
  const LEFT_TAIL = "#d00000";
  const RIGHT_TAIL = "#008000";
  const BATHTUB_COLOUR = "#6020a0";
  const MASK_COLOUR = "#e00000";
  const HIT_COLOUR = "#ff00ff";
  // The eye's colour map, from one sample (dark) to the fullest bin (light), on a log scale.
  const STOPS = [[48, 18, 110], [40, 90, 150], [30, 150, 140], [100, 200, 90], [250, 230, 40]];

  const floats = text => new Float32Array(base64Bytes(text));
  const doubles = text => new Float64Array(base64Bytes(text));
  const counts = text => new Uint32Array(base64Bytes(text));

  function pane(parent, kind, note) {
    const block = document.createElement("div");
    block.className = "timing-pane";
    block.dataset.kind = kind;
    parent.appendChild(block);
    if (note) {
      const p = document.createElement("p");
      p.className = "pane-note";
      p.textContent = note;
      block.appendChild(p);
    }
    return block;
  }

  // Tick labels of a log axis: the decades only, with an SI prefix.
  function decades(unit) {
    return (u, splits) => splits.map(v => {
      if (!(v > 0)) return "";
      const mantissa = v / Math.pow(10, Math.floor(Math.log10(v) + 1e-9));
      // "0.1000 ps" as "0.1 ps", "100.0 ps" as "100 ps".
      const text = si(v, unit).replace(/^(-?\d+\.\d*?)0+ /, "$1 ").replace(/\. /, " ");
      return Math.abs(mantissa - 1) < 1e-6 ? text : "";
    });
  }

  // Ticks of a log axis at every `step`-th decade within the scale.
  function decadeSplits(step) {
    return (u, axis, min, max) => {
      const splits = [];
      for (let e = Math.ceil(Math.log10(min) - 1e-9); e <= Math.floor(Math.log10(max) + 1e-9); e++) {
        if (e % step === 0) splits.push(Math.pow(10, e));
      }
      return splits;
    };
  }

  function line(ctx, x0, y0, x1, y1) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
  }

  // Drawing in the plot area only, in canvas pixels.
  function clipped(u, draw) {
    const ctx = u.ctx;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    ctx.lineWidth = devicePixelRatio;
    ctx.font = 11 * devicePixelRatio + "px sans-serif";
    // The axes leave their own alignment behind.
    ctx.textAlign = "left";
    ctx.textBaseline = "alphabetic";
    draw(ctx);
    ctx.restore();
  }

  // (a) TIE against edge time.
  function tieChart(parent, channel, tie, width, height) {
    const times = Array.from(doubles(tie.times));
    const values = Array.from(floats(tie.values));
    const block = pane(parent, "tie");
    const uplot = new uPlot({
      width, height,
      title: channel.name + ": time interval error against edge time (" + tie.count + " edges)",
      scales: { x: { time: false } },
      series: [{}, { stroke: channel.colour, width: 1, points: { show: times.length < 400 } }],
      axes: [{ values: ticks("s"), size: 40 }, { values: ticks("s"), size: 70 }],
      legend: { show: false },
    }, [times, values], block);
    return { kind: "tie", uplot, colour: channel.colour };
  }

  // (b) The TIE histogram, counts on a log axis, and the fitted tails rho * N(mu, sigma) scaled
  // to counts per bin.
  function histogramChart(parent, channel, tie, fit, fitReason, width, height) {
    const h = tie.histogram;
    const binCounts = counts(h.counts);
    const binWidth = h.high > h.low ? (h.high - h.low) / h.bins : Math.max(Math.abs(h.low) * 1e-3, 1e-15);
    const largest = Math.max(1, ...binCounts);
    const x0 = h.low - 2 * binWidth;
    const x1 = h.low + (h.bins + 2) * binWidth;
    const note = fit
      ? "Dual-Dirac fit (red: left tail, green: right tail, each drawn to its mean): left tail \u03bc " + si(fit.muLeft, "s") + ", \u03c3 " + si(fit.sigmaLeft, "s") +
        ", \u03c1 " + fit.rhoLeft.toPrecision(3) + "; right tail \u03bc " + si(fit.muRight, "s") + ", \u03c3 " +
        si(fit.sigmaRight, "s") + ", \u03c1 " + fit.rhoRight.toPrecision(3) + " (" + fit.tailEdges +
        " edges each); RJ " + si(fit.rj, "s") + " rms, DJ(\u03b4\u03b4) " + si(fit.dj, "s") + ", TJ at BER " +
        fit.ber.toExponential(0) + " " + si(fit.tj, "s") + "."
      : "No dual-Dirac fit: " + fitReason;
    const block = pane(parent, "histogram", note);
    const gaussian = (x, mu, sigma, rho) =>
      h.total * rho * binWidth * Math.exp(-0.5 * ((x - mu) / sigma) ** 2) / (sigma * Math.sqrt(2 * Math.PI));
    const uplot = new uPlot({
      width, height,
      title: channel.name + ": TIE histogram (" + h.total + " edges, " + h.bins + " bins of " + si(binWidth, "s") + ")",
      scales: { x: { time: false, range: () => [x0, x1] }, y: { distr: 3, range: () => [0.5, largest * 2] } },
      series: [{}, { stroke: HISTOGRAM_COLOUR, paths: () => null, points: { show: false } }],
      axes: [{ values: ticks("s"), size: 40 }, { size: 60, space: 12, splits: decadeSplits(1) }],
      legend: { show: false },
      hooks: { draw: [u => clipped(u, ctx => {
        ctx.fillStyle = HISTOGRAM_COLOUR;
        const base = u.valToPos(0.5, "y", true);
        binCounts.forEach((count, k) => {
          if (count === 0) return;
          const left = u.valToPos(h.low + k * binWidth, "x", true);
          const right = u.valToPos(h.low + (k + 1) * binWidth, "x", true);
          const top = u.valToPos(count, "y", true);
          ctx.fillRect(left, top, Math.max(right - left - devicePixelRatio, devicePixelRatio), base - top);
        });
        if (!fit) return;
        ctx.lineWidth = 2 * devicePixelRatio;
        // Each tail's Gaussian from the edge of the chart to its mean, the side it models.
        for (const [mu, sigma, rho, colour, from, to] of
             [[fit.muLeft, fit.sigmaLeft, fit.rhoLeft, LEFT_TAIL, x0, Math.min(fit.muLeft, x1)],
              [fit.muRight, fit.sigmaRight, fit.rhoRight, RIGHT_TAIL, Math.max(fit.muRight, x0), x1]]) {
          if (!(sigma > 0) || !(to > from)) continue;
          ctx.strokeStyle = colour;
          ctx.beginPath();
          let drawing = false;
          for (let i = 0; i <= 400; i++) {
            const x = from + (to - from) * i / 400;
            const expected = gaussian(x, mu, sigma, rho);
            if (expected < 0.5) { drawing = false; continue; }
            const px = u.valToPos(x, "x", true);
            const py = u.valToPos(expected, "y", true);
            if (drawing) ctx.lineTo(px, py); else ctx.moveTo(px, py);
            drawing = true;
          }
          ctx.stroke();
        }
      })] },
    }, [[x0, x1], [null, null]], block);
    return { kind: "histogram", uplot, colour: HISTOGRAM_COLOUR, counts: binCounts, total: h.total };
  }

  // (c) The amplitude of the TIE spectrum against frequency, its largest lines marked.
  function spectrumChart(parent, channel, spectrum, width, height) {
    const frequencies = Array.from(doubles(spectrum.frequencies));
    const amplitudes = Array.from(floats(spectrum.amplitudes), a => (a > 0 ? a : null));
    const block = pane(parent, "jitter-spectrum", "Largest lines: " + (spectrum.lines.length
      ? spectrum.lines.map(l => si(l.frequency, "Hz") + " " + si(l.amplitude, "s")).join(", ")
      : "none") + " (peak amplitude; bins of " + si(spectrum.binWidth, "Hz") + ").");
    const uplot = new uPlot({
      width, height,
      title: channel.name + ": jitter spectrum (TIE amplitude, peak)",
      scales: { x: { time: false }, y: { distr: 3 } },
      series: [{}, { stroke: channel.colour, width: 1, points: { show: false } }],
      axes: [{ values: ticks("Hz"), size: 40 }, { values: decades("s"), space: 12, splits: decadeSplits(1), size: 70 }],
      legend: { show: false },
      hooks: { draw: [u => clipped(u, ctx => {
        ctx.strokeStyle = LEFT_TAIL;
        ctx.fillStyle = "#202020";
        spectrum.lines.forEach((l, i) => {
          const x = u.valToPos(l.frequency, "x", true);
          const y = u.valToPos(l.amplitude, "y", true);
          ctx.beginPath();
          ctx.arc(x, y, 4 * devicePixelRatio, 0, 2 * Math.PI);
          ctx.stroke();
          ctx.fillText((i + 1) + ": " + si(l.frequency, "Hz"), x + 6 * devicePixelRatio, y - 4 * devicePixelRatio);
        });
      })] },
    }, [frequencies, amplitudes], block);
    return { kind: "jitter-spectrum", uplot, colour: channel.colour };
  }

  function colourOf(count, largest) {
    const f = Math.log1p(count) / Math.log1p(largest) * (STOPS.length - 1);
    const i = Math.min(Math.floor(f), STOPS.length - 2);
    const w = f - i;
    return STOPS[i].map((c, k) => Math.round(c + (STOPS[i + 1][k] - c) * w));
  }

  // One pixel per bin, row 0 the highest level bin; a bin without samples stays transparent.
  function binImage(eye, binCounts) {
    const canvas = document.createElement("canvas");
    canvas.width = eye.timeBins;
    canvas.height = eye.levelBins;
    const ctx = canvas.getContext("2d");
    const image = ctx.createImageData(eye.timeBins, eye.levelBins);
    const largest = binCounts.reduce((a, b) => Math.max(a, b), 1);  // any number of bins
    for (let level = 0; level < eye.levelBins; level++) {
      for (let t = 0; t < eye.timeBins; t++) {
        const count = binCounts[level * eye.timeBins + t];
        if (count === 0) continue;
        const at = 4 * ((eye.levelBins - 1 - level) * eye.timeBins + t);
        image.data.set([...colourOf(count, largest), 255], at);
      }
    }
    ctx.putImageData(image, 0, 0);
    return canvas;
  }

  // (d) The eye: the heat map, the mask polygons and the hits.
  function eyeChart(parent, channel, eye, width, height) {
    const binCounts = counts(eye.counts);
    const image = binImage(eye, binCounts);
    const hits = floats(eye.hits);
    const block = pane(parent, "eye", "Heat map of " + eye.timeBins + " \u00d7 " + eye.levelBins +
      " bins (" + eye.nonzeroBins + " hold samples); mask in red, " + hits.length / 2 + " hits marked.");
    const toggle = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.checked = true;
    toggle.append(box, " mask and hits");
    block.appendChild(toggle);
    const uplot = new uPlot({
      width, height,
      title: channel.name + ": eye diagram (time in UI)",
      scales: { x: { time: false, range: () => [eye.timeStart, eye.timeStop] },
                y: { range: () => [eye.levelLow, eye.levelHigh] } },
      series: [{}, { stroke: "#000000", paths: () => null, points: { show: false } }],
      axes: [{ size: 40 }, { values: ticks(channel.unit), size: 70 }],
      legend: { show: false },
      hooks: { draw: [u => clipped(u, ctx => {
        ctx.imageSmoothingEnabled = false;
        const left = u.valToPos(eye.timeStart, "x", true);
        const right = u.valToPos(eye.timeStop, "x", true);
        const top = u.valToPos(eye.levelHigh, "y", true);
        const bottom = u.valToPos(eye.levelLow, "y", true);
        ctx.drawImage(image, left, top, right - left, bottom - top);
        if (!box.checked) return;
        ctx.strokeStyle = MASK_COLOUR;
        ctx.fillStyle = "rgba(224, 0, 0, 0.15)";
        ctx.lineWidth = 2 * devicePixelRatio;
        for (const polygon of eye.mask) {
          ctx.beginPath();
          polygon.forEach(([x, y], i) => {
            const px = u.valToPos(x, "x", true);
            const py = u.valToPos(eye.zeroLevel + y * eye.amplitude, "y", true);
            if (i === 0) ctx.moveTo(px, py); else ctx.lineTo(px, py);
          });
          ctx.closePath();
          ctx.fill();
          ctx.stroke();
        }
        ctx.strokeStyle = HIT_COLOUR;
        ctx.lineWidth = devicePixelRatio;
        const r = 3 * devicePixelRatio;
        for (let i = 0; i < hits.length; i += 2) {
          const px = u.valToPos(hits[i], "x", true);
          const py = u.valToPos(hits[i + 1], "y", true);
          line(ctx, px - r, py - r, px + r, py + r);
          line(ctx, px - r, py + r, px + r, py - r);
        }
      })] },
    }, [[eye.timeStart, eye.timeStop], [null, null]], block);
    box.addEventListener("change", () => uplot.redraw(false, false));
    return { kind: "eye", uplot, image, nonzeroBins: eye.nonzeroBins, maskToggle: box };
  }

  // (e) The bathtub curve: BER against sampling time in UI, log scale, the BER of TJ marked.
  function bathtubChart(parent, channel, bathtub, fit, width, height) {
    const phases = Array.from(doubles(bathtub.phases));
    const ber = Array.from(doubles(bathtub.ber), b => (b >= 1e-18 ? b : null));
    const target = fit ? fit.ber : null;
    const block = pane(parent, "bathtub", "BER by the dual-Dirac fit of the crossings, against the sampling " +
      "time in UI (0 and 1 at the mean crossings); values below 1e-18 are left out.");
    const uplot = new uPlot({
      width, height,
      title: channel.name + ": bathtub curve",
      scales: { x: { time: false, range: () => [0, 1] }, y: { distr: 3, range: () => [1e-18, 1] } },
      series: [{}, { stroke: BATHTUB_COLOUR, width: 2, points: { show: false } }],
      axes: [{ size: 40 }, { size: 60, space: 12, splits: decadeSplits(3),
                                 values: (u, splits) => splits.map(v => (v === null ? "" : v.toExponential(0))) }],
      legend: { show: false },
      hooks: { draw: [u => clipped(u, ctx => {
        if (target === null) return;
        const y = u.valToPos(target, "y", true);
        ctx.strokeStyle = "#707070";
        ctx.setLineDash([4, 3]);
        line(ctx, u.bbox.left, y, u.bbox.left + u.bbox.width, y);
        ctx.fillStyle = "#404040";
        ctx.fillText("BER " + target.toExponential(0), u.bbox.left + 4 * devicePixelRatio, y - 3 * devicePixelRatio);
      })] },
    }, [phases, ber], block);
    return { kind: "bathtub", uplot, colour: BATHTUB_COLOUR };
  }

  // Appends channel's panes (channel.timing) to #timing; returns them, each with its kind,
  // uPlot and what tests read ({channel, kind, uplot, colour | image, ...}).
  function makeTiming(channel, index, width, height) {
    const t = channel.timing;
    const host = document.getElementById("timing");
    if (!t || !host) return [];
    const group = document.createElement("div");
    group.className = "timing";
    group.id = "timing-" + index;
    group.innerHTML = "<h3>" + escapeHtml(channel.name) + "</h3>";
    host.appendChild(group);
    const panes = [];
    if (t.tie) {
      panes.push(tieChart(group, channel, t.tie, width, height));
      panes.push(histogramChart(group, channel, t.tie, t.fit, t.fitReason, width, height));
    }
    if (t.spectrum) panes.push(spectrumChart(group, channel, t.spectrum, width, height));
    else pane(group, "jitter-spectrum", channel.name + ": no jitter spectrum (" + t.spectrumReason + ")");
    if (t.eye) {
      const side = Math.min(width, 2 * height + 200);
      panes.push(eyeChart(group, channel, t.eye, side, Math.round(side * 0.6)));
      if (t.bathtub) panes.push(bathtubChart(group, channel, t.bathtub, t.fit, side, height));
      else pane(group, "bathtub", channel.name + ": no bathtub curve (" + t.bathtubReason + ")");
    }
    return panes.map(p => Object.assign(p, { channel: index }));
  }

  return { makeTiming };
})();
