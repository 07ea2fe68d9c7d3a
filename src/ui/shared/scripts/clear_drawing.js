// Makes every pixel of the drawing transparent; the canvas's settings stay.
(() => {
  const canvas = document.getElementById('canvas');
  if (canvas) canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
})()
