// Closes the left drawer where it lies over the page, as a click on its backdrop does
// (the drawer then reports itself closed); beside the page it has no backdrop and stays.
(() => {
  // The element id is on the drawer's content; the backdrop lies beside the drawer.
  const content = document.getElementById('left_tree');
  const holder = content && content.closest('.q-drawer-container');
  const backdrop = holder && holder.querySelector(':scope > .q-drawer__backdrop');
  if (backdrop && !backdrop.classList.contains('hidden')) backdrop.click();
})()
