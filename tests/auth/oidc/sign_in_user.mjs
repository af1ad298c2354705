// A person who signs a device in on the sign-in server's own pages: opens
// the verification page, enters the code shown by the device, confirms it,
// signs in on the development login page and consents.
//
//   node sign_in_user.mjs SERVER_ADDRESS CA_FILE VERIFICATION_URI USER_CODE
//
// SERVER_ADDRESS (127.0.0.1:port) is where the verification URI's host is
// served. Exits 0 once the server shows its success page; otherwise prints
// which page was not as expected and exits 1.
import { readFileSync } from 'node:fs';
import { request } from 'node:https';

const [address, caFile, verificationUri, userCode] = process.argv.slice(2);
if (!userCode) {
  console.error('usage: node sign_in_user.mjs SERVER_ADDRESS CA_FILE VERIFICATION_URI USER_CODE');
  process.exit(2);
}
const [serverHost, serverPort] = address.split(':');
const ca = readFileSync(caFile);

// The browser's cookies, by name and path.
const cookies = new Map();

function remember(setCookies, url) {
  for (const line of setCookies ?? []) {
    const [pair, ...attributes] = line.split(';').map((part) => part.trim());
    const name = pair.slice(0, pair.indexOf('='));
    const value = pair.slice(pair.indexOf('=') + 1);
    let path = url.pathname;
    let expired = false;
    for (const attribute of attributes) {
      const [key, attributeValue = ''] = attribute.split('=');
      if (key.toLowerCase() === 'path') path = attributeValue;
      if (key.toLowerCase() === 'expires' && Date.parse(attributeValue) <= Date.now()) expired = true;
    }
    const key = `${name} ${path}`;
    if (expired) cookies.delete(key);
    else cookies.set(key, { name, value, path });
  }
}

function cookieHeader(url) {
  return [...cookies.values()]
    .filter((cookie) => url.pathname.startsWith(cookie.path))
    .map((cookie) => `${cookie.name}=${cookie.value}`)
    .join('; ');
}

function send(method, url, form) {
  const body = form ? new URLSearchParams(form).toString() : '';
  const headers = { host: url.host, cookie: cookieHeader(url) };
  if (form) {
    headers['content-type'] = 'application/x-www-form-urlencoded';
    headers['content-length'] = Buffer.byteLength(body);
  }
  return new Promise((resolve, reject) => {
    const req = request({
      host: serverHost, port: serverPort, servername: url.hostname, ca, method, headers,
      path: url.pathname + url.search,
    }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

// Sends the request and follows the redirects, as a browser does.
async function visit(method, url, form) {
  let page = await send(method, url, form);
  remember(page.headers['set-cookie'], url);
  for (let hops = 0; page.status >= 300 && page.status < 400; hops += 1) {
    if (hops === 10) throw new Error(`too many redirects after ${url}`);
    url = new URL(page.headers.location, url);
    page = await send('GET', url);
    remember(page.headers['set-cookie'], url);
  }
  return { ...page, url };
}

// The ampersand last, so that an escaped entity stays text.
const unescapeHtml = (text) => text.replaceAll('&quot;', '"').replaceAll('&#39;', "'").replaceAll('&lt;', '<')
  .replaceAll('&gt;', '>').replaceAll('&amp;', '&');

const unexpected = (name, page) => new Error(
  `expected the ${name} page at ${page.url}, got HTTP ${page.status}: ${page.body.slice(0, 2000)}`,
);

// Fills in the page's form that holds the marker and submits it.
function submit(page, name, marker, typed = {}) {
  const form = (page.body.match(/<form[\s\S]*?<\/form>/g) ?? []).find((candidate) => candidate.includes(marker));
  if (!form) throw unexpected(name, page);
  const fields = {};
  for (const [, field, value] of form.matchAll(/<input type="hidden" name="([^"]*)" value="([^"]*)"/g)) {
    fields[field] = unescapeHtml(value);
  }
  const action = unescapeHtml(form.match(/action="([^"]*)"/)[1]);
  return visit('POST', new URL(action, page.url), { ...fields, ...typed });
}

try {
  let page = await visit('GET', new URL(verificationUri));
  page = await submit(page, 'code entry', 'op.deviceInputForm', { user_code: userCode });
  page = await submit(page, 'code confirmation', 'op.deviceConfirmForm');
  page = await submit(page, 'login', 'value="login"', { login: 'ann', password: 'any' });
  page = await submit(page, 'consent', 'value="consent"');
  if (!page.body.includes('Sign-in Success')) throw unexpected('success', page);
} catch (error) {
  console.error(`signing the device in failed: ${error.message}`);
  process.exit(1);
}
