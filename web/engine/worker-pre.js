// Runs first in the engine worker (tavik.js). Each message posted to the
// worker is one input line, queued here as UTF-8 bytes with a line end; each
// line the engine writes is posted back as one string.
var Module = typeof Module !== 'undefined' ? Module : {};

Module.tavikInput = (function () {
  const encoder = new TextEncoder();
  const chunks = [];   // Uint8Array per message, the first one partly read
  let offset = 0;      // read position inside chunks[0]
  let waiter = null;   // resolves a pending wait when a message arrives
  let waitTimer = 0;

  // A message-channel round trip is one task of the event loop: unlike a
  // zero timer it is never clamped to 4 ms, so a pending test costs only the
  // messages it lets through.
  const channel = new MessageChannel();
  const YIELD_GAP_MS = 5;
  let yieldResolve = null;
  let lastYield = -YIELD_GAP_MS;
  channel.port1.onmessage = function () {
    const resolve = yieldResolve;
    yieldResolve = null;
    if (resolve) resolve();
  };

  function wake() {
    if (!waiter) return;
    const resolve = waiter;
    waiter = null;
    clearTimeout(waitTimer);
    resolve();
  }

  self.onmessage = function (event) {
    const text = typeof event.data === 'string' ? event.data : String(event.data);
    chunks.push(encoder.encode(text + '\n'));
    wake();
  };

  return {
    hasInput: function () { return chunks.length > 0; },
    takeByte: function () {
      if (chunks.length === 0) return -1;
      const chunk = chunks[0];
      const b = chunk[offset++];
      if (offset >= chunk.length) { chunks.shift(); offset = 0; }
      return b;
    },
    // Resolves when a message arrives, or after timeoutMs (negative: never).
    waitInput: function (timeoutMs) {
      if (chunks.length > 0) return Promise.resolve();
      return new Promise(function (resolve) {
        waiter = resolve;
        if (timeoutMs >= 0) waitTimer = setTimeout(wake, timeoutMs);
      });
    },
    // The pending test yields at most once every YIELD_GAP_MS.
    yieldDue: function () { return performance.now() - lastYield >= YIELD_GAP_MS; },
    yieldOnce: function () {
      lastYield = performance.now();
      return new Promise(function (resolve) {
        yieldResolve = resolve;
        channel.port2.postMessage(0);
      });
    },
  };
})();

// The opening book, book.bin beside tavik.js, is in the engine's file system
// at /book.bin before main runs (the run waits for it), so that the first
// "setoption name BookFile value /book.bin" finds it. A build without a book
// just has none: the option then answers with its error line.
Module.preRun = (Module.preRun || []).concat(function () {
  addRunDependency('book');
  fetch('book.bin')
    .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
    .then(function (data) { if (data) FS.writeFile('/book.bin', new Uint8Array(data)); })
    .catch(function () {})
    .finally(function () { removeRunDependency('book'); });
});

Module.print = function (line) { postMessage(line); };
// The engine writes nothing to standard error: what comes there is the
// runtime's own trouble, for the console rather than the interface.
Module.printErr = function (line) { console.error(line); };

// "quit" ends the program as natively: exit() throws the runtime's ExitStatus
// out of the running code, and the worker closes instead of reporting it as
// an uncaught error. The runtime also calls this when main first suspends
// to wait for input (an Asyncify stack is then saved): that is no exit.
Module.quit = function (status, toThrow) {
  if (typeof Asyncify === 'undefined' || !Asyncify.currData) self.close();
  throw toThrow;
};
self.addEventListener('error', function (event) {
  if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
});
self.addEventListener('unhandledrejection', function (event) {
  if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
});
