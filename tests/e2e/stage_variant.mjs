// A copy of the staged installation (build/stage) whose catalogue is the demo's
// source with some change, made with the makers' tool as a product maker would.
// options.program: a program to run in place of the installed one.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function stageVariant(stage, catalogueJson, edit, options = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrova-e2e-stage-'));
  for (const program of ['kestrova', 'kestrova-catalogue']) {
    const source = program === 'kestrova' && options.program ? options.program : path.join(stage, program);
    fs.copyFileSync(source, path.join(folder, program));
    fs.chmodSync(path.join(folder, program), 0o755);
  }
  fs.mkdirSync(path.join(folder, '_internal'));
  // The update service's module: the update checks load it in a process of their own.
  fs.copyFileSync(path.join(stage, '_internal', 'kestrova-update.so'), path.join(folder, '_internal', 'kestrova-update.so'));
  fs.cpSync(path.join(stage, '_internal', 'web'), path.join(folder, '_internal', 'web'), { recursive: true });
  fs.copyFileSync(path.join(stage, '_internal', 'icon.ico'), path.join(folder, '_internal', 'icon.ico'));
  fs.cpSync(path.join(stage, 'resources'), path.join(folder, 'resources'), { recursive: true });
  const catalogue = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'));
  edit(catalogue[0].fields);
  const source = path.join(folder, 'catalogue.json');
  fs.writeFileSync(source, JSON.stringify(catalogue));
  execFileSync(path.join(folder, 'kestrova-catalogue'), ['make', source, path.join(folder, '_internal', 'app.data')]);
  return folder;
}

// Every node of a tree, depth first.
export function* allNodes(nodes) {
  for (const node of nodes) {
    yield node;
    yield* allNodes(node.children || []);
  }
}

// Takes the node with that id out of the tree and puts it first at the top level.
export function moveToTop(fields, id) {
  const found = [...allNodes(fields.tree)].find((node) => node.id === id);
  const remove = (nodes) => {
    const at = nodes.findIndex((node) => node.id === id);
    if (at >= 0) nodes.splice(at, 1);
    for (const node of nodes) remove(node.children || []);
  };
  remove(fields.tree);
  fields.tree.unshift({ ...found, parent: null });
  return found;
}
