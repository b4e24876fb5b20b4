// OpenID Connect server for the sign-in tests, built on the oidc-provider package.
//
// Usage: node server.mjs --cert server.pem --key server.key --redirect-uri <uri> [--port 0]
//                        [--introspection-secret-file <file>]
//
// Listens on 127.0.0.1 over TLS only. Prints one line "listening <port>" once it accepts
// connections, then one JSON line per request ({"method","path","status"}; never a query string or
// a body, so no code or token ever reaches the log). Stops on SIGTERM or when stdin closes, so a
// test that dies does not leave it running.
// A line "token-status <code>" on stdin makes the token endpoint answer <code> with a bare body
// (0 restores normal answers), as a sign-in service in trouble does; the server acknowledges it
// with the line {"tokenStatus":<code>}, after which the next request gets it.
//
// Realm routes: /realms/VarnelC5/protocol/openid-connect/{auth,token,revoke,logout}.
// Client: "varnel-ios", public (no secret), native, PKCE with S256 required, refresh tokens issued.
// Token introspection (RFC 7662) at <realm>/token/introspect, for the learner API of the demo
// platform: with --introspection-secret-file, the confidential client "varnel-demo-platform" whose
// secret is the file's first line (made fresh for each run by whoever starts the two servers)
// may ask about any token; a revoked refresh token takes its grant's access tokens with it.
// Account: "learner" with the password "correct horse battery staple" (test data, loopback only).
// Login and consent pages are plain HTML forms at /interaction/<uid>.

import { generateKeyPairSync, randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { parse as parseQuery } from 'node:querystring';
import { parseArgs } from 'node:util';

import Provider from 'oidc-provider';

const { values: args } = parseArgs({
  options: {
    cert: { type: 'string' },
    key: { type: 'string' },
    'redirect-uri': { type: 'string' },
    port: { type: 'string', default: '0' },
    'introspection-secret-file': { type: 'string' },
  },
});
let introspectionSecret;
if (args['introspection-secret-file']) {
  introspectionSecret = readFileSync(args['introspection-secret-file'], 'utf8').split('\n')[0].trim();
  if (introspectionSecret.length < 32) {
    console.error('the introspection secret must be at least 32 characters long');
    process.exit(2);
  }
}
if (!args.cert || !args.key || !args['redirect-uri']) {
  console.error('usage: node server.mjs --cert server.pem --key server.key --redirect-uri <uri> [--port 0]');
  process.exit(2);
}

const realm = '/realms/VarnelC5/protocol/openid-connect';
let tokenStatus = 0;
const account = {
  id: 'learner',
  password: 'correct horse battery staple',
  claims: {
    sub: 'learner',
    name: 'Dav Direreru',
    preferred_username: 'dav',
    email: 'dav@varnel.example',
    email_verified: true,
  },
};

// A small readable page: a heading, labelled fields, and colours that follow the browser's scheme.
const style = 'body{font:16px/1.5 system-ui,sans-serif;max-width:26rem;margin:4rem auto;padding:0 1rem;'
  + 'color-scheme:light dark}label{display:block;margin:1rem 0 .25rem;font-weight:600}'
  + 'input{width:100%;box-sizing:border-box;padding:.5rem;font:inherit}'
  + 'button{margin-top:1.25rem;padding:.6rem 1.2rem;font:inherit;font-weight:600}'
  + '.note{opacity:.75;font-size:.9rem}ul{padding-left:1.25rem}';

function html(title, body) {
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">`
    + '<meta name="viewport" content="width=device-width, initial-scale=1">'
    + `<title>${title} · Varnel demo</title><style>${style}</style></head>`
    + `<body><h1>${title}</h1>${body}</body></html>`;
}

// What each scope lets the app do, in the learner's words.
const scopeTexts = {
  openid: 'know who you are',
  profile: 'see your name',
  email: 'see your email address',
  offline_access: 'stay signed in until you sign out',
};

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

async function readForm(req) {
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > 64 * 1024) throw new Error('form too large');
    chunks.push(chunk);
  }
  return parseQuery(Buffer.concat(chunks).toString('utf8'));
}

function configuration() {
  const { privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 });
  const clients = [{
    client_id: 'varnel-ios',
    application_type: 'native',
    token_endpoint_auth_method: 'none',
    redirect_uris: [args['redirect-uri']],
    grant_types: ['authorization_code', 'refresh_token'],
    response_types: ['code'],
  }];
  if (introspectionSecret) {
    clients.push({
      client_id: 'varnel-demo-platform',
      client_secret: introspectionSecret,
      token_endpoint_auth_method: 'client_secret_basic',
      redirect_uris: [],
      grant_types: [],
      response_types: [],
    });
  }
  return {
    clients,
    jwks: { keys: [{ ...privateKey.export({ format: 'jwk' }), use: 'sig', alg: 'RS256' }] },
    cookies: { keys: [randomBytes(32).toString('hex')] },
    claims: {
      openid: ['sub'],
      profile: ['name', 'preferred_username'],
      email: ['email', 'email_verified'],
    },
    scopes: ['openid', 'offline_access', 'profile', 'email'],
    pkce: { methods: ['S256'], required: () => true },
    features: {
      devInteractions: { enabled: false },
      revocation: { enabled: true },
      introspection: { enabled: true },
      rpInitiatedLogout: { enabled: true },
    },
    interactions: { url: (ctx, interaction) => `/interaction/${interaction.uid}` },
    ttl: {
      AccessToken: 600, AuthorizationCode: 60, IdToken: 600, RefreshToken: 86400, Grant: 86400,
      Interaction: 600, Session: 86400,
    },
    issueRefreshToken: async (ctx, client) => client.grantTypeAllowed('refresh_token'),
    async findAccount(ctx, sub) {
      if (sub !== account.id) return undefined;
      return { accountId: account.id, claims: async () => account.claims };
    },
    routes: {
      authorization: `${realm}/auth`,
      token: `${realm}/token`,
      revocation: `${realm}/revoke`,
      introspection: `${realm}/token/introspect`,
      end_session: `${realm}/logout`,
      userinfo: `${realm}/userinfo`,
      jwks: `${realm}/certs`,
    },
  };
}

