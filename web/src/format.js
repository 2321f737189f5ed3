// Numbers and text for the capture report (web/src/report.js): SI prefixes, tick labels,
// escaping, and base64 decoding. Loaded before the report's other scripts, in the same page.
"use strict";
const scopedspFormat = (function () {
  // ---- Numbers for people: four significant digits and an SI prefix.
  const PREFIXES = [[-12, "p"], [-9, "n"], [-6, "\u00b5"], [-3, "m"], [0, ""], [3, "k"],
                    [6, "M"], [9, "G"], [12, "T"]];
  function prefixFor(magnitude) {
    if (!(magnitude > 0) || !isFinite(magnitude)) return PREFIXES[4];
    const exponent = Math.floor(Math.log10(magnitude) / 3) * 3;
    return PREFIXES.find(p => p[0] === exponent) ||
           (exponent < -12 ? PREFIXES[0] : PREFIXES[PREFIXES.length - 1]);
  }
  function takesPrefix(unit) {
    return !["", "%", "dB", "dBc", "bits", "deg"].includes(unit);
  }
  function si(value, unit) {
    if (value === null || !isFinite(value)) return "n/a";
    if (value === 0 || !takesPrefix(unit)) return value.toPrecision(4) + (unit ? " " + unit : "");
    const [exponent, symbol] = prefixFor(Math.abs(value));
    return (value / Math.pow(10, exponent)).toPrecision(4) + " " + symbol + unit;
  }
  // Tick labels of one axis in the prefix its largest tick needs.
  function ticks(unit) {
    return (u, splits) => {
      const largest = Math.max(...splits.map(Math.abs));
      const [exponent, symbol] = takesPrefix(unit) ? prefixFor(largest) : [0, ""];
      const step = splits.length > 1 ? Math.abs(splits[1] - splits[0]) : largest;
      const scaled = step / Math.pow(10, exponent);
      const decimals = Math.max(0, Math.min(9, -Math.floor(Math.log10(scaled) + 1e-9)));
      return splits.map(v => (v / Math.pow(10, exponent)).toFixed(decimals) + " " + symbol + unit);
    };
  }

  function base64Bytes(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text).buffer;
    const binary = atob(text);
    const out = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
    return out.buffer;
  }
  function escapeHtml(text) {
    return text.replace(/[&<>"]/g, ch => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;" })[ch]);
  }
  return { prefixFor, takesPrefix, si, ticks, base64Bytes, escapeHtml };
})();
