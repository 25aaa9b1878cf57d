// The page's one form, as the window's first tab: the text, the kind of
// filler, "生成", the result and "复制".
'use strict';

(() => {
  const form = document.getElementById('form');
  const input = document.getElementById('Memo1');
  const output = new window.OutputBox(document.getElementById('Memo2'));
  const generateButton = document.getElementById('Button5');
  const copyButton = document.getElementById('copy');
  const status = document.getElementById('status');
  const kFailures = {
    'too-long': '生成失败：文字太长，这台设备的内存放不下。',
    // The next press loads the core again, but a reload is the sure way.
    core: '生成失败：网页的核心部分没能加载，请重新加载网页后再试。',
    kind: '生成失败：不认识所选的随机字符种类。',
  };

  // "生成" is a plain button: submitting the form first has the browser read
  // every field of it, which took some 100 ms with a long text in the input
  // box. Enter on a kind still submits it, which does the same.
  const generate = async () => {
    if (generateButton.disabled) return;
    generateButton.disabled = true;
    status.textContent = '正在生成…';
    try {
      // The first screenful shows while the rest of the result comes over.
      await output.show(window.Varnelo.generateStream(input.value, form.elements.kind.value));
      await output.complete;
      status.textContent = '';
    } catch (error) {
      // The API's messages are for developers; the failures a user can meet get a sentence.
      status.textContent = kFailures[error.reason] || `生成失败：${error.message}`;
    } finally {
      generateButton.disabled = false;
    }
  };
  generateButton.addEventListener('click', generate);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    generate();
  });

  // On a phone selecting a long text is hard: one button copies all of it.
  copyButton.addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(await output.complete);
    } catch {
      // No clipboard access (an address without https): select it and copy.
      output.selectAll();
      document.execCommand('copy');
    }
    status.textContent = '已复制';
  });

  if ('serviceWorker' in navigator) navigator.serviceWorker.register('service-worker.js');
})();
