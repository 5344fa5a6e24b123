// The sounds of the board, made by the page with the Web Audio API (no
// files): a move, a capture, a check and the game's end, each a short
// shaped tone. A mute switch turns them off; every sound asked for is
// logged in played (the tests read it).
let audio = null;
export const sound = { muted: false, played: [] };

const SHAPES = {
  move: [[520, 0, 0.07]],
  capture: [[300, 0, 0.05], [180, 0.04, 0.09]],
  check: [[660, 0, 0.08], [880, 0.09, 0.1]],
  end: [[523, 0, 0.14], [659, 0.14, 0.14], [784, 0.28, 0.3]],
};

export function playSound(kind) {
  if (sound.muted || !SHAPES[kind]) return;
  sound.played.push(kind);
  try {
    audio ??= new AudioContext();
    if (audio.state === 'suspended') audio.resume();
    const now = audio.currentTime + 0.01;
    for (const [freq, start, length] of SHAPES[kind]) {
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      osc.type = kind === 'capture' ? 'square' : 'triangle';
      osc.frequency.value = freq;
      gain.gain.setValueAtTime(0.0001, now + start);
      gain.gain.exponentialRampToValueAtTime(0.15, now + start + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, now + start + length);
      osc.connect(gain).connect(audio.destination);
      osc.start(now + start);
      osc.stop(now + start + length + 0.02);
    }
  } catch { /* no audio in this browser: silence */ }
}
