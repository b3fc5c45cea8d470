// Submits forms as a person would, in the system's chromium, through the whole installed product:
// lighttpd running formgate, mail to the local SMTP server. Checks the page shown afterwards and the
// mail received, and saves a screenshot of every page.
// Usage: node browser_test.mjs BIN_DIR WORK_DIR
import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { createInterface } from 'node:readline';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tooling = path.resolve(here, '../../.tooling');
const { chromium } = createRequire(path.join(tooling, 'package.json'))('playwright-core');
const [binDir, workDir] = process.argv.slice(2);
const python = '/usr/bin/python3';
const screenshots = path.join(workDir, 'screenshots');

let stack, info, browser, page;

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, name);
    try { fs.accessSync(candidate, fs.constants.X_OK); return candidate; } catch { /* next */ }
  }
  throw new Error(`${name} is not on PATH; run scripts/bootstrap`);
}

function startStack() {
  fs.rmSync(workDir, { recursive: true, force: true });
  fs.mkdirSync(screenshots, { recursive: true });
  stack = spawn(python, [path.join(here, 'stack.py'), 'serve', '--json', '--test-forms',
    '--bin-dir', binDir, '--root', path.join(workDir, 'tree')], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: stack.stdout });
    lines.once('line', (line) => resolve(JSON.parse(line)));
    stack.once('exit', (code) => reject(new Error(`the stack ended with status ${code} before it was up`)));
  });
}

function mails() {
  return JSON.parse(execFileSync(python, [path.join(here, 'maildir_reader.py'), info.maildir], { encoding: 'utf8' }));
}

// python3-dkim's verdict on a stored message, with the stack's published key served as its DNS.
function dkimVerdict(mail) {
  const file = path.join(workDir, 'dkim-check.eml');
  fs.writeFileSync(file, Buffer.from(mail.raw, 'latin1'));
  return execFileSync(python, [path.join(here, '../mail/dkim_tool.py'), 'verify', file, info.dkim_record],
    { encoding: 'utf8' }).trim();
}

// Failure pages each leave one level-1 entry in formgate's log.
function loggedFailures() {
  const log = fs.existsSync(info.log) ? fs.readFileSync(info.log, 'latin1') : '';
  return (log.match(/\|\d{5,}\] Quillpost Failed: /g) || []).length;
}

function header(mail, name) {
  const found = mail.headers.find(([n]) => n.toLowerCase() === name.toLowerCase());
  return found ? found[1] : undefined;
}

// The order in which formgate lists a form without SORTORDER: 17 buckets of h = h * 33 + signed byte,
// buckets ascending, newest key first within a bucket.
function mapOrder(namesInInsertionOrder) {
  const bucket = (name) => {
    let h = 0;
    for (const byte of Buffer.from(name)) h = (Math.imul(h, 33) + (byte > 127 ? byte - 256 : byte)) >>> 0;
    return h % 17;
  };
  return namesInInsertionOrder.map((name, i) => ({ name, b: bucket(name), i }))
    .sort((x, y) => x.b - y.b || y.i - x.i).map((e) => e.name);
}

function assertMailShape(mail) {
  assert.equal(header(mail, 'MIME-Version'), '1.0');
  assert.equal(mail.content_type, 'multipart/mixed');
  assert.equal(mail.boundary, 'divider');
  assert.equal(mail.parts.length, 1);
  assert.deepEqual([mail.parts[0].content_type, mail.parts[0].charset, mail.parts[0].transfer_encoding],
    ['text/plain', 'us-ascii', '7bit']);
}

async function submitForm(form, shot) {
  const navigation = page.waitForNavigation({ waitUntil: 'load' });
  const button = form.locator('[type=submit]');
  if (await button.count()) await button.first().click();
  else await form.evaluate((f) => f.requestSubmit());
  await navigation;
  await page.screenshot({ path: path.join(screenshots, `${shot}.png`), fullPage: true });
}

async function submit(formId, shot, fill) {
  await page.goto(`${info.url}/e2e/`);
  const form = page.locator(`#${formId}`);
  await fill(form);
  await submitForm(form, shot);
}

