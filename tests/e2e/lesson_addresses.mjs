// What the tests of foreign resource addresses share: a server on another loopback
// port that notes every request it gets, the addresses that would lead there (or out
// of the resources), and a lesson file of resource items with them.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { lessonItem } from './lesson_fixture.mjs';

// Listens on 127.0.0.1 and ::1 at one port, as "localhost" may be either.
export async function listenOnLoopback() {
  const requests = [];
  const answer = (req, res) => {
    requests.push({ url: req.url, cookie: req.headers.cookie ?? '' });
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!DOCTYPE html><body style="background:#c00;color:#fff;font-size:64px">Чужой сервер</body>');
  };
  const servers = [http.createServer(answer)];
  await new Promise((resolve) => servers[0].listen(0, '127.0.0.1', resolve));
  const port = servers[0].address().port;
  const second = http.createServer(answer);
  const onIpv6 = await new Promise((resolve) => {
    second.once('error', () => resolve(false));
    second.listen(port, '::1', () => resolve(true));
  });
  if (onIpv6) servers.push(second);
  return {
    port,
    requests,
    close: () => Promise.all(servers.map((server) => new Promise((resolve) => server.close(resolve)))),
  };
}

// Each would make "http://localhost:PORT" + url an address of the server on port, or
// leave the resources.
export const foreignAddresses = (port) => [
  { id: 'user', label: 'Чужой адрес после имени пользователя', url: `@localhost:${port}/x` },
  { id: 'password', label: 'Чужой адрес после пароля', url: `:0@localhost:${port}/x` },
  { id: 'scheme', label: 'Адрес со схемой', url: `http://localhost:${port}/x` },
  { id: 'slashes', label: 'Адрес с двумя косыми', url: `//localhost:${port}/x` },
  { id: 'backslash', label: 'Адрес с обратными косыми', url: `\\\\localhost:${port}/x` },
  { id: 'dots', label: 'Закодированные точки', url: '/resources/%2e%2e/%2e%2e/x' },
];

// «Мой урок» of resource items ({id, label, url}), written by the makers' tool;
// current: the id of the lesson's current item.
export function writeLesson(stage, demo, home, items, current = null) {
  const folder = path.join(home, 'kestrova', demo.short_name, 'my_lesson');
  fs.mkdirSync(folder, { recursive: true });
  const root = lessonItem('rootlesson', 'Мой урок', 'folder', null,
    items.map(({ id, label, url }) => lessonItem(id, label, 'resource', url)));
  const json = path.join(home, 'lesson.json');
  fs.writeFileSync(json, JSON.stringify({ cur_id: current, name_cur: null, name_par: null, data: [root], url: null }));
  execFileSync(path.join(stage, 'kestrova-catalogue'), ['make', json, path.join(folder, 'my_lesson.m')]);
  return folder;
}
