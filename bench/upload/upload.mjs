// A large file uploaded through the program's upload route (curl -F, as a browser
// posts it) against copying the same file with cp on the same disk, paired round by
// round in alternating order; and the server's peak resident memory during each
// upload over its resident memory just before. The route flushes the file to disk
// before it answers, so the peer is cp followed by a sync of the copy (plain cp, whose
// copy may still be in memory, is printed aside). Prints figures; never fails on them.
// Usage: node bench/upload/upload.mjs [STAGE_FOLDER=build/stage] [SIZE_MIB=1024] [ROUNDS=5]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { keepForRemoval, removeTemporary, startProgram } from '../main_page/bench_program.mjs';

const stage = path.resolve(process.argv[2] || 'build/stage');
const sizeMiB = Number(process.argv[3] || 1024);
const rounds = Number(process.argv[4] || 5);

const scratch = keepForRemoval(fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-upload-bench-')));
const source = path.join(scratch, 'film.mp4');
{
  const block = Buffer.alloc(1024 * 1024);
  const out = fs.openSync(source, 'w');
  for (let i = 0; i < sizeMiB; i++) {
    for (let at = 0; at < block.length; at += 8) block.writeDoubleLE(Math.random(), at);
    fs.writeSync(out, block);
  }
  fs.closeSync(out);
}

const program = await startProgram(stage);
const address = new URL(program.url);
const lessonFolder = (() => {
  const root = path.join(program.home, 'kestrova');
  return () => {
    for (const product of fs.readdirSync(root)) {
      const folder = path.join(root, product, 'my_lesson');
      if (fs.existsSync(folder)) return folder;
    }
    throw new Error('no lesson folder under ' + root);
  };
})();

const status = (pid, field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
const seconds = (run) => {
  const started = process.hrtime.bigint();
  run();
  return Number(process.hrtime.bigint() - started) / 1e9;
};
const settle = () => execFileSync('sync');

// A new page for each round: its upload box's address, and the cookie the window would hold.
async function uploadTarget() {
  const answer = await fetch(program.url);
  const cookie = answer.headers.get('set-cookie').split(';')[0];
  const html = await answer.text();
  const data = JSON.parse(/<script id="page-data" type="application\/json">([\s\S]*?)<\/script>/.exec(html)[1]);
  const box = data.elements.find((e) => e.tag === 'q-uploader' && String(e.props.accept || '').includes('.mp4'));
  return { url: `${address.origin}${box.props.url}`, cookie };
}

function upload(target) {
  const answer = execFileSync('curl', ['-sS', '-o', '/dev/null', '-w', '%{http_code}', '-H', `Cookie: ${target.cookie}`,
    '-H', `Origin: ${address.origin}`, '-F', `file=@${source};type=video/mp4`, target.url], { encoding: 'utf8' });
  if (answer !== '200') throw new Error('upload answered ' + answer);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const rows = [];
execFileSync('cat', [source], { stdio: ['ignore', 'ignore', 'inherit'] });  // in the page cache for both
try {
  for (let round = 0; round < rounds; round++) {
    const target = await uploadTarget();
    const copy = path.join(scratch, 'copy.mp4');
    const row = {};
    const measureUpload = () => {
      settle();
      fs.writeFileSync(`/proc/${program.pid}/clear_refs`, '5');  // the peak starts again from here
      const before = status(program.pid, 'VmRSS');
      row.upload = seconds(() => upload(target));
      row.rssGrowth = status(program.pid, 'VmHWM') - before;
      for (const name of fs.readdirSync(lessonFolder())) if (name.endsWith('.mp4')) fs.rmSync(path.join(lessonFolder(), name));
    };
    const measureCopy = () => {
      settle();
      row.cp = seconds(() => execFileSync('cp', [source, copy]));
      fs.rmSync(copy);
      settle();
      row.cpSynced = seconds(() => execFileSync('sh', ['-c', 'cp "$1" "$2" && sync "$2"', 'sh', source, copy]));
      fs.rmSync(copy);
    };
    if (round % 2 === 0) { measureUpload(); measureCopy(); } else { measureCopy(); measureUpload(); }
    rows.push(row);
    const mibps = (s) => (sizeMiB / s).toFixed(0);
    console.log(`round ${round + 1}: upload ${row.upload.toFixed(2)} s (${mibps(row.upload)} MiB/s), ` +
      `cp ${row.cp.toFixed(2)} s (${mibps(row.cp)} MiB/s), cp+fsync ${row.cpSynced.toFixed(2)} s, ` +
      `upload/cp+fsync throughput ${(row.cpSynced / row.upload).toFixed(2)}× (upload/plain cp ${(row.cp / row.upload).toFixed(2)}×), ` +
      `server RSS +${row.rssGrowth.toFixed(1)} MiB`);
  }
  console.log(`\n${sizeMiB} MiB, ${rounds} paired rounds (medians):`);
  console.log(`  upload through the route: ${median(rows.map((r) => r.upload)).toFixed(2)} s`);
  console.log(`  cp + sync: ${median(rows.map((r) => r.cpSynced)).toFixed(2)} s; plain cp: ${median(rows.map((r) => r.cp)).toFixed(2)} s`);
  const ratios = rows.map((r) => r.cpSynced / r.upload);
  console.log(`  throughput against cp + sync, per pair: ${median(ratios).toFixed(2)}× ` +
    `(spread ${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}; ` +
    `against plain cp ${median(rows.map((r) => r.cp / r.upload)).toFixed(2)}×)`);
  console.log(`  server peak RSS growth: median ${median(rows.map((r) => r.rssGrowth)).toFixed(1)} MiB, ` +
    `largest ${Math.max(...rows.map((r) => r.rssGrowth)).toFixed(1)} MiB`);
} finally {
  await program.stop();
  removeTemporary();
}
