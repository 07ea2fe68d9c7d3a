// Scrolls the selected node of the shown tree into view, once the page has drawn the
// selection and the folders opened for it.
(() => {
  const scroll = () => {
    const node = document.querySelector('#left_tree .q-tab-panel .q-tree__node--selected');
    if (node) node.scrollIntoView({ block: 'nearest' });
  };
  requestAnimationFrame(() => requestAnimationFrame(scroll));
})()
