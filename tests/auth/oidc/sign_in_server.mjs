// A standard OAuth 2.0 sign-in server (oidc-provider) for the sign-in tests:
// the device flow and the refresh grant at the paths the program uses, one
// public client, refresh tokens rotated on every use (a spent one presented
// again revokes its whole grant), the development login and consent pages,
// served over TLS on 127.0.0.1 with a port the system picks.
//
//   node sign_in_server.mjs HOST CLIENT_ID CERT_FILE KEY_FILE EVENTS_FILE RENEWAL_ACCESS_TOKEN_FILE
//
// Prints "listening on port N" once it accepts connections. Appends one JSON
// line per event the tests watch to EVENTS_FILE, synchronously and before
// the reply that caused it is sent, so that a client that got its reply
// finds the event there. While RENEWAL_ACCESS_TOKEN_FILE exists, each
// renewal is granted as usual (the refresh token spent, a new one issued),
// but its reply carries the file's content as the access token: a sign-in
// the client cannot take, after the server has acted on it.
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import Provider from 'oidc-provider';

const [host, clientId, certFile, keyFile, eventsFile, renewalAccessTokenFile] = process.argv.slice(2);
if (!renewalAccessTokenFile) {
  console.error(
    'usage: node sign_in_server.mjs HOST CLIENT_ID CERT_FILE KEY_FILE EVENTS_FILE RENEWAL_ACCESS_TOKEN_FILE');
  process.exit(2);
}

const provider = new Provider(`https://${host}`, {
  clients: [{
    client_id: clientId,
    token_endpoint_auth_method: 'none',
    grant_types: ['urn:ietf:params:oauth:grant-type:device_code', 'refresh_token'],
    response_types: [],
    redirect_uris: [],
  }],
  // The standard scopes; any other a client asks for is not granted.
  claims: { openid: ['sub'], profile: ['name'], email: ['email'] },
  features: { deviceFlow: { enabled: true }, devInteractions: { enabled: true } },
  routes: { device_authorization: '/oauth/v2/device_authorization', token: '/oauth/v2/token' },
  rotateRefreshToken: true,
  // An hour, so that a renewed sign-in is not due for renewal again at once.
  ttl: { AccessToken: 3600 },
  cookies: { keys: ['vornctl sign-in tests'] },
});

const record = (line) => appendFileSync(eventsFile, `${JSON.stringify(line)}\n`);
const recordToken = (event) => (token) => record({ event, token: token.jti, grant: token.grantId });
for (const event of ['access_token.saved', 'refresh_token.saved', 'refresh_token.consumed']) {
  provider.on(event, recordToken(event));
}
provider.on('grant.success', (ctx) => record({ event: 'grant.success', grant_type: ctx.oidc.params.grant_type }));
provider.on('grant.error', (ctx, error) => record({
  event: 'grant.error', grant_type: ctx.oidc.params?.grant_type, error: error.error,
}));
provider.on('grant.revoked', (ctx, grant) => record({ event: 'grant.revoked', grant }));

provider.use(async (ctx, next) => {
  await next();
  const granted = ctx.path === '/oauth/v2/token' && ctx.status === 200 && ctx.body?.refresh_token;
  if (!granted || ctx.oidc?.params?.grant_type !== 'refresh_token' || !existsSync(renewalAccessTokenFile)) return;
  ctx.body = { ...ctx.body, access_token: readFileSync(renewalAccessTokenFile, 'utf8') };
});

const server = createServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, provider.callback());
server.listen(0, '127.0.0.1', () => console.log(`listening on port ${server.address().port}`));
