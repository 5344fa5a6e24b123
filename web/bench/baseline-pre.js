// The baseline build without Asyncify starts main only once its input has
// arrived: one message with every line of the run.
(function () {
  let ready = false, started = false;
  const queued = self.onmessage;
  function start() {
    if (ready && !started && Module.tavikInput.hasInput()) {
      started = true;
      try { callMain([]); } catch (e) { postMessage('# baseline stopped: ' + e.message); }
    }
  }
  self.onmessage = function (event) { queued(event); start(); };
  Module.onRuntimeInitialized = function () { ready = true; start(); };
})();