// The installed sample forms, with the values a visitor would give (the browser test's own forms left out).
function sampleForms() {
  return execFileSync(python, [path.join(here, 'sample_forms.py'), info.samples_dir], { encoding: 'utf8' })
    .split('\n').filter(Boolean).map((line) => JSON.parse(line)).filter((form) => !form.page.startsWith('e2e/'));
}

async function fillLikeAVisitor(form, fields) {
  for (const [name, value, kind] of fields) {
    const field = form.locator(`[name="${name}"]`);
    if (kind === 'select') await field.selectOption(value);
    else if (kind === 'checkbox' || kind === 'radio') await form.locator(`[name="${name}"][value="${value}"]`).check();
    else if (kind !== 'hidden') await field.fill(value);
  }
}

before(async () => {
  info = await startStack();
  browser = await chromium.launch({
    executablePath: findOnPath('chromium'),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--no-first-run',
      ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  browser.on('disconnected', () => console.error('chromium ended'));
});

// A fresh page for every test, so that one crashed renderer cannot take the others with it.
beforeEach(async () => {
  page = await browser.newPage();
  page.on('crash', () => console.error(`page crashed at ${page.url()}`));
});

afterEach(async () => {
  await page?.close();
});

after(async () => {
  await browser?.close();
  if (stack && stack.exitCode === null) {
    const ended = new Promise((resolve) => stack.once('exit', resolve));
    stack.kill('SIGTERM');
    await ended;
  }
});

test('a POST with a multi-line textarea, a select and two checkboxes gets the built-in page and its mail', async () => {
  const before = mails().length;
  await submit('order', 'order-result', async (form) => {
    await form.locator('[name=name]').fill('Ann <b>Lee</b>');
    await form.locator('[name=email]').fill('ann@example.test');
    await form.locator('[name=colour]').selectOption('green');
    await form.locator('[name=extra][value="gift wrap"]').check();
    await form.locator('[name=extra][value=express]').check();
    await form.locator('[name=message]').fill('First line\n.dot line\nlast line');
  });
  assert.equal(await page.locator('h1').textContent(), 'Form Sent Successfully');
  const rows = await page.locator('table tr').evaluateAll((trs) => trs.map((tr) => tr.innerText.split('\t')));
  assert.deepEqual(rows.map(([name]) => name), ['name', 'email', 'colour', 'extra', 'message']);
  assert.equal(rows[0][1], 'Ann <b>Lee</b>', 'the value is shown as text, not as markup');
  assert.equal(await page.locator('table b b').count(), 0);
  assert.equal(rows[3][1], 'gift wrap, express');
  assert.equal(await page.locator('a', { hasText: 'Back To Site' }).getAttribute('href'), '/e2e/');

  const received = mails();
  assert.equal(received.length, before + 1);
  const mail = received.at(-1);
  assertMailShape(mail);
  assert.equal(header(mail, 'From'), 'ann@example.test');
  assert.equal(header(mail, 'To'), 'forms@example.test');
  assert.equal(header(mail, 'Subject'), 'Browser order');
  assert.deepEqual(mail.envelope_to, ['forms@example.test']);
  assert.equal(mail.envelope_from, 'ann@example.test');
  assert.deepEqual(mail.body_lines, ['name:  Ann <b>Lee</b>', 'email:  ann@example.test', 'colour:  green',
    'extra:  gift wrap, express', 'message:  First line', '.dot line', 'last line']);
});

test('a GET with TEMPLATE_WEB gets the template page with the visitor\'s values and mails every field', async () => {
  const before = mails().length;
  await submit('feedback', 'feedback-template', async (form) => {
    await form.locator('[name=name]').fill('Bob');
    await form.locator('[name=topic]').selectOption('billing');
    await form.locator('[name=copies]').fill('3');
  });
  assert.match(page.url(), /\/cgi-bin\/formgate\?TEMPLATE_WEB=e2e_thanks\.htm&/);
  assert.equal(await page.locator('#thanks').textContent(), 'Thank you, Bob!');
  assert.equal(await page.locator('#topic').textContent(), 'Topic: billing');
  assert.equal(await page.locator('#billing').count(), 1);
  assert.equal(await page.locator('#general').count(), 0);
  assert.equal(await page.locator('#total').textContent(), 'Price of 3 copies: 12.00');
  assert.equal(await page.locator('#method').textContent(), 'Sent with GET.');

  const received = mails();
  assert.equal(received.length, before + 1);
  const mail = received.at(-1);
  assertMailShape(mail);
  assert.equal(header(mail, 'To'), 'sales@example.test');
  assert.equal(header(mail, 'Subject'), 'Browser feedback');
  assert.deepEqual(mail.envelope_to, ['sales@example.test']);
  const values = { EMAIL: 'QuillpostLite', TEMPLATE_WEB: 'e2e_thanks.htm', NAME: 'Bob', TOPIC: 'billing', COPIES: '3' };
  const listed = mapOrder(['TEMPLATE_WEB', 'RECIPIENT', 'SUBJECT', 'NAME', 'TOPIC', 'COPIES', 'EMAIL'])
    .filter((name) => name in values);
  assert.deepEqual(mail.body_lines, listed.map((name) => `${name}:  ${values[name]}`));
});

test('text beyond ASCII is shown as typed on the answer pages and arrives decoded and signed', async () => {
  const name = 'Zoë – 東京';
  const message = 'Grüße 😀\n.dot line';
  const before = mails().length;
  await page.goto(`${info.url}/e2e/international.html`);
  const order = page.locator('#intl-order');
  await order.locator('[name=SUBJECT]').fill(`Bestellung für ${name}`);
  await order.locator('[name=name]').fill(name);
  await order.locator('[name=message]').fill(message);
  await submitForm(order, 'international-result');
  // What a person sees: the page's text as the browser decoded it.
  const rows = await page.locator('table tr').evaluateAll((trs) => trs.map((tr) => tr.innerText.split('\t')));
  assert.deepEqual(rows[0], ['name', name]);
  assert.match(rows[1][1], /^Grüße 😀\s+\.dot line$/);

  let received = mails();
  assert.equal(received.length, before + 1);
  let mail = received.at(-1);
  const decoded = (m, n) => (m.decoded_headers.find(([h]) => h.toLowerCase() === n.toLowerCase()) || [])[1];
  assert.equal(decoded(mail, 'Subject'), `Bestellung für ${name}`);
  assert.match(header(mail, 'Subject'), /^=\?utf-8\?B\?/, 'the raw Subject is encoded words');
  assert.deepEqual([mail.parts[0].charset, mail.parts[0].transfer_encoding], ['utf-8', 'quoted-printable']);
  assert.deepEqual(mail.body_lines, [`name:  ${name}`, `message:  ${message.split('\n')[0]}`, '.dot line']);
  assert.ok(mail.raw.split('\r\n').every((line) => line.length <= 998 && !/[\x80-\xff]/.test(line)));
  assert.equal(dkimVerdict(mail), 'True');

  await page.goto(`${info.url}/e2e/international.html`);
  const feedback = page.locator('#intl-feedback');
  await feedback.locator('[name=name]').fill(name);
  await feedback.locator('[name=copies]').fill('2');
  await submitForm(feedback, 'international-template');
  assert.equal(await page.locator('#thanks').textContent(), `Thank you, ${name}!`);
  received = mails();
  assert.equal(received.length, before + 2);
  assert.ok(received.at(-1).body_lines.includes(`NAME:  ${name}`));
});

test('a multipart POST uploads two files that arrive as attachments with their exact bytes and names', async () => {
  const before = mails().length;
  const cv = Buffer.concat([Buffer.from('%PDF-1.4\r\n'), Buffer.from(Array.from({ length: 300000 }, (_, i) => (i * 7919) % 256))]);
  const photo = Buffer.from(Array.from({ length: 70001 }, (_, i) => (i * 31 + 5) % 256));
  const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
  await submit('upload', 'upload-result', async (form) => {
    await form.locator('[name=name]').fill('Ann');
    await form.locator('[name=cv]').setInputFiles({ name: 'cv (Ann).pdf', mimeType: 'application/pdf', buffer: cv });
    await form.locator('[name=photo]').setInputFiles({ name: 'parcel.png', mimeType: 'image/png', buffer: photo });
  });
  assert.equal(await page.locator('h1').textContent(), 'Form Sent Successfully');
  const rows = await page.locator('table tr').evaluateAll((trs) => trs.map((tr) => tr.innerText.split('\t')));
  assert.deepEqual(rows, [['name', 'Ann'], ['cv', 'cv (Ann).pdf'], ['photo', 'parcel.png']]);

  const received = mails();
  assert.equal(received.length, before + 1);
  const mail = received.at(-1);
  assert.equal(header(mail, 'Subject'), 'Browser upload');
  assert.deepEqual(mail.body_lines, ['name:  Ann', 'cv:  cv (Ann).pdf', 'photo:  parcel.png']);
  assert.deepEqual(mail.parts.slice(1).map((p) => [p.filename, p.sha256, p.content_type]),
    [['cv (Ann).pdf', sha256(cv), 'application/pdf'], ['parcel.png', sha256(photo), 'image/png']]);
  assert.deepEqual(fs.readdirSync(info.spool).filter((f) => f.endsWith('.TMP')), [], 'no uploaded file is left');
});

test('an upload of a type the site does not take is refused with 413 and sends nothing', async () => {
  const [before, failuresBefore] = [mails().length, loggedFailures()];
  await page.goto(`${info.url}/e2e/`);
  const form = page.locator('#upload');
  await form.locator('[name=cv]').setInputFiles({ name: 'setup.exe', mimeType: 'application/octet-stream', buffer: Buffer.from('MZ') });
  const answer = page.waitForResponse((r) => r.url().endsWith('/cgi-bin/formgate'));
  await submitForm(form, 'upload-refused');
  assert.equal((await answer).status(), 413);
  assert.equal(await page.locator('h1').textContent(), 'Form Was Not Processed');
  assert.match(await page.locator('center').innerText(), /The file 'setup\.exe' is not accepted: this form accepts only files of the types pdf,jpg,png,txt\./);
  assert.equal(mails().length, before);
  assert.equal(loggedFailures(), failuresBefore + 1);
  assert.deepEqual(fs.readdirSync(info.spool).filter((f) => f.endsWith('.TMP')), []);
});

const refusals = [
  {
    form: 'callback', shot: 'callback-missing-field', logged: 1, fill: (f) => f.locator('[name=name]').fill('Cy'),
    expect: async () => {
      assert.equal(await page.locator('h1').textContent(), 'Form Was Not Processed');
      const text = await page.locator('center').innerText();
      assert.match(text, /the following required fields are incomplete:/);
      assert.match(text, /\nphone\s*$/);
      assert.doesNotMatch(text, /\nname\n/);
    },
  },
  {
    form: 'newsletter', shot: 'newsletter-redirect', logged: 0, fill: async () => {},
    expect: async () => {
      assert.equal(new URL(page.url()).pathname, '/e2e/missing.html');
      assert.equal(await page.locator('#missing').count(), 1);
    },
  },
  {
    form: 'relay', shot: 'relay-refused', logged: 1, fill: (f) => f.locator('[name=text]').fill('buy now'),
    expect: async () => {
      assert.equal(await page.locator('h1').textContent(), 'Form Was Not Processed');
      assert.match(await page.locator('center').innerText(), /This request names a recipient that is not allowed\./);
    },
  },
];

for (const { form, shot, logged, fill, expect } of refusals) {
  test(`the ${form} form is refused with its page and sends no mail`, async () => {
    const [before, failuresBefore] = [mails().length, loggedFailures()];
    await submit(form, shot, fill);
    await expect();
    assert.equal(mails().length, before, 'no mail for a refused request');
    assert.equal(loggedFailures(), failuresBefore + logged);
  });
}

test('a submission from a page of another site is refused by the referrer check', async () => {
  const [before, failuresBefore] = [mails().length, loggedFailures()];
  await page.goto(`${info.url}/cgi-bin/formgate?name=Eve&SUBJECT=Spam`, { referer: 'http://elsewhere.test/form.html' });
  await page.screenshot({ path: path.join(screenshots, 'foreign-referrer.png'), fullPage: true });
  assert.equal(await page.locator('h1').textContent(), 'Form Was Not Processed');
  assert.match(await page.locator('center').innerText(),
    /This request was submitted from a Form with Insufficent Permissions\./);
  assert.equal(mails().length, before);
  assert.equal(loggedFailures(), failuresBefore + 1);
});

// Without scripts every form posts as a plain browser does; the contact form's fetch() falls back to that.
test('every installed sample form, filled in as a visitor would without scripts, is answered and mailed', async () => {
  const forms = sampleForms();
  assert.ok(forms.length > 0, `no sample form in ${info.samples_dir} posts to formgate`);
  await page.close();
  const noScripts = await browser.newContext({ javaScriptEnabled: false });
  page = await noScripts.newPage();
  for (const form of forms) {
    const before = mails().length;
    await page.goto(`${info.url}/${form.page}`);
    const element = page.locator('form[action*=formgate]').nth(form.index);
    await fillLikeAVisitor(element, form.fields);
    await submitForm(element, `sample-${form.page.replace(/[^A-Za-z0-9]+/g, '-')}-${form.index}`);
    const text = await page.locator('body').innerText();
    assert.doesNotMatch(text, /Form Was Not Processed|Web Template File Not Found/, `${form.page}: ${text}`);
    const mailing = !form.fields.some(([name, value]) => name.toUpperCase() === 'DISABLE_MAIL' && value);
    assert.equal(mails().length, before + (mailing ? 1 : 0), `${form.page}: mail received`);
  }
});

test('the contact form posts with fetch() and shows the JSON answer in the page', async () => {
  const before = mails().length;
  await page.goto(`${info.url}/contact.html`);
  const answer = page.locator('#contact-answer');
  const form = page.locator('#contact');
  const jsonAnswers = [];
  page.on('response', async (response) => {
    if (response.url().endsWith('/cgi-bin/formgate')) jsonAnswers.push([response.status(), response.headers()['content-type']]);
  });

  // EMAIL's default is given only after the required check, so an empty address is missing too.
  await form.locator('[name=name]').fill('Dee');
  await form.locator('[type=submit]').click();
  await answer.filter({ hasText: 'Please fill in: email, comments.' }).waitFor();
  assert.equal(mails().length, before, 'no mail while required fields are empty');

  await form.locator('[name=email]').fill('dee@example.test');
  await form.locator('[name=comments]').fill('Sent by a script.');
  await form.locator('[type=submit]').click();
  await answer.filter({ hasText: 'Thank you, your message has been sent.' }).waitFor();
  await page.screenshot({ path: path.join(screenshots, 'contact-fetch.png'), fullPage: true });
  assert.match(page.url(), /\/contact\.html$/, 'the page stayed');
  assert.deepEqual(jsonAnswers, [[400, 'application/json'], [200, 'application/json']]);
  assert.equal(await form.locator('[name=email]').inputValue(), '', 'the form was reset');
  const received = mails();
  assert.equal(received.length, before + 1);
  assert.equal(header(received.at(-1), 'Subject'), 'Message from the contact form');
  assert.ok(received.at(-1).body_lines.includes('comments:  Sent by a script.'));
});

// A bot: a script that fills every field of the page, the hidden honeypot included, and posts.
test('a bot filling every field, hidden ones included, gets the success page and sends no mail', async () => {
  const before = mails().length;
  const logBefore = fs.existsSync(info.log) ? fs.readFileSync(info.log, 'latin1') : '';
  await page.close();
  const bot = await browser.newContext({ javaScriptEnabled: false });
  page = await bot.newPage();
  await page.goto(`${info.url}/contact.html`);
  await page.locator('#contact').evaluate((form) => {
    for (const field of form.querySelectorAll('input[type=text], textarea')) field.value = `bot ${field.name}`;
    for (const field of form.querySelectorAll('input[name=email]')) field.value = 'bot@spam.example';
  });
  const navigation = page.waitForNavigation({ waitUntil: 'load' });
  await page.locator('#contact [type=submit]').click();
  await navigation;
  await page.screenshot({ path: path.join(screenshots, 'honeypot-bot.png'), fullPage: true });
  assert.equal(await page.locator('h1').textContent(), 'Thank you, bot name!');
  assert.match(await page.locator('body').innerText(), /Your message has been sent\./);
  assert.equal(mails().length, before, 'no mail for the bot');
  const logged = fs.readFileSync(info.log, 'latin1').slice(logBefore.length);
  assert.match(logged, /\] Honeypot field website filled: answered as sent, no mail sent\.\n/);
});