// The login and consent steps of one authorisation request.
function interactions(provider) {
  return async (ctx, next) => {
    const match = /^\/interaction\/([A-Za-z0-9_-]+)(\/(login|confirm))?$/.exec(ctx.path);
    if (!match) return next();
    ctx.set('Cache-Control', 'no-store');
    const details = await provider.interactionDetails(ctx.req, ctx.res);
    if (details.uid !== match[1]) ctx.throw(400, 'interaction mismatch');
    const step = match[3];

    if (ctx.method === 'GET' && !step) {
      const uid = escapeHtml(details.uid);
      if (details.prompt.name === 'login') {
        ctx.body = html('Sign in to Varnel', `<form method="post" action="/interaction/${uid}/login">`
          + '<label for="login">User name</label>'
          + '<input id="login" name="login" type="text" autocomplete="username" autofocus required>'
          + '<label for="password">Password</label>'
          + '<input id="password" name="password" type="password" autocomplete="current-password" required>'
          + '<button type="submit">Sign in</button></form>'
          + '<p class="note">This is the demo&#8217;s sign-in service on this computer. The demo learner is '
          + '&#8220;learner&#8221;; the terminal that started the demo shows the password.</p>');
      } else {
        const missing = details.prompt.details.missingOIDCScope || [];
        const items = missing.map((scope) => `<li>${escapeHtml(scopeTexts[scope] || scope)}</li>`).join('');
        ctx.body = html('Allow Varnel access?', `<form method="post" action="/interaction/${uid}/confirm">`
          + '<p>The Varnel app asks to:</p>'
          + (items ? `<ul>${items}</ul>` : '')
          + '<input type="hidden" name="allow" value="yes"><button type="submit">Allow</button></form>'
          + '<p class="note">To refuse, close this page; the app stays signed out.</p>');
      }
      return undefined;
    }

    if (ctx.method === 'POST' && step === 'login') {
      const form = await readForm(ctx.req);
      if (form.login !== account.id || form.password !== account.password) {
        ctx.status = 401;
        ctx.body = html('Sign in to Varnel', '<p>Wrong user name or password.</p>'
          + `<p><a href="/interaction/${escapeHtml(details.uid)}">Try again</a></p>`);
        return undefined;
      }
      await provider.interactionFinished(ctx.req, ctx.res, { login: { accountId: account.id } },
        { mergeWithLastSubmission: false });
      ctx.respond = false;
      return undefined;
    }

    if (ctx.method === 'POST' && step === 'confirm') {
      await readForm(ctx.req);
      const { prompt: { details: missing }, params, session } = details;
      const grant = details.grantId
        ? await provider.Grant.find(details.grantId)
        : new provider.Grant({ accountId: session.accountId, clientId: params.client_id });
      if (missing.missingOIDCScope) grant.addOIDCScope(missing.missingOIDCScope.join(' '));
      if (missing.missingOIDCClaims) grant.addOIDCClaims(missing.missingOIDCClaims);
      const grantId = await grant.save();
      await provider.interactionFinished(ctx.req, ctx.res, { consent: { grantId } },
        { mergeWithLastSubmission: true });
      ctx.respond = false;
      return undefined;
    }

    ctx.throw(405);
    return undefined;
  };
}

const server = createServer({ cert: readFileSync(args.cert), key: readFileSync(args.key) });
server.listen(Number(args.port), '127.0.0.1', () => {
  const { port } = server.address();
  const provider = new Provider(`https://127.0.0.1:${port}`, configuration());
  provider.use(async (ctx, next) => {
    try {
      await next();
    } finally {
      const status = ctx.respond === false ? ctx.res.statusCode : ctx.status;
      console.log(JSON.stringify({ method: ctx.method, path: ctx.path, status }));
    }
  });
  provider.use(async (ctx, next) => {
    if (tokenStatus && ctx.path === `${realm}/token`) {
      ctx.status = tokenStatus;
      ctx.type = 'text/html';
      ctx.body = '<html><body>Service unavailable</body></html>';
      return undefined;
    }
    return next();
  });
  provider.use(interactions(provider));
  server.on('request', provider.callback());
  console.log(`listening ${port}`);
});

const stop = () => server.close(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', () => process.exit(0));
let control = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => {
  control += chunk;
  let newline;
  while ((newline = control.indexOf('\n')) >= 0) {
    const match = /^token-status (\d{1,3})$/.exec(control.slice(0, newline).trim());
    control = control.slice(newline + 1);
    if (match) {
      tokenStatus = Number(match[1]);
      console.log(JSON.stringify({ tokenStatus }));
    }
  }
});
process.stdin.resume();
