// A HOME whose «Мой урок» is made before the program starts (the lesson file, made
// with the makers' tool, and its notes and media files, made with ffmpeg), and the
// lesson tab of the page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { eventually } from './harness.mjs';

// The icon the program gives each kind of item it adds.
const iconOf = { folder: 'folder', resource: 'web_asset', text: 'notes', image: 'landscape', video: 'smart_display', audio: 'music_note' };

// A lesson item as the lesson file holds it; its children name it as their parent.
export const lessonItem = (id, label, type, url, children) => ({
  id, label, url: url ?? null, type, parent: null, icon: iconOf[type],
  ...(children ? { children: children.map((child) => ({ ...child, parent: id })) } : {}),
});

// demo: the product's catalogue fields; its first resource is the lesson's first item.
export function lessonHomes(stage, demo) {
  const programFolder = (home) => path.join(home, 'kestrova', demo.short_name);
  const userFolder = (home) => path.join(programFolder(home), 'my_lesson');
  const resource = demo.tree[0].children[0];

  // The lesson of a HOME: a resource, two notes, a picture, a video, an audio file and
  // a folder; extra: functions of the file namer, each giving one more item.
  function makeLesson(home, { notes = {}, withMedia = true, extra = [] } = {}) {
    const folder = userFolder(home);
    fs.mkdirSync(folder, { recursive: true });
    const file = (name) => path.join(folder, name);
    for (const [name, content] of Object.entries(notes)) fs.writeFileSync(file(name), content);
    if (withMedia) makeMedia(folder);
    const root = lessonItem('rootlesson', 'Мой урок', 'folder', null, [
      lessonItem('les01res', resource.label, 'resource', resource.url),
      lessonItem('les02txt', 'Первая заметка', 'text', file('n1.t')),
      lessonItem('les03pic', 'Оранжевая картинка', 'image', file('pic.png')),
      lessonItem('les04vid', 'Таблица настройки', 'video', file('clip.webm')),
      lessonItem('les05aud', 'Звук ля', 'audio', file('sound.wav')),
      lessonItem('les06fol', 'Папка с длинным названием, которое занимает не одну строку карточки', 'folder', null, [
        lessonItem('les07txt', 'Вложенная заметка', 'text', file('n2.t')),
      ]),
      ...extra.map((made) => made(file)),
    ]);
    writeLesson(home, root);
    return folder;
  }

  // pic.png, clip.webm and sound.wav in the folder.
  function makeMedia(folder) {
    const file = (name) => path.join(folder, name);
    const ffmpeg = (...args) => execFileSync('ffmpeg', ['-loglevel', 'error', '-y', ...args]);
    ffmpeg('-f', 'lavfi', '-i', 'color=c=orange:s=640x400', '-frames:v', '1', file('pic.png'));
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=duration=8:size=320x240:rate=10', '-c:v', 'libvpx', '-b:v', '300k', file('clip.webm'));
    ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:duration=4', file('sound.wav'));
  }

  // The lesson file of a HOME holding the lesson root given.
  function writeLesson(home, root) {
    fs.mkdirSync(userFolder(home), { recursive: true });
    const json = path.join(home, 'lesson.json');
    fs.writeFileSync(json, JSON.stringify({ cur_id: null, name_cur: null, name_par: null, data: [root], url: null }));
    execFileSync(path.join(stage, 'kestrova-catalogue'), ['make', json, path.join(userFolder(home), 'my_lesson.m')]);
  }

  return { programFolder, userFolder, resource, makeLesson, makeMedia, writeLesson };
}

export const lessonPanel = (page) => page.locator('#left_tree .q-tab-panel');
export const lessonTreeLabel = (page, label) =>
  lessonPanel(page).locator('.q-tree__node-header-content').getByText(label, { exact: true });

// The tab bar marks the tab at once; the panel below follows once the server has
// heard of it. The lesson panel is the one with the media upload box (hidden or not),
// and it is open once it is the only panel there.
export async function openLessonTab(page) {
  await page.locator('.q-tab').nth(2).click();
  await eventually(async () => {
    assert.equal(await page.locator('.q-tab--active .q-icon').innerText(), 'menu_book');
    const panels = await lessonPanel(page).evaluateAll((all) => all.map((panel) => Boolean(panel.querySelector('.q-uploader'))));
    assert.deepEqual(panels, [true], 'the lesson panel alone');
  });
}
