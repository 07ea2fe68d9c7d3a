// Makes every pixel of the drawing transparent, as a step the drawing history can take
// back; the canvas's settings stay.
(() => {
  if (window.kestrovaDrawingHistory) {
    window.kestrovaDrawingHistory.clear();
    return;
  }
  const canvas = document.getElementById('canvas');
  if (canvas) canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
})()
