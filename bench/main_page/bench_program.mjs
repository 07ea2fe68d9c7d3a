// What the main page's browser benchmarks share: the generated product of about
// 20,000 nodes, the installed program started with a temporary home, and the
// temporary folders removed at the end.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const temporary = [];

export function keepForRemoval(folder) {
  temporary.push(folder);
  return folder;
}

export function removeTemporary() {
  for (const folder of temporary.splice(0)) fs.rmSync(folder, { recursive: true, force: true });
}

// 20 topics × 10 sections × 99 resources, as bench/main_page/generated_product.cpp.
export function generatedTree() {
  const kinds = ['lesson', 'model', 'table', 'compendium', 'build', 'obj3d'];
  const tree = [];
  for (let t = 1; t <= 20; t++) {
    const topic = { id: `t${t}`, label: `Тема ${t}. Механические явления и их законы`, url: null, type: 'folder', parent: null, children: [] };
    for (let s = 1; s <= 10; s++) {
      const section = { id: `t${t}s${s}`, label: `Раздел ${t}.${s}. Движение и взаимодействие тел`, url: null, type: 'folder', parent: topic.id, children: [] };
      for (let r = 1; r <= 99; r++) {
        const id = `${section.id}r${r}`;
        section.children.push({ id, label: `Ресурс ${r}: опыт, модель или задача`, url: `/resources/generated/${id}.html`, type: kinds[r % kinds.length], parent: section.id });
      }
      topic.children.push(section);
    }
    tree.push(topic);
  }
  return tree;
}

// Median and 95th percentile of a list of times.
export function figures(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p95: at(0.95), count: sorted.length };
}

// The program of an installation folder without its window; url carries the run's
// secret. A home prepared beforehand (a lesson written into it) may be given.
export async function startProgram(folder, home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-home-'))) {
  keepForRemoval(home);
  const child = spawn(path.join(folder, 'kestrova'), ['--no-window'], { cwd: folder, env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', (line) => resolve(line.trim()));
    child.once('exit', (code) => reject(new Error('kestrova ended with ' + code)));
  });
  return {
    url,
    home,
    pid: child.pid,
    async stop() {
      if (child.exitCode !== null) return;
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
  };
}
