// The interactive capture report of scopedsp-measure --html. The page holds, per channel, its
// samples as float32 blocks and a min/max pyramid (base64 script elements), and a configuration
// (the "report-config" JSON element); this script draws one plot per channel on a shared time
// axis with uPlot, and wires the zoom, the pan, the cursors, the hiding of channels, the
// spectra (spectrum.js), the jitter and eye panes (timing.js) and the list of a measurement's
// occurrences; numbers are written by format.js. What it offers to tests and benchmarks is on
// window.scopedspReport.
"use strict";
(function () {
  const config = JSON.parse(document.getElementById("report-config").textContent);
  const channels = config.channels;
  const PLOT_HEIGHT = 220;
  // Samples shown one by one below this many per pixel; above, the pyramid level whose bucket is
  // at most that many samples long (about two points, a bucket's min and max, per pixel).
  const RAW_PER_PIXEL = 16;
  const { si, ticks, base64Bytes, escapeHtml } = scopedspFormat;
  const { makeSpectrum } = scopedspSpectrum;
  const { makeTiming } = scopedspTiming;

  // ---- Decoding, each block once, when it is first needed.
  const decoded = new Map();
  function bytes(id) {
    return base64Bytes(document.getElementById(id).textContent);
  }
  // The block's values, or null while the browser has not read it yet (the finer pyramid
  // levels and the samples come after this script).
  function array(id, Type) {
    let values = decoded.get(id);
    if (!values) {
      if (!document.getElementById(id)) return null;
      values = new Type(bytes(id));
      decoded.set(id, values);
    }
    return values;
  }
  let complete = false;
  document.addEventListener("DOMContentLoaded", () => { complete = true; setView(view[0], view[1]); });
  function available(id) {
    return complete || document.getElementById(id) !== null;
  }
  // A sample as read: float32 blocks, or a binary capture's 16-bit codes through its scale
  // (gain * (code - centre) + offset, in double as the reader computes it).
  function sample(channel, index) {
    const id = channel.blocks[Math.floor(index / channel.block)];
    if (channel.codes) {
      const { gain, centre, offset } = channel.codes;
      return gain * (array(id, Int16Array)[index % channel.block] - centre) + offset;
    }
    return array(id, Float32Array)[index % channel.block];
  }

  // ---- The shared view.
  const full = [Math.min(...channels.map(c => c.start)),
                Math.max(...channels.map(c => c.start + Math.max(c.count - 1, 1) * c.interval))];
  let view = full.slice();
  const cursors = [null, null];
  let nextCursor = 0;
  const plots = [];

  // The points of channel over [t0, t1] for a plot width pixels wide: [times, values], null
  // where a value is not finite.
  function traceData(channel, t0, t1, width) {
    const dt = channel.interval;
    const first = Math.max(0, Math.floor((t0 - channel.start) / dt) - 1);
    const last = Math.min(channel.count, Math.ceil((t1 - channel.start) / dt) + 2);
    const perPixel = (last - first) / Math.max(width, 1);
    const times = [];
    const values = [];
    const blocksThere = () => {
      for (let b = Math.floor(first / channel.block); b * channel.block < last; b++) {
        if (!available(channel.blocks[b])) return false;
      }
      return true;
    };
    if (perPixel < RAW_PER_PIXEL && blocksThere()) {
      for (let i = first; i < last; i++) {
        const v = sample(channel, i);
        times.push(channel.start + i * dt);
        values.push(isFinite(v) ? v : null);
      }
      return [times, values];
    }
    // The coarsest level with buckets of at most perPixel samples among those the browser has
    // read (the coarse ones are there before this script; else the finest there is).
    const usable = channel.pyramid.filter(candidate => available(candidate.id));
    let level = usable[0];
    for (const candidate of usable) {
      if (candidate.bucket <= perPixel) level = candidate;
    }
    const extremes = array(level.id, Float32Array);
    const b0 = Math.floor(first / level.bucket);
    const b1 = Math.min(extremes.length / 2, Math.ceil(last / level.bucket));
    for (let b = b0; b < b1; b++) {
      const t = channel.start + (b * level.bucket + level.bucket / 2) * dt;
      const low = extremes[2 * b];
      const high = extremes[2 * b + 1];
      times.push(t, t);
      values.push(isFinite(low) ? low : null, isFinite(high) ? high : null);
    }
    return [times, values];
  }

  function valueRange(channel) {
    const coarse = array(channel.pyramid[channel.pyramid.length - 1].id, Float32Array);
    let low = Infinity;
    let high = -Infinity;
    for (const v of coarse) {
      if (isFinite(v)) { low = Math.min(low, v); high = Math.max(high, v); }
    }
    for (const level of channel.levels) {
      if (isFinite(level.value)) { low = Math.min(low, level.value); high = Math.max(high, level.value); }
    }
    if (!isFinite(low)) return [-1, 1];
    const margin = high > low ? (high - low) * 0.05 : Math.max(Math.abs(high) * 0.1, 1);
    return [low - margin, high + margin];
  }

  function setView(t0, t1) {
    if (!(t1 > t0)) return;
    view = [t0, t1];
    for (const p of plots) p.uplot.setData(traceData(p.channel, t0, t1, p.uplot.bbox.width / devicePixelRatio));
    showCursors();
  }

  // ---- Overlays drawn on a channel's canvas: levels, crossings, cursors.
  function drawOverlays(u, channel) {
    const ctx = u.ctx;
    const { left, top, width, height } = u.bbox;
    ctx.save();
    ctx.beginPath();
    ctx.rect(left, top, width, height);
    ctx.clip();
    ctx.lineWidth = devicePixelRatio;
    ctx.font = 11 * devicePixelRatio + "px sans-serif";
    const placed = [];
    for (const level of channel.levels) {
      const y = u.valToPos(level.value, "y", true);
      ctx.strokeStyle = level.reference ? "#8a8a8a" : "#606060";
      ctx.setLineDash(level.reference ? [2, 3] : [6, 4]);
      ctx.beginPath();
      ctx.moveTo(left, y);
      ctx.lineTo(left + width, y);
      ctx.stroke();
      placed.push({ y, label: level.label });
    }
    ctx.setLineDash([]);
    // Labels closer than their height share one ("high 3.3 V, 90 %"), drawn above the lines.
    placed.sort((a, b) => a.y - b.y);
    const lineHeight = 13 * devicePixelRatio;
    const merged = [];
    for (const p of placed) {
      const last = merged[merged.length - 1];
      if (last && p.y - last.y < lineHeight) { last.label += ", " + p.label; last.y = (last.y + p.y) / 2; }
      else merged.push({ y: p.y, label: p.label });
    }
    ctx.fillStyle = "#404040";
    for (const m of merged) {
      ctx.fillText(m.label, left + width - ctx.measureText(m.label).width - 4, m.y - 3);
    }
    const t = channel.transitions;
    if (t && channel.mesial !== undefined) {
      ctx.strokeStyle = "#d00000";
      const y = u.valToPos(channel.mesial, "y", true);
      // Marked only where they stand apart (fewer than one per 8 pixels).
      const first = lowerBound(t.mesial, view[0]);
      const end = lowerBound(t.mesial, view[1]);
      for (let i = first; end - first <= width / (8 * devicePixelRatio) && i < end; i++) {
        ctx.beginPath();
        ctx.arc(u.valToPos(t.mesial[i], "x", true), y, 4 * devicePixelRatio, 0, 2 * Math.PI);
        ctx.stroke();
      }
    }
    ctx.strokeStyle = "#000000";
    cursors.forEach((time, i) => {
      if (time === null) return;
      const x = u.valToPos(time, "x", true);
      ctx.setLineDash(i === 0 ? [] : [4, 2]);
      ctx.beginPath();
      ctx.moveTo(x, top);
      ctx.lineTo(x, top + height);
      ctx.stroke();
    });
    ctx.restore();
  }

  function lowerBound(sorted, value) {
    let lo = 0;
    let hi = sorted.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (sorted[mid] < value) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  function makePlot(channel, index, width) {
    const block = document.createElement("div");
    block.className = "channel";
    block.id = "channel-" + index;
    document.getElementById("plots").appendChild(block);
    const range = valueRange(channel);
    let downX = null;
    const uplot = new uPlot({
      width, height: PLOT_HEIGHT,
      title: channel.name + (channel.unit ? " (" + channel.unit + ")" : ""),
      scales: { x: { time: false, range: () => view }, y: { range: () => range } },
      series: [{}, { label: channel.name, stroke: channel.colour, width: 1, points: { show: false } }],
      axes: [{ values: ticks(config.xUnit || "s"), size: 40 }, { values: ticks(channel.unit), size: 70 }],
      legend: { show: false },
      cursor: { drag: { x: true, y: false, setScale: false } },
      hooks: {
        setSelect: [u => {
          if (u.select.width > 2) {
            const t0 = u.posToVal(u.select.left, "x");
            const t1 = u.posToVal(u.select.left + u.select.width, "x");
            u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
            setView(t0, t1);
          }
        }],
        draw: [u => drawOverlays(u, channel)],
      },
    }, traceData(channel, view[0], view[1], width), block);
    uplot.over.addEventListener("mousedown", e => { downX = e.clientX; });
    uplot.over.addEventListener("click", e => {
      if (downX !== null && Math.abs(e.clientX - downX) > 2) return;
      cursors[nextCursor] = uplot.posToVal(e.offsetX, "x");
      nextCursor = 1 - nextCursor;
      showCursors();
    });
    uplot.over.addEventListener("dblclick", () => setView(full[0], full[1]));
    uplot.over.addEventListener("wheel", e => {
      e.preventDefault();
      const span = view[1] - view[0];
      if (e.ctrlKey) {
        const at = uplot.posToVal(e.offsetX, "x");
        const factor = e.deltaY > 0 ? 2 : 0.5;
        setView(at - (at - view[0]) * factor, at + (view[1] - at) * factor);
      } else {
        const shift = Math.sign(e.deltaY || e.deltaX) * span * 0.1;
        setView(view[0] + shift, view[1] + shift);
      }
    }, { passive: false });
    return { channel, uplot, block };
  }

  // ---- Cursors and their readout.
  function valueAt(channel, time) {
    const index = Math.round((time - channel.start) / channel.interval);
    if (index < 0 || index >= channel.count) return null;
    const v = sample(channel, index);
    return isFinite(v) ? v : null;
  }
  function cell(text, value) {
    return "<td data-value=\"" + (value === null || value === undefined ? "null" : value) + "\">" + text + "</td>";
  }
  function showCursors() {
    for (const p of plots) p.uplot.redraw(false, false);
    const [t1, t2] = cursors;
    const dt = t1 !== null && t2 !== null ? t2 - t1 : null;
    let html = "<table id=\"cursor-table\"><tr><th></th><th>t1</th><th>t2</th><th>\u0394</th></tr>" +
      "<tr><th>time</th>" + cell(si(t1, "s"), t1) + cell(si(t2, "s"), t2) + cell(si(dt, "s"), dt) + "</tr>" +
      "<tr><th>1/\u0394t</th><td></td><td></td>" + cell(dt ? si(1 / Math.abs(dt), "Hz") : "n/a", dt ? 1 / Math.abs(dt) : null) + "</tr>";
    for (const p of plots) {
      const c = p.channel;
      const v1 = t1 === null ? null : valueAt(c, t1);
      const v2 = t2 === null ? null : valueAt(c, t2);
      const d = v1 !== null && v2 !== null ? v2 - v1 : null;
      html += "<tr><th>" + escapeHtml(c.name) + "</th>" + cell(si(v1, c.unit), v1) + cell(si(v2, c.unit), v2) + cell(si(d, c.unit), d) + "</tr>";
    }
    document.getElementById("cursors").innerHTML = html + "</table>";
  }

  // ---- A measurement's occurrences, and the span of record each stands for.
  const SPANS = {
    rise_time: "rising", rise_slew_rate: "rising", fall_time: "falling", fall_slew_rate: "falling",
    overshoot: "each", undershoot: "each", preshoot: "each",
    period: "cycle", frequency: "cycle", positive_duty: "cycle", negative_duty: "cycle",
    cycle_mean: "cycle", cycle_rms: "cycle", positive_width: "high", negative_width: "low",
  };
  function occurrenceSpans(channel, name) {
    const t = channel.transitions;
    const kind = SPANS[name];
    if (!t || !kind) return [];
    const spans = [];
    const n = t.mesial.length;
    for (let i = 0; i < n; i++) {
      const edge = [Math.min(t.proximal[i], t.distal[i]), Math.max(t.proximal[i], t.distal[i])];
      if (kind === "each") spans.push(edge);
      else if (kind === "rising" && t.rising[i]) spans.push(edge);
      else if (kind === "falling" && !t.rising[i]) spans.push(edge);
      else if (kind === "cycle" && t.rising[i]) {
        const next = t.rising.indexOf(true, i + 1);
        if (next > 0) spans.push([t.mesial[i], t.mesial[next]]);
      } else if ((kind === "high" && t.rising[i]) || (kind === "low" && !t.rising[i])) {
        if (i + 1 < n) spans.push([t.mesial[i], t.mesial[i + 1]]);
      }
    }
    return spans;
  }
  function listOccurrences(row) {
    const channel = channels[Number(row.dataset.channel)];
    const name = row.dataset.measurement;
    const values = (channel.occurrences || {})[name] || [];
    const spans = occurrenceSpans(channel, name);
    const zoomable = spans.length === values.length;
    const unit = row.querySelector(".value").textContent.replace(/^[-0-9.e+]+ ?/, "").replace(/^[pn\u00b5mkMGT](?=\S)/, "");
    const box = document.getElementById("occurrences");
    box.innerHTML = "<h3>" + escapeHtml(channel.name) + " " + escapeHtml(name) + ": " + values.length + " occurrences" +
      (zoomable ? " (click one to zoom to it)" : "") + "</h3><ol></ol>";
    const list = box.querySelector("ol");
    values.forEach((value, i) => {
      const item = document.createElement("li");
      item.dataset.value = String(value);
      item.textContent = si(value, unit) + (zoomable ? " at " + si(spans[i][0], "s") : "");
      if (zoomable) {
        item.className = "zoomable";
        item.addEventListener("click", () => {
          const [a, b] = spans[i];
          const margin = Math.max((b - a) * 0.5, channel.interval * 4);
          setView(a - margin, b + margin);
        });
      }
      list.appendChild(item);
    });
  }

  // ---- The page.
  function controls() {
    const box = document.getElementById("controls");
    box.innerHTML = "<span class=\"help\">Drag across a plot to zoom, double-click to see the whole record, " +
      "wheel or \u2190/\u2192 to pan, ctrl+wheel or +/\u2212 to zoom; a click places cursor 1, the next cursor 2.</span> ";
    plots.forEach((p, i) => {
      const label = document.createElement("label");
      const box2 = document.createElement("input");
      box2.type = "checkbox";
      box2.checked = true;
      box2.id = "show-" + i;
      box2.addEventListener("change", () => p.uplot.setSeries(1, { show: box2.checked }));
      label.appendChild(box2);
      label.appendChild(document.createTextNode(" " + p.channel.name));
      box.appendChild(label);
    });
  }
  document.addEventListener("keydown", e => {
    const span = view[1] - view[0];
    const middle = (view[0] + view[1]) / 2;
    if (e.key === "ArrowLeft") setView(view[0] - span * 0.1, view[1] - span * 0.1);
    else if (e.key === "ArrowRight") setView(view[0] + span * 0.1, view[1] + span * 0.1);
    else if (e.key === "+" || e.key === "=") setView(middle - span / 4, middle + span / 4);
    else if (e.key === "-") setView(middle - span, middle + span);
    else if (e.key === "Home" || e.key === "0") setView(full[0], full[1]);
  });
  document.getElementById("measurements").addEventListener("click", e => {
    const row = e.target.closest("tr[data-measurement]");
    if (row && Number(row.dataset.count) > 1) listOccurrences(row);
  });

  const width = Math.max(400, Math.min(document.documentElement.clientWidth - 40, 1400));
  document.getElementById("exactness").textContent =
    "Samples are stored as 32-bit floats (each within 6.0e-8 of its value, relative) or as the " +
    "capture's own 16-bit codes; in this file " + channels.map(c => c.name + " " +
      (c.codes ? "as its codes, exactly as read" : c.float32Error === 0 ? "exactly as read" :
       "at most " + si(c.float32Error, c.unit) + " from the values read")).join(", ") +
    ". The figures were measured on the values read.";
  channels.forEach((channel, i) => plots.push(makePlot(channel, i, width)));
  controls();
  showCursors();
  channels.forEach(channel => makeSpectrum(channel, width, PLOT_HEIGHT));
  const timing = [];
  channels.forEach((channel, i) => timing.push(...makeTiming(channel, i, width, PLOT_HEIGHT)));
  performance.mark("scopedsp-first-trace");

  window.scopedspReport = {
    plots, channels, full, timing,
    view: () => view.slice(),
    sample,
    cursors: () => cursors.slice(),
    setView,
  };
})();
