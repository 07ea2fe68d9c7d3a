// A private X display (Xvfb and a window manager) for the native window's tests, and
// what they read of it: the program's window and what the screen shows.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import readline from 'node:readline';
import { eventually } from './harness.mjs';

export function available(program) {
  try {
    execFileSync('sh', ['-c', `command -v ${program}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// Xvfb picks a free display itself and names it on the descriptor given. The
// processes started go into children, for the caller to end.
export async function startDisplay(children, size = '1600x1000') {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', `${size}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  children.push(xvfb);
  const number = await new Promise((resolve, reject) => {
    readline.createInterface({ input: xvfb.stdout }).once('line', resolve);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  const display = `:${number.trim()}`;
  const windowManager = spawn('openbox', [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  children.push(windowManager);
  return display;
}

export const x = (display, program, args, options = { encoding: 'utf8' }) =>
  execFileSync(program, ['-display', display, ...args], options);

// The top-level window with that title, or null.
export function windowByTitle(display, title) {
  const tree = x(display, 'xwininfo', ['-root', '-tree']);
  const line = tree.split('\n').find((l) => l.includes(`"${title}"`));
  return line ? line.trim().split(/\s+/)[0] : null;
}

// The window's client area in root coordinates.
export function windowArea(display, id) {
  const info = x(display, 'xwininfo', ['-id', id]);
  const number = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return { x: number('Absolute upper-left X'), y: number('Absolute upper-left Y'), width: number('Width'), height: number('Height') };
}

// Waits until the screen shows a page (many colours, not a blank window) and keeps it.
export async function showsPage(display, file) {
  await eventually(() => {
    execFileSync('import', ['-display', display, '-window', 'root', file]);
    const colours = Number(execFileSync('convert', [file, '-format', '%k', 'info:'], { encoding: 'utf8' }));
    // An empty window with its title bar has some 400 colours; the page, thousands.
    assert.ok(colours > 2000, `the screen shows the page: ${colours} colours`);
  }, 60000);
}

// The pixels of an area of the screen, as RGB bytes.
export function screenPixels(display, area) {
  const crop = `${Math.round(area.width)}x${Math.round(area.height)}+${Math.round(area.x)}+${Math.round(area.y)}`;
  return execFileSync('import', ['-display', display, '-window', 'root', '-crop', crop, '-depth', '8', 'rgb:-'],
    { maxBuffer: 64 * 1024 * 1024 });
}
