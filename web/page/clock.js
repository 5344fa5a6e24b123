// Two chess clocks with an increment (Fischer): the side to move's clock
// runs; pressing it adds the increment and starts the other. Times in ms.

export const TIME_CONTROLS = [
  { id: '1+0', base: 60000, inc: 0 },
  { id: '3+2', base: 180000, inc: 2000 },
  { id: '5+0', base: 300000, inc: 0 },
  { id: '10+5', base: 600000, inc: 5000 },
  { id: '15+10', base: 900000, inc: 10000 },
  { id: '30+0', base: 1800000, inc: 0 },
];

export class Clocks {
  // onFlag(colour) when a clock reaches zero; onTick() on every change shown.
  constructor(onFlag, onTick) {
    this.onFlag = onFlag;
    this.onTick = onTick;
    this.timer = 0;
    this.running = null;
    this.left = { white: 0, black: 0 };
    this.inc = 0;
    this.enabled = false;
    this.flagged = null;
  }

  reset(base, inc) {
    this.stop();
    this.left = { white: base, black: base };
    this.inc = inc;
    this.enabled = base > 0;
    this.flagged = null;
    this.onTick();
  }

  // The milliseconds left, the running clock included.
  remaining(colour) {
    if (this.running === colour) return Math.max(0, this.left[colour] - (performance.now() - this.since));
    return this.left[colour];
  }

  start(colour) {
    if (!this.enabled || this.flagged) return;
    this.stop();
    this.running = colour;
    this.since = performance.now();
    this.timer = setInterval(() => this.tick(), 100);
    this.onTick();
  }

  // Stops the running clock, keeping what it used.
  stop() {
    if (this.running) this.left[this.running] = this.remaining(this.running);
    this.running = null;
    clearInterval(this.timer);
    this.timer = 0;
  }

  // The side that moved presses its clock: increment, and the other's starts.
  press(colour) {
    if (!this.enabled || this.flagged) return;
    this.stop();
    this.left[colour] += this.inc;
    this.start(colour === 'white' ? 'black' : 'white');
  }

  tick() {
    const colour = this.running;
    if (colour && this.remaining(colour) <= 0) {
      this.stop();
      this.left[colour] = 0;
      this.flagged = colour;
      this.onTick();
      this.onFlag(colour);
      return;
    }
    this.onTick();
  }
}

// 5:03, or 0:09.4 under ten seconds, as clocks show them.
export function clockText(ms) {
  if (ms < 10000) return `0:0${(Math.floor(ms / 100) / 10).toFixed(1)}`;
  const s = Math.ceil(ms / 1000);
  const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = s % 60;
  return (h ? `${h}:${String(m).padStart(2, '0')}` : `${m}`) + `:${String(sec).padStart(2, '0')}`;
}
