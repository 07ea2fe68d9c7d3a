// The shown picture alone on the whole screen.
(() => {
  const picture = document.getElementById('image_view');
  if (!picture) return;
  const enter = picture.requestFullscreen || picture.webkitRequestFullscreen || picture.mozRequestFullScreen || picture.msRequestFullscreen;
  if (!enter) return;
  const asked = enter.call(picture);
  if (asked && asked.catch) asked.catch(() => {});
})()
