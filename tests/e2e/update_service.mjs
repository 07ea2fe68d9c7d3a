// The update service of the browser tests: the unit tests' HTTPS peer
// (tests/unit/update/update_peer.py) on loopback, with a CA and a server certificate
// made by openssl at test time, and the installer key pair made by
// scripts/sign-installer; signed update archives to serve.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const run = (program, args, options = {}) => execFileSync(program, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });

// A CA and a certificate for "localhost" (and 127.0.0.1) signed by it.
function makeCertificates(dir) {
  const file = (name) => path.join(dir, name);
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes'];
  run('openssl', ['req', '-x509', ...ec, '-keyout', file('ca.key'), '-out', file('ca.pem'), '-days', '2',
    '-subj', '/CN=Kestrova browser test CA']);
  fs.writeFileSync(file('server.ext'), 'subjectAltName=DNS:localhost,IP:127.0.0.1\n');
  run('openssl', ['req', ...ec, '-keyout', file('server.key'), '-out', file('server.csr'), '-subj', '/CN=localhost']);
  run('openssl', ['x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
    '-CAcreateserial', '-out', file('server.pem'), '-days', '2', '-extfile', file('server.ext')]);
  return { ca: file('ca.pem'), cert: file('server.pem'), key: file('server.key') };
}

// The maker's key pair: sign(file) writes file + ".sig"; publicKey is what the build takes.
export function makeInstallerKeys(sourceDir, dir) {
  const tool = path.join(sourceDir, 'scripts', 'sign-installer');
  const keyFile = path.join(dir, 'maker.pem');
  run(tool, ['new-key', keyFile]);
  return {
    keyFile,
    publicKey: run(tool, ['public-key', keyFile], { encoding: 'utf8' }).trim(),
    sign: (file) => run(tool, ['sign', keyFile, file]),
  };
}

// Starts the service. configure(document) sets what it answers (account, password,
// versions, links), read by the service at every request.
export async function startUpdateService(sourceDir) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-e2e-updates-'));
  const certificates = makeCertificates(dir);
  const root = path.join(dir, 'files');
  fs.mkdirSync(root);
  const configFile = path.join(dir, 'config.json');
  const recordFile = path.join(dir, 'requests.jsonl');
  const configure = (document) => {
    fs.writeFileSync(configFile + '.tmp', JSON.stringify(document));
    fs.renameSync(configFile + '.tmp', configFile);
  };
  configure({ account: '', password: '', versions: {}, links: {} });
  const child = spawn('python3', [path.join(sourceDir, 'tests', 'unit', 'update', 'update_peer.py'),
    certificates.cert, certificates.key, root, configFile, recordFile], { stdio: ['ignore', 'pipe', 'inherit'] });
  // A test that fails before its cleanup must not leave the service holding the
  // runner's output open: the runner would wait for it and report a timeout instead.
  process.once('exit', () => child.kill('SIGKILL'));
  const port = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', (line) => resolve(Number(line)));
    child.once('exit', (code) => reject(new Error('the update service ended with ' + code)));
  });
  const address = `https://localhost:${port}`;
  return {
    dir,
    root,
    port,
    address,
    caFile: certificates.ca,
    configure,
    // Where a file of root is served; mode: "", "break", "ignore-range", "error", "slow",
    // "stall-half", "redirect" (see update_peer.py).
    fileAddress: (name, mode = '') => `${address}/files/${mode ? mode + '/' : ''}${name}`,
    // Every request so far, oldest first.
    requests: () => (fs.existsSync(recordFile) ? fs.readFileSync(recordFile, 'utf8') : '')
      .split('\n').filter((line) => line).map((line) => JSON.parse(line)),
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
    remove() { fs.rmSync(dir, { recursive: true, force: true }); },
  };
}

// An update archive of the service's root: the files given (name -> content or a
// path to copy) at its top, as "zip -j" packs them.
export function packArchive(service, archiveName, files) {
  const folder = fs.mkdtempSync(path.join(service.dir, 'archive-'));
  const names = [];
  for (const [name, content] of Object.entries(files)) {
    const target = path.join(folder, name);
    if (content instanceof Buffer || typeof content === 'string') fs.writeFileSync(target, content);
    else fs.copyFileSync(content.copy, target);
    names.push(target);
  }
  const archive = path.join(service.root, archiveName);
  fs.rmSync(archive, { force: true });
  run('zip', ['-q', '-j', '-X', archive, ...names]);
  return archive;
}

// A test installer: a script that writes its first argument (the installation
// folder the program passes) into the marker file.
export function markerInstaller(marker) {
  return `#!/bin/sh\nprintf '%s' "$1" > '${marker}.tmp'\nmv '${marker}.tmp' '${marker}'\n`;
}

// Starts a program built to reach the service its environment names, with the home
// folder given, and waits for its address. options: cwd, home, probe (the service's
// own address unless given), publicKey, account, password, env (more variables).
export async function startWithService(program, args, service, options) {
  const child = spawn(program, args, {
    cwd: options.cwd,
    env: {
      ...process.env,
      HOME: options.home,
      ...options.env,
      KESTROVA_TEST_UPDATE_SERVICE: service.address,
      KESTROVA_TEST_UPDATE_PROBE: options.probe ?? service.address + '/',
      KESTROVA_TEST_UPDATE_ACCOUNT: options.account,
      KESTROVA_TEST_UPDATE_PASSWORD: options.password,
      KESTROVA_TEST_UPDATE_PUBLIC_KEY: options.publicKey ?? '',
      KESTROVA_TEST_UPDATE_CA_FILE: service.caFile,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const out = [];
  child.stdout.on('data', (chunk) => out.push(chunk));
  child.stderr.on('data', (chunk) => out.push(chunk));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    exited.then(({ code }) => reject(new Error(`${program} ended with ${code}:\n${Buffer.concat(out)}`)));
  });
  return {
    url,
    pid: child.pid,
    exited,
    running: () => child.exitCode === null && child.signalCode === null,
    // Standard output and error together, the installer's included.
    output: () => Buffer.concat(out).toString(),
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill('SIGTERM');
      await exited;
    },
  };
}

// The main page of a started program, once its client is connected and the tree shown.
export async function openMainPage(browser, program) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(program.url);
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  await page.locator('.q-tree').first().waitFor();
  return page;
}

export const offerDialog = (page) => page.locator('[data-test="dialog-update"]');
export const waitDialog = (page) => page.locator('[data-test="dialog-wait"]');
export const toast = (page, text) => page.locator('.q-notification').filter({ hasText: text });
