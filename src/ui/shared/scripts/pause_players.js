// Stops the central area's video and audio players, which play on while hidden.
(() => {
  for (const id of ['video_view', 'audio_view']) {
    const player = document.getElementById(id);
    if (player && typeof player.pause === 'function') player.pause();
  }
})()
